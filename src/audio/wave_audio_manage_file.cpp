// c_wave_audio_manage: opening and closing the book file with its devices and take
// file, undo, delete and shutdown.

#include "audio/wave_audio_manage.h"

#include <cstdio>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/reporter.h"
#include "base/wave_layout.h"
#include "base/wave_writer.h"
#include "phrase/phrase_manage.h"
#include "platform/shell.h"

namespace audio {

using namespace base;

namespace {
constexpr const char* kClass = "c_wave_audio_manage";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::string c_wave_audio_manage::WithoutWav(const std::string& path) {
  return EndsWith(path, ".wav") || EndsWith(path, ".WAV") ? path.substr(0, path.size() - 4) : path;
}

std::string c_wave_audio_manage::BookBase() const { return WithoutWav(m_BookFile); }

ResultCode c_wave_audio_manage::Get_TakePath(std::string& path) {
  const std::string folder = m_Shell.tempFolder();
  if (!folder.empty()) {
    path = folder + "/Rec.wav";
    return kRcOk;
  }
  m_Shell.createFolder("temp");
  path = "temp/Rec.wav";
  return kRcOk;
}

bool c_wave_audio_manage::CopyForBackup(const std::string& from, const std::string& to) {
  // Copied in the kernel beside the target and renamed into place, so a target is
  // never partial; written out by the system in the background (MoveBackup makes a
  // backup durable before it becomes the undo backup).
  platform::RiffFile in, out;
  const std::string part = to + ".part";
  if (in.open(from, platform::OpenMode::Read) != platform::kRiffOk) return false;
  const int64_t size = in.size();
  bool ok = out.open(part, platform::OpenMode::Create) == platform::kRiffOk && size >= 0 &&
            out.copyFrom(in, size) == size;
  ok = out.close() == platform::kRiffOk && ok;
  if (ok) ok = m_Shell.renameFile(part, to);
  if (!ok) m_Shell.deleteFile(part);
  return ok;
}

ResultCode c_wave_audio_manage::Make_Backup(const std::string& path) {
  std::string target;
  if (EndsWith(path, ".wav") || EndsWith(path, ".WAV")) target = path + ".wkbk";
  else if (EndsWith(path, ".mrk")) target = path + ".bak";
  else if (EndsWith(path, "wkbk")) target = path.substr(0, path.size() - 5) + ".bak";
  else return m_Reporter.Box(kRcFilePath);
  if (m_Shell.exists(target)) {
    m_Shell.setReadOnly(target, false);
    m_Shell.deleteFile(target);
  }
  if (m_Shell.exists(path) && !CopyForBackup(path, target)) {
    // No backup rather than a partial one: undo then stays unavailable.
    m_Reporter.Write_ErrorLog(kClass, "Make_Backup", "バックアップファイル作成エラー");
    return kRcFailed;
  }
  return kRcOk;
}

ResultCode c_wave_audio_manage::MoveBackup(const std::string& from, const std::string& to) {
  if (m_Shell.exists(to)) {
    m_Shell.setReadOnly(to, false);
    m_Shell.deleteFile(to);
  }
  if (!m_Shell.exists(from)) return kRcOk;
  {
    platform::RiffFile f;
    if (f.open(from, platform::OpenMode::Read) == platform::kRiffOk) f.sync();
  }
  if (m_Shell.renameFile(from, to) || CopyForBackup(from, to)) return kRcOk;
  m_Reporter.Write_ErrorLog(kClass, "Make_Backup", "バックアップファイル作成エラー");
  return kRcFailed;
}

ResultCode c_wave_audio_manage::NormaliseForRecording(const std::string& path) {
  const char* module = "File_Open";
  platform::RiffFile in;
  WaveLayout layout;
  if (in.open(path, platform::OpenMode::Read) != platform::kRiffOk) return kRcOk;
  if (ReadWaveLayout(in, layout) != kRcOk || layout.canonical) return kRcOk;
  // Another layout (chunks after the data, a longer format block, wrong lengths):
  // recording in place or rewriting the header would damage it, so it is rebuilt
  // in the recording layout first. The original becomes the undo backup.
  const std::string base = WithoutWav(path);
  const std::string work = base + ".MorivaWork";
  WaveOut out;
  if (CreateEmptyWave(work, out) != platform::kRiffOk)
    return Fail(module, "Waveファイルオープンエラー", kRcWaveOpen);
  const int64_t samples = layout.dataLength & ~1u;
  if (out.file.copyFrom(in, samples) != samples) {
    out.file.close();
    m_Shell.deleteFile(work);
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  in.close();
  if (FinishWave(out) != platform::kRiffOk || !m_Shell.copyFile(path, path + ".bak", false)) {
    m_Shell.deleteFile(work);
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (m_Shell.exists(base + ".mrk")) m_Shell.copyFile(base + ".mrk", base + ".mrk.bak", false);
  if (!m_Shell.renameFile(work, path)) {
    m_Shell.deleteFile(work);
    return Fail(module, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  m_Reporter.Write_ErrorLog(kClass, module, "録音用の形式に変換しました（元のファイルは .wav.bak）");
  return kRcOk;
}

ResultCode c_wave_audio_manage::OpenBook(const std::string& path, int32_t openMode,
                                         int32_t deviceId, platform::EventSink* notify,
                                         bool firstOpen) {
  if (openMode == 1) {
    // A work file left by an update that never finished holds nothing of value: the
    // book file was only ever replaced by a complete one.
    const std::string work = WithoutWav(path) + ".MorivaWork";
    if (m_Shell.exists(work)) m_Shell.deleteFile(work);
    if (NormaliseForRecording(path) != kRcOk) return kRcFailed;
  }
  ResultCode r = m_Player.WaveFile_Open(path, openMode);
  if (r != kRcOk && r != kRcNotRecordingFormat) return kRcFailed;
  if (!firstOpen && Sharing()) return Fail("File_Open_FileDeleteUse", "同一ファイルハンドルエラー", kRcSameFile);
  if (m_Player.WaveOutDevice_Query(deviceId) != kRcOk ||
      m_Player.WaveOutDevice_Open(deviceId, notify, m_SpeedType) != kRcOk)
    return kRcFailed;
  if (openMode == 1 && m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) {
    std::string take;
    Get_TakePath(take);
    if (m_Recorder.WaveFile_Open(take) != kRcOk || m_Recorder.WaveInDevice_Query(deviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(deviceId, notify) != kRcOk)
      return kRcFailed;
    m_TakeFile = take;
    if (firstOpen) {
      if (m_Phrase.Read_MarkFile(WithoutWav(path) + ".mrk") != kRcOk) return kRcFailed;
    }
  }
  m_BookFile = path;
  m_OpenMode = openMode;
  m_DeviceId = deviceId;
  m_NotifyWnd = notify;
  if (openMode == 1) Make_Backup(path);
  return kRcOk;
}

ResultCode c_wave_audio_manage::CloseDevicesAndFiles(bool writeMarks) {
  if (m_OpenMode == 1 && m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) {
    if (m_Recorder.WaveFile_Close() != kRcOk || m_Recorder.WaveInDevice_Close() != kRcOk)
      return kRcFailed;
    if (writeMarks && m_Phrase.Write_MarkFile() != kRcOk) return kRcFailed;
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
  ClearFields();
  return OpenBook(path, openMode, deviceId, notify, true);
}

ResultCode c_wave_audio_manage::File_Open_FileDeleteUse(const std::string& path, int32_t openMode,
                                                        int32_t deviceId, platform::EventSink* notify) {
  if (path.empty() || deviceId != platform::kDefaultDevice || !notify)
    return m_Reporter.Box(kRcParameter);
  return OpenBook(path, openMode, deviceId, notify, false);
}

ResultCode c_wave_audio_manage::File_Restore(platform::EventSink* notify, ProofreadCloser* proof,
                                             int32_t undoKind) {
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const std::string base = BookBase();
  const int32_t openMode = m_OpenMode;
  if (CloseDevicesAndFiles(false) != kRcOk) return kRcFailed;
  const std::string text = std::string(undoKind == 2 ? "フレーズカット前" : "録音前") +
                           "の状態に戻します。\n※マーク、校正情報も音声データ同様に録音前に戻ります。\n\nよろしいですか？";
  const platform::Answer answer = m_Reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                                                 platform::Answer::No);
  if (answer != platform::Answer::Yes) {
    m_Player.Play_Clear();
    m_Recorder.Rec_Term();
    File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, notify ? notify : m_NotifyWnd);
    return kRcFailed;
  }
  // The backup replaces the book file in one rename: there is never a moment
  // without a book file.
  if (m_Shell.exists(book + ".bak")) m_Shell.renameFile(book + ".bak", book);
  if (m_Shell.exists(base + ".mrk")) m_Shell.deleteFile(base + ".mrk");
  if (m_Shell.exists(base + ".mrk.bak")) m_Shell.renameFile(base + ".mrk.bak", base + ".mrk");
  if (m_Shell.exists(base + ".prof")) {
    if (proof) proof->CloseProofFile(base + ".prof");
    m_Shell.deleteFile(base + ".prof");
    if (m_Shell.exists(base + ".prof.bak")) m_Shell.renameFile(base + ".prof.bak", base + ".prof");
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  ClearFields();
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_Delete(platform::EventSink* notify, ProofreadCloser* proof) {
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const std::string base = BookBase();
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
  if (m_Shell.exists(base + ".mrk")) m_Shell.moveToTrash(base + ".mrk");
  if (m_Shell.exists(base + ".prof")) {
    if (proof) proof->CloseProofFile(base + ".prof");
    m_Shell.moveToTrash(base + ".prof");
  }
  for (const std::string& side : {book + ".bak", base + ".mrk.bak", base + ".prof.bak", book + ".wkbk"}) {
    if (!m_Shell.exists(side)) continue;
    m_Shell.setReadOnly(side, false);
    m_Shell.deleteFile(side);
  }
  m_Phrase.Clear_Phrase_info();
  ClearFields();
  return kRcOk;
}

ResultCode c_wave_audio_manage::Term() {
  if (!m_BookFile.empty()) {
    if (m_OpenMode == 1 && m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) {
      if (m_Recorder.Get_RecWave_Status() == kRcRecording) {
        uint32_t bytes = 0, count = 0;
        int32_t passed = 0;
        m_Recorder.RecWave_Stop(bytes, passed, count);
      }
      m_Recorder.WaveFile_Close();
      m_Recorder.WaveInDevice_Close();
      m_Phrase.Write_MarkFile();
    }
    if (m_Player.Get_Play_Status() == kRcPlaying) m_Player.Play_Reset();
    m_Player.WaveFile_Close();
    m_Player.WaveOutDevice_Close();
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  ClearFields();
  m_Player.Buffer_Free();
  m_Player.Heap_Destroy();
  m_Recorder.Buffer_Free();
  m_Recorder.Heap_Destroy();
  return kRcOk;
}

}  // namespace audio
