#include "audio/book_file_update.h"

#include <algorithm>
#include <cstdio>

#include "audio/book_files.h"
#include "audio/engine_listener.h"
#include "audio/play_wave_file_operation.h"
#include "base/reporter.h"
#include "base/run_state.h"
#include "base/wave_layout.h"
#include "base/wave_writer.h"
#include "correction/rb_filter.h"
#include "phrase/mark_file.h"
#include "phrase/phrase_manage.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "platform/shell.h"

namespace audio {

using namespace base;
using platform::EntryKind;
using platform::KindOf;

namespace {
constexpr const char* kClass = "c_book_file_update";
constexpr const char* kModule = "File_UpDate";
constexpr uint32_t kCopyBlock = 102400;  // progress is counted in these
constexpr uint32_t kCopyBlocksAtOnce = 16;
constexpr uint32_t kFilterBlocksAtOnce = 64;  // 6.4 s of audio through the filter per read

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Present(const std::string& path) { return KindOf(path) != EntryKind::None; }
}  // namespace

c_book_file_update::c_book_file_update(c_reporter& reporter, platform::Shell& shell,
                                       platform::Progress& progress,
                                       c_play_wave_file_operation& player,
                                       phrase::c_phrase_manage& phrase,
                                       correction::RBFilter& filter, BookTransport& transport)
    : m_Reporter(reporter),
      m_Shell(shell),
      m_Progress(progress),
      m_Player(player),
      m_Phrase(phrase),
      m_Filter(filter),
      m_Transport(transport) {}

ResultCode c_book_file_update::Fail(const char* module, const char* text, ResultCode code) {
  return m_Reporter.Fail(kClass, module, text, code);
}

// The lock and what a killed update left --------------------------------------------

void c_book_file_update::RecoverInterruptedUpdate(const BookFiles& files) {
  const char* module = "File_Open";
  // The mark file of a rebuilt book is put beside it before the rebuilt book is
  // renamed into place, and taken into place right after. Found with the work file
  // still there, the book was never replaced: the old mark file belongs to it. Found
  // alone, the book was replaced: this is its mark file.
  const bool work = Present(files.work());
  if (KindOf(files.markWork()) == EntryKind::Regular && !work) {
    if (platform::RenameDurably(files.markWork(), files.mark()))
      m_Reporter.Write_ErrorLog(kClass, module,
                                "中断されたファイル更新を完了しました（Markファイル）");
  } else if (Present(files.markWork())) {
    platform::RemoveFileOrLink(files.markWork());
  }
  // Only regular files and links, never a folder; a link is removed, not followed.
  if (work && platform::RemoveFileOrLink(files.work()))
    m_Reporter.Write_ErrorLog(kClass, module, "中断されたファイル更新の作業ファイルを削除しました");
  // Unique temporaries of copies and replacements that never finished.
  for (const std::string& target : {files.book, files.working(), files.undo(), files.mark(),
                                    files.markUndo(), files.markWork()})
    platform::RemoveLeftoversBeside(target);
  for (const std::string& part : {files.working() + ".part", files.undo() + ".part"})
    if (KindOf(part) == EntryKind::Regular) platform::RemoveFileOrLink(part);
}

ResultCode c_book_file_update::PrepareForEditing(const BookFiles& files) {
  if (!m_BookLock.held() || m_BookLock.path() != files.lock()) {
    m_BookLock.unlock();
    switch (m_BookLock.lock(files.lock())) {
      case platform::FileLock::Result::Locked:
        break;
      case platform::FileLock::Result::Busy:
        m_Reporter.Write_ErrorLog(kClass, "File_Open", "編集中のファイル: " + files.book);
        m_Reporter.Ask(
            "このファイルはほかのMorivaで編集中のため、編集用に開くことはできません。\n" +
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

ResultCode c_book_file_update::NormaliseForRecording(const std::string& path) {
  const char* module = "File_Open";
  platform::RiffFile in;
  WaveLayout layout;
  if (in.open(path, platform::OpenMode::Read) != platform::kRiffOk) return kRcOk;
  if (ReadWaveLayout(in, layout) != kRcOk) return kRcOk;
  if (layout.extraDataChunk) {
    // A rebuild keeps one data chunk: the audio of the others would be lost.
    m_Reporter.Write_ErrorLog(kClass, module, "dataチャンクが複数あるファイル");
    m_Reporter.Ask(
        "このファイルには音声データ（data チャンク）が2つ以上あるため、編集用に開くと"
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
  const bool damaged =
      layout.recovered || (layout.dataLength & 1u) || (layout.storedDataLength & 1u);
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
  if (FinishWave(out) != platform::kRiffOk) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (!keepUndo) {
    // The original becomes the undo backup with the mark file and notes it has now
    // (none: no backup, so that those of an earlier change are never restored with
    // it); the old undo backup goes first, so that no moment pairs it with them.
    platform::RemoveFileOrLink(files.undo());
    Make_Backup(files.mark(), path);
    Make_Backup(files.prof(), path);
  }
  if (!platform::CopyReplace(path, original)) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (!platform::RenameDurably(files.work(), path)) {
    platform::RemoveFileOrLink(files.work());
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  m_Reporter.Write_ErrorLog(kClass, module,
                            "録音用の形式に変換しました（元のファイルは " + original + "）");
  return kRcOk;
}

// The take file ----------------------------------------------------------------------

ResultCode c_book_file_update::NewTakeFile(std::string& path) {
  const std::string folder = m_Shell.tempFolder();
  std::string take;
  if (folder.empty() || !platform::CreateUnique(folder, "Rec-", ".wav", take)) {
    // Never the current folder: without a private take folder there is no recording.
    m_Reporter.Write_ErrorLog(kClass, "Get_TakePath", "録音用一時フォルダーエラー");
    m_Reporter.Ask(
        "録音用の一時フォルダーを使用できないため、録音と編集はできません。\n"
        "一時フォルダーを作成できないか、本人以外も書き込める状態になっています。\n"
        "ファイルは再生専用で開くことができます。",
        platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcEditRefused;
  }
  path = take;
  return kRcOk;
}

ResultCode c_book_file_update::Get_TakePath(std::string& path) {
  if (m_TakeFile.empty() || KindOf(m_TakeFile) != EntryKind::Regular) {
    if (ResultCode r = NewTakeFile(m_TakeFile)) return r;
  }
  path = m_TakeFile;
  return kRcOk;
}

void c_book_file_update::DropTakeFile() {
  if (!m_TakeFile.empty()) platform::RemoveFileOrLink(m_TakeFile);
  m_TakeFile.clear();
}

void c_book_file_update::LeaveTake() {
  if (m_TakeFile.empty()) return;
  m_Reporter.Write_ErrorLog(kClass, "Term", "録音データを保存しました: " + m_TakeFile);
  m_TakeFile.clear();
}

void c_book_file_update::KeepTake() {
  if (m_TakeFile.empty() || KindOf(m_TakeFile) != EntryKind::Regular) return;
  const std::string stamp = BookFiles::Stamp();
  const std::string folder = m_TakeFile.substr(0, m_TakeFile.rfind('/') + 1);
  std::string kept = folder + "Rec-" + stamp + ".wav";
  for (int i = 2; KindOf(kept) != EntryKind::None; ++i)
    kept = folder + "Rec-" + stamp + "-" + std::to_string(i) + ".wav";
  if (!platform::RenameDurably(m_TakeFile, kept)) return;
  m_TakeFile.clear();  // the next take goes into a new file
  m_KeptTake = kept;
  m_Reporter.Write_ErrorLog(kClass, kModule, "録音データを保存しました: " + kept);
  m_Reporter.Ask(
      "ファイルを更新できなかったため、録音データを次のファイルに保存しました。\n" + kept,
      platform::Icon::Warning, platform::Buttons::Ok, platform::Answer::Ok);
}

// The mark file and the backups ------------------------------------------------------

ResultCode c_book_file_update::WriteMarks(const std::string& book) {
  if (m_Phrase.Info().mark_file_path.empty() && !book.empty()) {
    // The mark file could not be read to its end: its table is not written over
    // it. It is kept aside and a fresh one is written in its place.
    const BookFiles files(book);
    const std::string mark = files.mark();
    if (KindOf(mark) == EntryKind::Regular) {
      // Never over an earlier damaged file of the same second.
      const std::string aside = platform::MoveAside(mark, files.damagedMark(BookFiles::Stamp()));
      if (aside.empty()) return m_Phrase.Write_MarkFile();
      m_Reporter.Write_ErrorLog(kClass, "Write_MarkFile",
                                "読めないMarkファイルを保存しました: " + aside);
    } else if (KindOf(mark) == EntryKind::Link) {
      platform::RemoveFileOrLink(mark);
    }
    // An empty file now: reading it names the file that the table is written to.
    if (KindOf(mark) == EntryKind::None) m_Phrase.Read_MarkFile(mark);
  }
  return m_Phrase.Write_MarkFile();
}

ResultCode c_book_file_update::Make_Backup(const std::string& path, const std::string& book) {
  std::string target;
  // The book file itself, whatever its suffix ("b.wave" too), gets the working backup.
  if (BookFiles::HasWavSuffix(path) || (!book.empty() && path == book))
    target = path + ".wkbk";
  else if (EndsWith(path, ".mrk") || EndsWith(path, ".prof"))
    target = path + ".bak";
  else if (EndsWith(path, "wkbk"))
    target = path.substr(0, path.size() - 5) + ".bak";
  else
    return m_Reporter.Box(kRcFilePath);
  if (KindOf(path) != EntryKind::Regular) {
    platform::RemoveFileOrLink(target);
    return kRcOk;
  }
  // Copied beside the target and renamed into place, so a target is never partial
  // and a link in its place is replaced, never written through; written out by the
  // system in the background (MoveBackup makes a backup durable before it becomes
  // the undo backup).
  if (!platform::CopyReplace(path, target, false)) {
    // No backup rather than a partial one: undo then stays unavailable.
    platform::RemoveFileOrLink(target);
    m_Reporter.Write_ErrorLog(kClass, "Make_Backup", "バックアップファイル作成エラー");
    return kRcFailed;
  }
  return kRcOk;
}

bool c_book_file_update::BackUpMarksForUndo(const BookFiles& files) {
  // The undo backups of the book, its mark file and its notes are one set: the book's
  // goes first, so that until the new set is complete undo finds no backup rather
  // than a book and a mark file of different changes.
  platform::RemoveFileOrLink(files.undo());
  Make_Backup(files.prof(), files.book);  // the notes as they were (none: no backup)
  return Make_Backup(files.mark(), files.book) == kRcOk;
}

void c_book_file_update::PromoteWorkingBackup(const BookFiles& files, bool marksBacked) {
  UpdateStep("undo backup of the book");
  if (marksBacked) {
    MoveBackup(files.working(), files.undo());
    return;
  }
  // Without the mark file's backup the book's would be restored with a table of
  // another change: no undo for this change.
  platform::RemoveFileOrLink(files.working());
  m_Reporter.Write_ErrorLog(kClass, "Make_Backup",
                            "Markファイルのバックアップがないため、UNDOはできません");
}

ResultCode c_book_file_update::MoveBackup(const std::string& from, const std::string& to) {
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

// The update -------------------------------------------------------------------------

ResultCode c_book_file_update::File_UpDate(const BookUpdate& u, double& shift) {
  shift = 0;
  const int32_t mode = u.mode;
  const bool rebuild = IsRebuildMode(mode);
  const BookFiles files(u.book);
  uint32_t a = u.a, b = u.b;

  // Any failure before the new book file is in place leaves the book file as it was:
  // the work files go (the mark file's first: alone it would say that the book was
  // replaced), the take is kept, and the book file and the devices are opened again
  // so that the desk carries on.
  bool progressShown = false;
  bool tableMoved = false;
  bool marksBacked = false;  // in place: the mark file's undo backup was made
  auto failed = [&](ResultCode code) {
    if (progressShown) m_Progress.close();
    if (rebuild) {
      platform::RemoveFileOrLink(files.markWork());
      platform::RemoveFileOrLink(files.work());
    }
    if (IsTakeMode(mode)) KeepTake();
    m_Transport.CloseOutput();
    m_Transport.ReopenBook();
    if (tableMoved) {
      // The table already describes the new book: it is read back from the mark
      // file of the book that stayed.
      m_Phrase.Clear_Phrase_info();
      m_Phrase.Read_MarkFile(files.mark());
      m_Transport.Listener().PhrasesChanged();
    }
    if (KindOf(files.working()) == EntryKind::None) Make_Backup(u.book, u.book);
    m_Transport.SetPhase(kStateStopped);
    return code;
  };

  // The recorder's file (the book file in place, else the take) gets its header
  // and lengths, and the capture device is closed.
  if (m_Transport.FinishCapture() != kRcOk) return failed(kRcFailed);

  const uint32_t dataLength = m_Player.Get_DataLength();
  if (!u.rangeKnown) return failed(Fail(kModule, "録音モードエラー", kRcMode));
  if (rebuild && (a > b || b > dataLength || ((a | b) & 1u)))
    return failed(Fail(kModule, "パラメタ異常", kRcParameter));

  m_Transport.SetPhase(kStateStopped);
  // Bytes the rebuild writes: the book before a, the take or the filtered range, the rest.
  const uint64_t kept = mode == kModeFilterRange ? uint64_t(b - a) : u.takeLength;
  const uint64_t work = uint64_t(a) + kept + (dataLength > b ? dataLength - b : 0);
  m_Progress.create();
  progressShown = true;
  m_Progress.setCaption("ファイル更新中...");
  m_Progress.setRange(0, int(std::max<uint64_t>(1, work / kCopyBlock)));

  if (rebuild) {
    if (ResultCode r = Rebuild(u, u.takeLength)) return failed(r);
  }
  if (m_Transport.CloseOutput() != kRcOk) return failed(kRcFailed);
  if (rebuild) {
    // The undo backups first, as a pair: the book and its mark file before the change.
    UpdateStep("undo backups");
    WriteMarks(u.book);
    PromoteWorkingBackup(files, BackUpMarksForUndo(files));
    // The table of the new book, and its mark file on disk beside the work file
    // before the work file becomes the book: a crash at any moment leaves either the
    // old pair or the new one (completed at the next open).
    if (mode != kModeFilterRange) {
      m_Transport.SetPhase(u.state);
      const ResultCode r = m_Phrase.Update_Phrase_info(a, b, u.takeLength, mode, shift);
      m_Transport.SetPhase(kStateStopped);
      tableMoved = true;
      if (r != kRcOk) return failed(kRcFailed);
    }
    UpdateStep("mark file of the new book");
    const phrase::PhraseInfo& info = m_Phrase.Info();
    const int32_t code =
        info.analysed_zone_count != 0 ? info.analysed_zone_count : info.silent_zone_count;
    if (!platform::ReplaceWithBytes(
            files.markWork(), phrase::MarkFile::Format(info.mark_point, code, info.phrase_point)))
      return failed(Fail(kModule, "Markファイル書き込みエラー", kRcMarkFileOpen));
    UpdateStep("book renamed");
    if (!platform::RenameDurably(files.work(), u.book))
      return failed(Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite));
    UpdateStep("mark file renamed");
    if (!platform::RenameDurably(files.markWork(), files.mark())) {
      // Written in place instead; the side file must not outlive this change.
      m_Reporter.Write_ErrorLog(kClass, kModule, "Markファイル書き込みエラー");
      platform::RemoveFileOrLink(files.markWork());
      WriteMarks(u.book);
    }
  }
  if (m_Transport.ReopenBook() != kRcOk) {
    m_Progress.close();
    return kRcFailed;
  }

  m_Transport.SetPhase(u.state);
  if (!rebuild) {
    // In place: the audio is already in the book file, its positions unchanged. The
    // mark file as it was before the change becomes its undo backup.
    UpdateStep("undo backups");
    WriteMarks(u.book);
    marksBacked = BackUpMarksForUndo(files);
    if (m_Phrase.Update_Phrase_info(a, b, u.takeLength, mode, shift) != kRcOk) {
      m_Progress.close();
      return kRcFailed;
    }
    UpdateStep("mark file of the new book");
    WriteMarks(u.book);
  }
  if (m_Transport.SharesBook()) {
    m_Progress.close();
    return Fail(kModule, "同一ファイルハンドルエラー", kRcSameFile);
  }
  EngineListener& listener = m_Transport.Listener();
  const uint32_t newLength = m_Player.Get_DataLength();
  listener.BookReplaced(u.book, a, newLength != dataLength ? newLength : b);
  listener.PhrasesChanged();

  m_Progress.setRange(0, 2);
  m_Progress.setCaption("Undoチェックポイント作成中...");
  m_Progress.setPos(0);
  // The working backup becomes the undo backup (a rebuild moved it already), and
  // the new book file the working backup.
  UpdateStep("checkpoint");
  if (!rebuild) PromoteWorkingBackup(files, marksBacked);
  m_Progress.stepTo(1);
  Make_Backup(u.book, u.book);
  m_Progress.stepTo(2);
  m_Progress.close();
  // The desk shows the checkpoint for a moment (its own timer or pause).
  listener.CheckpointMade();
  return kRcOk;
}

ResultCode c_book_file_update::Rebuild(const BookUpdate& u, uint32_t takeLength) {
  const int32_t mode = u.mode;
  const uint32_t a = u.a, b = u.b;
  platform::RiffFile* book = nullptr;
  if (m_Player.Get_FileHandle(book) != kRcOk) return kRcFailed;
  const uint32_t dataOffset = m_Player.Get_DataOffset();
  const uint32_t dataLength = m_Player.Get_DataLength();

  platform::RiffFile take;
  if (IsTakeMode(mode)) {
    WaveLayout layout;
    if (take.open(m_TakeFile, platform::OpenMode::Read) != platform::kRiffOk ||
        ReadWaveLayout(take, layout) != kRcOk)
      return Fail(kModule, "Waveファイルオープンエラー", kRcWaveOpen);
    takeLength = std::min(takeLength, layout.dataLength);
  }
  const std::string workPath = BookFiles(u.book).work();
  WaveOut work;
  UpdateStep("work file created");
  if (CreateWorkWave(workPath, work) != platform::kRiffOk) {
    platform::RemoveFileOrLink(workPath);
    return Fail(kModule, "Waveファイルオープンエラー", kRcWaveOpen);
  }
  auto abandon = [&](const char* text, ResultCode code) {
    work.file.close();
    platform::RemoveFileOrLink(workPath);
    return Fail(kModule, text, code);
  };

  m_CopyBuffer.resize(kBlockBytes);
  uint64_t copied = 0;
  // Copies bytes from the current position of from, in the kernel, a few blocks at
  // a time with the progress advanced after each; a read or write failure stops the
  // update.
  auto copy = [&](platform::RiffFile& from, uint32_t bytes) -> ResultCode {
    while (bytes > 0) {
      const uint32_t n = std::min(bytes, kCopyBlock * kCopyBlocksAtOnce);
      const int64_t done = work.file.copyFrom(from, n);
      if (done != int64_t(n)) {
        // Tell a short source from a failed write.
        const int64_t left = from.size() - from.tell();
        if (done >= 0 && left <= 0) return abandon("Waveファイル読み込みエラー", kRcWaveRead);
        return abandon("Waveファイル書込みエラー", kRcWaveWrite);
      }
      bytes -= n;
      copied += n;
      m_Progress.stepTo(int(copied / kCopyBlock));
    }
    return kRcOk;
  };

  if (book->seek(dataOffset, SEEK_SET) != int64_t(dataOffset))
    return abandon("Waveファイル読み込みエラー", kRcWaveRead);
  if (ResultCode r = copy(*book, a)) return r;
  if (mode == kModeFilterRange) {
    if (book->seek(int64_t(dataOffset) + a, SEEK_SET) != int64_t(dataOffset) + a)
      return abandon("Waveファイル読み込みエラー", kRcWaveRead);
    // Read and written in large pieces; the filter still sees the range block by
    // block (0.1 s), as each block starts the silence sample afresh.
    m_CopyBuffer.resize(kBlockBytes * kFilterBlocksAtOnce);
    for (uint32_t left = b - a; left > 0;) {
      const uint32_t n = std::min<uint32_t>(left, uint32_t(m_CopyBuffer.size()));
      if (book->read(m_CopyBuffer.data(), int32_t(n)) != int32_t(n))
        return abandon("Waveファイル読み込みエラー", kRcWaveRead);
      for (uint32_t at = 0; at < n; at += kBlockBytes) {
        platform::WaveHeader h;
        h.data = m_CopyBuffer.data() + at;
        h.bufferLength = std::min(n - at, kBlockBytes);
        if (m_Filter.ProcessRange(&h, &h, u.factor, u.type) != 0) {
          abandon("フィルタ処理エラー", kRcFilter);
          return kRcFilterReported;
        }
      }
      if (work.file.write(m_CopyBuffer.data(), int32_t(n)) != int32_t(n))
        return abandon("Waveファイル書込みエラー", kRcWaveWrite);
      left -= n;
      copied += n;
      m_Progress.stepTo(int(copied / kCopyBlock));
    }
  } else if (IsTakeMode(mode)) {
    if (ResultCode r = copy(take, takeLength)) return r;
  }
  if (book->seek(int64_t(dataOffset) + b, SEEK_SET) != int64_t(dataOffset) + b)
    return abandon("Waveファイル読み込みエラー", kRcWaveRead);
  if (ResultCode r = copy(*book, dataLength - b)) return r;
  take.close();
  UpdateStep("work file finished");
  if (FinishWave(work) != platform::kRiffOk) {
    platform::RemoveFileOrLink(workPath);
    return Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (m_Transport.ReleaseBook() != kRcOk) {
    platform::RemoveFileOrLink(workPath);
    return kRcFailed;
  }
  return kRcOk;
}

// Undo and delete --------------------------------------------------------------------

ResultCode c_book_file_update::CheckUndoBackup(const std::string& book) {
  const BookFiles files(book);
  // Nothing changes unless the backup can take the book's place.
  if (!Present(files.undo())) {
    m_Reporter.Ask("復元可能なファイルが存在しません。\nUNDOを中止します。", platform::Icon::Stop,
                   platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFailed;
  }
  if (!IsRecordingWav(files.undo(), false)) {
    m_Reporter.Write_ErrorLog(kClass, "File_Restore", "バックアップファイル異常: " + files.undo());
    m_Reporter.Ask("元に戻すためのファイルが録音形式のWAVファイルではないため、復元できません。\n" +
                       files.undo() + "\nUNDOを中止します。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return kRcFailed;
  }
  return kRcOk;
}

bool c_book_file_update::RestoreFiles(const std::string& book, ProofreadCloser* proof,
                                      std::string& failedFile, bool& bookChanged) {
  const BookFiles files(book);
  // Every step is checked; the first that fails ends the undo.
  auto failed = [&](const std::string& file, bool changed) {
    failedFile = file;
    bookChanged = changed;
    m_Reporter.Write_ErrorLog(kClass, "File_Restore", "ファイル復元エラー: " + file);
    m_Reporter.Ask(
        "ファイルを元に戻せませんでした。\n" + file + "\nファイルは現在の状態のまま開き直します。",
        platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return false;
  };
  failedFile.clear();
  bookChanged = false;
  // The backups go through the side files of an update: the book's beside it as the
  // work file and the mark file's (an empty one when there is none: the restored book
  // is then analysed) as the new book's mark file, then the book in one rename (there
  // is never a moment without a book file) and its mark file after it. A crash at any
  // moment leaves the pair before the undo or the pair after it, completed at the next
  // open. The backups keep their names until they are used.
  auto discard = [&] {
    platform::RemoveFileOrLink(files.markWork());
    platform::RemoveFileOrLink(files.work());
  };
  UpdateStep("undo: backups beside the book");
  if (!platform::LinkReplace(files.undo(), files.work())) {
    discard();
    return failed(book, false);
  }
  const bool markBackup = KindOf(files.markUndo()) == EntryKind::Regular;
  if (markBackup ? !platform::LinkReplace(files.markUndo(), files.markWork())
                 : !platform::ReplaceWithBytes(files.markWork(), "")) {
    discard();
    return failed(files.mark(), false);
  }
  UpdateStep("undo: book restored");
  if (!platform::RenameDurably(files.work(), book)) {
    discard();
    return failed(book, false);
  }
  platform::RemoveFileOrLink(files.undo());
  UpdateStep("undo: mark file restored");
  if (!platform::RenameDurably(files.markWork(), files.mark())) {
    // The table in the mark file's place is that of the audio just replaced: it goes
    // too, so that the book is analysed when it is opened again.
    platform::RemoveFileOrLink(files.markWork());
    platform::RemoveFileOrLink(files.mark());
    return failed(files.mark(), true);
  }
  platform::RemoveFileOrLink(files.markUndo());
  // The notes as they were before the change replace the current ones in one rename.
  // Notes that did not exist then (all written since) go to the trash rather than
  // being lost.
  if (Present(files.prof()) || Present(files.profUndo())) {
    if (proof) proof->CloseProofFile(files.prof());
    if (KindOf(files.profUndo()) == EntryKind::Regular) {
      if (!platform::RenameDurably(files.profUndo(), files.prof()))
        return failed(files.prof(), true);
    } else if (Present(files.prof()) && !m_Shell.moveToTrash(files.prof()) &&
               !platform::RemoveFileOrLink(files.prof())) {
      return failed(files.prof(), true);
    }
  }
  return true;
}

ResultCode c_book_file_update::DeleteFiles(const std::string& book, ProofreadCloser* proof) {
  const BookFiles files(book);
  if (!m_Shell.exists(book) || m_Shell.isReadOnly(book) || !m_Shell.moveToTrash(book))
    return kRcFailed;
  if (m_Shell.exists(files.mark())) m_Shell.moveToTrash(files.mark());
  if (m_Shell.exists(files.prof())) {
    if (proof) proof->CloseProofFile(files.prof());
    m_Shell.moveToTrash(files.prof());
  }
  // Removed without a chmod: a link in their place goes, its target is not touched.
  for (const std::string& side :
       {files.undo(), files.markUndo(), files.profUndo(), files.working()})
    platform::RemoveFileOrLink(side);
  return kRcOk;
}

}  // namespace audio
