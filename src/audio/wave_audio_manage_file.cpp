// c_wave_audio_manage: opening and closing the book file with its devices and take
// file, undo, delete and shutdown.
//
// A book opened for editing is locked against every other desk (BookLock beside it)
// for as long as it stays open; before it is opened, whatever a killed update left
// beside it is completed or removed, so the audio and the mark file on disk always
// belong together. Each desk records into a take file of its own, created
// exclusively in the private take folder and removed when the book is closed.

#include <cstdio>

#include "audio/book_files.h"
#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio/wave_audio_manage.h"
#include "base/reporter.h"
#include "base/wave_layout.h"
#include "base/wave_writer.h"
#include "phrase/phrase_manage.h"
#include "platform/safe_file.h"
#include "platform/shell.h"

namespace audio {

using namespace base;
using platform::EntryKind;
using platform::KindOf;

namespace {
constexpr const char* kClass = "c_wave_audio_manage";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Present(const std::string& path) { return KindOf(path) != EntryKind::None; }
}  // namespace

std::string c_wave_audio_manage::WithoutWav(const std::string& path) { return BookFiles::StripWav(path); }

std::string c_wave_audio_manage::BookBase() const { return WithoutWav(m_BookFile); }

ResultCode c_wave_audio_manage::NewTakeFile(std::string& path) {
  const std::string folder = m_Shell.tempFolder();
  std::string take;
  if (folder.empty() || !platform::CreateUnique(folder, "Rec-", ".wav", take)) {
    // Never the current folder: without a private take folder there is no recording.
    m_Reporter.Write_ErrorLog(kClass, "Get_TakePath", "録音用一時フォルダーエラー");
    m_Reporter.Ask("録音用の一時フォルダーを使用できないため、録音と編集はできません。\n"
                   "一時フォルダーを作成できないか、本人以外も書き込める状態になっています。\n"
                   "ファイルは再生専用で開くことができます。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcEditRefused;
  }
  path = take;
  return kRcOk;
}

ResultCode c_wave_audio_manage::Get_TakePath(std::string& path) {
  if (m_TakeFile.empty() || KindOf(m_TakeFile) != EntryKind::Regular) {
    if (ResultCode r = NewTakeFile(m_TakeFile)) return r;
  }
  path = m_TakeFile;
  return kRcOk;
}

void c_wave_audio_manage::DropTakeFile() {
  if (!m_TakeFile.empty()) platform::RemoveFileOrLink(m_TakeFile);
  m_TakeFile.clear();
}

bool c_wave_audio_manage::CopyForBackup(const std::string& from, const std::string& to) {
  // Copied beside the target and renamed into place, so a target is never partial
  // and a link in its place is replaced, never written through; written out by the
  // system in the background (MoveBackup makes a backup durable before it becomes
  // the undo backup).
  return platform::CopyReplace(from, to, false);
}

ResultCode c_wave_audio_manage::Make_Backup(const std::string& path) {
  std::string target;
  // The book file itself, whatever its suffix ("b.wave" too), gets the working backup.
  if (BookFiles::HasWavSuffix(path) || (!m_BookFile.empty() && path == m_BookFile)) target = path + ".wkbk";
  else if (EndsWith(path, ".mrk")) target = path + ".bak";
  else if (EndsWith(path, "wkbk")) target = path.substr(0, path.size() - 5) + ".bak";
  else return m_Reporter.Box(kRcFilePath);
  if (KindOf(path) != EntryKind::Regular) {
    platform::RemoveFileOrLink(target);
    return kRcOk;
  }
  if (!CopyForBackup(path, target)) {
    // No backup rather than a partial one: undo then stays unavailable.
    platform::RemoveFileOrLink(target);
    m_Reporter.Write_ErrorLog(kClass, "Make_Backup", "バックアップファイル作成エラー");
    return kRcFailed;
  }
  return kRcOk;
}

ResultCode c_wave_audio_manage::MoveBackup(const std::string& from, const std::string& to) {
  if (KindOf(from) != EntryKind::Regular) {
    // Nothing of ours to move (a link there is removed, never followed).
    platform::RemoveFileOrLink(from);
    platform::RemoveFileOrLink(to);
    return kRcOk;
  }
  {
    platform::RiffFile f;
    if (f.open(from, platform::OpenMode::Read) == platform::kRiffOk) f.sync();
  }
  if (platform::RenameDurably(from, to) || platform::CopyReplace(from, to)) return kRcOk;
  platform::RemoveFileOrLink(to);
  m_Reporter.Write_ErrorLog(kClass, "Make_Backup", "バックアップファイル作成エラー");
  return kRcFailed;
}

ResultCode c_wave_audio_manage::WriteMarks() {
  if (m_Phrase.Info().mark_file_path.empty() && !m_BookFile.empty()) {
    // The mark file could not be read to its end: its table is not written over
    // it. It is kept aside and a fresh one is written in its place.
    const BookFiles files(m_BookFile);
    const std::string mark = files.mark();
    if (KindOf(mark) == EntryKind::Regular) {
      const std::string aside = files.damagedMark(BookFiles::Stamp());
      if (!platform::RenameDurably(mark, aside)) return m_Phrase.Write_MarkFile();
      m_Reporter.Write_ErrorLog(kClass, "Write_MarkFile", "読めないMarkファイルを保存しました: " + aside);
    } else if (KindOf(mark) == EntryKind::Link) {
      platform::RemoveFileOrLink(mark);
    }
    // An empty file now: reading it names the file that the table is written to.
    if (KindOf(mark) == EntryKind::None) m_Phrase.Read_MarkFile(mark);
  }
  return m_Phrase.Write_MarkFile();
}

void c_wave_audio_manage::RecoverInterruptedUpdate(const BookFiles& files) {
  const char* module = "File_Open";
  // The mark file of a rebuilt book is put beside it before the rebuilt book is
  // renamed into place, and taken into place right after. Found with the work file
  // still there, the book was never replaced: the old mark file belongs to it. Found
  // alone, the book was replaced: this is its mark file.
  const bool work = Present(files.work());
  if (KindOf(files.markWork()) == EntryKind::Regular && !work) {
    if (platform::RenameDurably(files.markWork(), files.mark()))
      m_Reporter.Write_ErrorLog(kClass, module, "中断されたファイル更新を完了しました（Markファイル）");
  } else if (Present(files.markWork())) {
    platform::RemoveFileOrLink(files.markWork());
  }
  // Only regular files and links, never a folder; a link is removed, not followed.
  if (work && platform::RemoveFileOrLink(files.work()))
    m_Reporter.Write_ErrorLog(kClass, module, "中断されたファイル更新の作業ファイルを削除しました");
  // Unique temporaries of copies and replacements that never finished.
  for (const std::string& target :
       {files.book, files.working(), files.undo(), files.mark(), files.markUndo(), files.markWork()})
    platform::RemoveLeftoversBeside(target);
  for (const std::string& part : {files.working() + ".part", files.undo() + ".part"})
    if (KindOf(part) == EntryKind::Regular) platform::RemoveFileOrLink(part);
}

ResultCode c_wave_audio_manage::PrepareForEditing(const BookFiles& files) {
  if (!m_BookLock.held() || m_BookLock.path() != files.lock()) {
    m_BookLock.unlock();
    switch (m_BookLock.lock(files.lock())) {
      case platform::FileLock::Result::Locked:
        break;
      case platform::FileLock::Result::Busy:
        m_Reporter.Write_ErrorLog(kClass, "File_Open", "編集中のファイル: " + files.book);
        m_Reporter.Ask("このファイルはほかのMorivaで編集中のため、編集用に開くことはできません。\n" +
                           files.book + "\nファイルは再生専用で開くことができます。",
                       platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
        return kRcEditRefused;
      case platform::FileLock::Result::Unavailable:
        // A folder without write access: nobody can change the book there.
        m_Reporter.Write_ErrorLog(kClass, "File_Open", "ロックファイル作成エラー");
        break;
    }
  }
  RecoverInterruptedUpdate(files);
  return kRcOk;
}

ResultCode c_wave_audio_manage::NormaliseForRecording(const std::string& path) {
  const char* module = "File_Open";
  platform::RiffFile in;
  WaveLayout layout;
  if (in.open(path, platform::OpenMode::Read) != platform::kRiffOk) return kRcOk;
  if (ReadWaveLayout(in, layout) != kRcOk) return kRcOk;
  if (layout.extraDataChunk) {
    // A rebuild keeps one data chunk: the audio of the others would be lost.
    m_Reporter.Write_ErrorLog(kClass, module, "dataチャンクが複数あるファイル");
    m_Reporter.Ask("このファイルには音声データ（data チャンク）が2つ以上あるため、編集用に開くと"
                   "後ろの音声が失われます。\nファイルは再生専用で開くことができます。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcEditRefused;
  }
  if (layout.canonical) return kRcOk;
  // Another layout (chunks after the data, a longer format block, wrong lengths):
  // recording in place or rewriting the header would damage it, so it is rebuilt
  // in the recording layout first. The original becomes the undo backup, unless the
  // original is damaged (repaired lengths, half a sample frame) while the undo
  // backup is a sound recording: then the backup stays and the original is kept
  // aside as <book>.damaged-<time>.
  const BookFiles files(path);
  const bool damaged = layout.recovered || (layout.dataLength & 1u) || (layout.storedDataLength & 1u);
  const bool keepUndo = damaged && IsRecordingWav(files.undo(), true);
  const std::string original = keepUndo ? files.damagedBook(BookFiles::Stamp()) : files.undo();
  WaveOut out;
  if (CreateWorkWave(files.work(), out) != platform::kRiffOk) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイルオープンエラー", kRcWaveOpen);
  }
  if (in.seek(layout.dataOffset, SEEK_SET) != int64_t(layout.dataOffset)) {
    out.file.close();
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル読み込みエラー", kRcWaveRead);
  }
  const int64_t samples = layout.dataLength & ~1u;
  if (out.file.copyFrom(in, samples) != samples) {
    out.file.close();
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  in.close();
  if (FinishWave(out) != platform::kRiffOk || !platform::CopyReplace(path, original)) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (!keepUndo && KindOf(files.mark()) == EntryKind::Regular) platform::CopyReplace(files.mark(), files.markUndo());
  if (!platform::RenameDurably(files.work(), path)) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  m_Reporter.Write_ErrorLog(kClass, module,
                            "録音用の形式に変換しました（元のファイルは " + original + "）");
  return kRcOk;
}

ResultCode c_wave_audio_manage::OpenBook(const std::string& path, int32_t openMode,
                                         int32_t deviceId, platform::EventSink* notify,
                                         bool firstOpen) {
  // A book that is a link is opened where it really is, so that its edits and the
  // files beside it stay together.
  std::string book = path;
  if (KindOf(path) == EntryKind::Link) {
    book = platform::RealPath(path);
    if (book.empty()) return Fail("File_Open", "Waveファイルオープンエラー", kRcWaveOpen);
  }
  const BookFiles files(book);
  if (openMode == 1) {
    if (ResultCode r = PrepareForEditing(files)) return r;
    if (m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) {
      std::string take;
      if (ResultCode r = Get_TakePath(take)) {
        m_BookLock.unlock();
        return r;
      }
    }
    if (ResultCode r = NormaliseForRecording(book)) {
      m_BookLock.unlock();
      return r == kRcEditRefused ? r : kRcFailed;
    }
  } else if (m_BookLock.held()) {
    m_BookLock.unlock();  // a book opened for playback is not held against editing
  }
  ResultCode r = m_Player.WaveFile_Open(book, openMode);
  if (r != kRcOk && r != kRcNotRecordingFormat) return kRcFailed;
  if (!firstOpen && Sharing()) return Fail("File_Open_FileDeleteUse", "同一ファイルハンドルエラー", kRcSameFile);
  if (m_Player.WaveOutDevice_Query(deviceId) != kRcOk ||
      m_Player.WaveOutDevice_Open(deviceId, notify, m_SpeedType) != kRcOk)
    return kRcFailed;
  m_BookFile = book;
  if (openMode == 1 && m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) {
    if (m_Recorder.WaveFile_Open(m_TakeFile) != kRcOk || m_Recorder.WaveInDevice_Query(deviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(deviceId, notify) != kRcOk) {
      m_BookFile.clear();
      return kRcFailed;
    }
    if (firstOpen) {
      // A mark file with bad content opens the book with what was read before it
      // (the reader has shown its message); it is kept aside, not written over.
      m_Phrase.Read_MarkFile(files.mark());
      if (m_Phrase.Info().mark_file_path.empty()) WriteMarks();
    }
  }
  m_OpenMode = openMode;
  m_DeviceId = deviceId;
  m_NotifyWnd = notify;
  if (openMode == 1) Make_Backup(book);
  return kRcOk;
}

ResultCode c_wave_audio_manage::CloseDevicesAndFiles(bool writeMarks) {
  if (m_OpenMode == 1 && m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) {
    if (m_Recorder.WaveFile_Close() != kRcOk || m_Recorder.WaveInDevice_Close() != kRcOk)
      return kRcFailed;
    // A mark file that cannot be written has been reported; the book closes all the
    // same (the table is rebuilt from the audio when it is opened again).
    if (writeMarks) WriteMarks();
  }
  if (m_Player.WaveFile_Close() != kRcOk || m_Player.WaveOutDevice_Close() != kRcOk) return kRcFailed;
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_Open(const std::string& path, int32_t openMode,
                                          int32_t deviceId, platform::EventSink* notify) {
  if (path.empty() || deviceId != platform::kDefaultDevice || !notify)
    return m_Reporter.Box(kRcParameter);
  if (!m_BookFile.empty() && CloseDevicesAndFiles(true) != kRcOk) return kRcFailed;
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  DropTakeFile();
  ClearFields();
  const ResultCode r = OpenBook(path, openMode, deviceId, notify, true);
  if (r != kRcOk && m_BookFile.empty()) {
    // Not open: nothing is held for it.
    m_Recorder.WaveFile_Close();
    m_Recorder.WaveInDevice_Close();
    m_Player.WaveFile_Close();
    m_Player.WaveOutDevice_Close();
    m_Recorder.Rec_Term();
    DropTakeFile();
    m_BookLock.unlock();
  }
  return r;
}

ResultCode c_wave_audio_manage::File_Open_FileDeleteUse(const std::string& path, int32_t openMode,
                                                        int32_t deviceId, platform::EventSink* notify) {
  if (path.empty() || deviceId != platform::kDefaultDevice || !notify)
    return m_Reporter.Box(kRcParameter);
  return OpenBook(path, openMode, deviceId, notify, false);
}

ResultCode c_wave_audio_manage::File_Restore(platform::EventSink* notify, ProofreadCloser* proof,
                                             int32_t undoKind) {
  const char* module = "File_Restore";
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const BookFiles files(book);
  const int32_t openMode = m_OpenMode;
  platform::EventSink* sink = notify ? notify : m_NotifyWnd;
  // Nothing changes unless the backup can take the book's place.
  if (!Present(files.undo())) {
    m_Reporter.Ask("復元可能なファイルが存在しません。\nUNDOを中止します。", platform::Icon::Stop,
                   platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFailed;
  }
  if (!IsRecordingWav(files.undo(), false)) {
    m_Reporter.Write_ErrorLog(kClass, module, "バックアップファイル異常: " + files.undo());
    m_Reporter.Ask("元に戻すためのファイルが録音形式のWAVファイルではないため、復元できません。\n" + files.undo() +
                       "\nUNDOを中止します。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFailed;
  }
  if (CloseDevicesAndFiles(false) != kRcOk) return kRcFailed;
  const std::string text = std::string(undoKind == 2 ? "フレーズカット前" : "録音前") +
                           "の状態に戻します。\n※マーク、校正情報も音声データ同様に録音前に戻ります。\n\nよろしいですか？";
  const platform::Answer answer = m_Reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                                                 platform::Answer::No);
  if (answer != platform::Answer::Yes) {
    m_Player.Play_Clear();
    m_Recorder.Rec_Term();
    File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
    return kRcFailed;
  }
  // Every step is checked; the first that fails ends the undo, and the book is
  // opened again as it is on disk then.
  auto failed = [&](const std::string& file, bool bookChanged) {
    m_Reporter.Write_ErrorLog(kClass, module, "ファイル復元エラー: " + file);
    m_Reporter.Ask("ファイルを元に戻せませんでした。\n" + file +
                       "\nファイルは現在の状態のまま開き直します。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    m_Player.Play_Clear();
    m_Recorder.Rec_Term();
    if (!bookChanged) {
      File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
      return kRcFailed;
    }
    // The audio is the restored one: its phrases come from the files on disk.
    m_Phrase.Clear_Phrase_info();
    const std::string take = m_TakeFile;
    ClearFields();
    m_TakeFile = take;
    if (OpenBook(book, openMode, platform::kDefaultDevice, sink, true) == kRcOk) {
      uint16_t initial = 0;
      m_Phrase.Set_AllPhrase_info(book, initial);
    }
    return kRcFailed;
  };
  // The backup replaces the book file in one rename: there is never a moment
  // without a book file.
  if (!platform::RenameDurably(files.undo(), book)) return failed(book, false);
  if (KindOf(files.markUndo()) == EntryKind::Regular) {
    if (!platform::RenameDurably(files.markUndo(), files.mark())) return failed(files.mark(), true);
  } else if (!platform::RemoveFileOrLink(files.mark())) {
    return failed(files.mark(), true);
  }
  if (Present(files.prof())) {
    if (proof) proof->CloseProofFile(files.prof());
    if (!platform::RemoveFileOrLink(files.prof())) return failed(files.prof(), true);
    if (Present(files.profUndo()) && !platform::RenameDurably(files.profUndo(), files.prof()))
      return failed(files.prof(), true);
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  DropTakeFile();
  ClearFields();  // the lock stays held: the desk opens the restored book next
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_Delete(platform::EventSink* notify, ProofreadCloser* proof) {
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const BookFiles files(book);
  const int32_t openMode = m_OpenMode;
  platform::EventSink* sink = notify ? notify : m_NotifyWnd;
  if (CloseDevicesAndFiles(false) != kRcOk) return kRcFailed;
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  ResultCode r = kRcOk;
  if (!m_Shell.exists(book) || m_Shell.isReadOnly(book) || !m_Shell.moveToTrash(book)) r = kRcFailed;
  if (r != kRcOk) {
    ResultCode reopened = File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
    return reopened != kRcOk ? reopened : r;
  }
  if (m_Shell.exists(files.mark())) m_Shell.moveToTrash(files.mark());
  if (m_Shell.exists(files.prof())) {
    if (proof) proof->CloseProofFile(files.prof());
    m_Shell.moveToTrash(files.prof());
  }
  // Removed without a chmod: a link in their place goes, its target is not touched.
  for (const std::string& side : {files.undo(), files.markUndo(), files.profUndo(), files.working()})
    platform::RemoveFileOrLink(side);
  m_Phrase.Clear_Phrase_info();
  DropTakeFile();
  ClearFields();
  m_BookLock.unlock();
  return kRcOk;
}

ResultCode c_wave_audio_manage::Term() {
  // A take that was never merged stays in the take folder.
  if (IsTakeMode(m_Mode) && m_Recorder.m_WrittenBytes > 0 && !m_TakeFile.empty()) {
    m_Reporter.Write_ErrorLog(kClass, "Term", "録音データを保存しました: " + m_TakeFile);
    m_TakeFile.clear();
  }
  if (!m_BookFile.empty()) {
    if (m_OpenMode == 1 && m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) {
      if (m_Recorder.Get_RecWave_Status() == kRcRecording) {
        uint32_t bytes = 0, count = 0;
        int32_t passed = 0;
        m_Recorder.RecWave_Stop(bytes, passed, count);
      }
      m_Recorder.WaveFile_Close();
      m_Recorder.WaveInDevice_Close();
      WriteMarks();
    }
    if (m_Player.Get_Play_Status() == kRcPlaying) m_Player.Play_Reset();
    m_Player.WaveFile_Close();
    m_Player.WaveOutDevice_Close();
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  DropTakeFile();
  ClearFields();
  m_BookLock.unlock();
  m_Player.Buffer_Free();
  m_Player.Heap_Destroy();
  m_Recorder.Buffer_Free();
  m_Recorder.Heap_Destroy();
  return kRcOk;
}

}  // namespace audio
