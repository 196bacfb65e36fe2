// c_wave_audio_manage: the book file update after a recording, a phrase cut or a
// range edit, and the undo checkpoint.
//
// A rebuild writes the new book file into a work file beside it, makes it durable
// and renames it over the book file in one step, so the book file is at every
// moment either the old one or the new one, whole. Until that rename the take is
// kept; a failed rebuild leaves the book file as it was and keeps the take under a
// name of its own.

#include "audio/wave_audio_manage.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/reporter.h"
#include "base/wave_layout.h"
#include "base/wave_writer.h"
#include "correction/rb_filter.h"
#include "phrase/phrase_manage.h"
#include "platform/progress.h"
#include "platform/shell.h"

namespace audio {

using namespace base;

namespace {
constexpr const char* kClass = "c_wave_audio_manage";
constexpr const char* kModule = "File_UpDate";
constexpr uint32_t kCopyBlock = 102400;       // progress is counted in these
constexpr uint32_t kCopyBlocksAtOnce = 16;

bool RebuildMode(int32_t mode) {
  return mode == kModeReplaceInOut || mode == kModeReplaceToOut || mode == kModeInsert ||
         mode == kModeCutPhrase || mode == kModeDeleteRange || mode == kModeFilterRange;
}
}  // namespace

ResultCode c_wave_audio_manage::File_UpDate(double& shift, uint32_t a, uint32_t b, float factor,
                                            int32_t type) {
  shift = 0;
  const int32_t mode = m_Mode;
  const uint32_t takeLength = IsTakeMode(mode) ? m_Recorder.m_WrittenBytes : 0;

  // Any failure before the new book file is in place leaves the book file as it was:
  // the work file goes, the take is kept, and the book file and the devices are
  // opened again so that the desk carries on.
  bool progressShown = false;
  auto failed = [&](ResultCode code) {
    if (progressShown) m_Progress.close();
    if (RebuildMode(mode)) m_Shell.deleteFile(BookBase() + ".MorivaWork");
    if (IsTakeMode(mode)) KeepTake();
    m_Player.WaveOutDevice_Close();
    ReopenAfterUpdate();
    m_State = kStateStopped;
    return code;
  };

  // The recorder's file (the book file in place, else the take) gets its header
  // and lengths, and the capture device is closed.
  if (m_Recorder.m_hMmio && m_Recorder.m_hMmio->isOpen()) {
    if (m_Recorder.Chunk_Reconfig() != kRcOk || m_Recorder.WaveFile_Close() != kRcOk)
      return failed(kRcFailed);
  }
  if (m_Recorder.WaveInDevice_Close() != kRcOk) return failed(kRcFailed);

  const uint32_t dataLength = m_Player.Get_DataLength();
  if (mode != kModeDeleteRange && mode != kModeFilterRange) {
    int32_t inStart = -1, outStart = -1;
    uint16_t inNo = 0, outNo = 0;
    if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return failed(kRcFailed);
    if (!ChangedRange(mode, inStart, outStart, a, b))
      return failed(Fail(kModule, "録音モードエラー", kRcMode));
  }
  if (RebuildMode(mode) && (a > b || b > dataLength || (mode == kModeFilterRange && ((a | b) & 1u))))
    return failed(Fail(kModule, "パラメタ異常", kRcParameter));

  const int32_t savedState = m_State;
  m_State = kStateStopped;
  const uint64_t work = uint64_t(a) + takeLength + (dataLength > b ? dataLength - b : 0);
  m_Progress.create();
  progressShown = true;
  m_Progress.setCaption("ファイル更新中...");
  m_Progress.setRange(0, int(std::max<uint64_t>(1, work / kCopyBlock)));

  if (RebuildMode(mode)) {
    if (ResultCode r = Rebuild(a, b, takeLength, factor, type)) return failed(r);
  }
  if (m_Player.WaveOutDevice_Close() != kRcOk) return failed(kRcFailed);
  if (RebuildMode(mode) && !m_Shell.renameFile(BookBase() + ".MorivaWork", m_BookFile))
    return failed(Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite));
  if (ReopenAfterUpdate() != kRcOk) {
    m_Progress.close();
    return kRcFailed;
  }

  m_State = savedState;
  // The mark file as it was before the change becomes its undo backup.
  m_Phrase.Write_MarkFile();
  Make_Backup(BookBase() + ".mrk");
  if (mode != kModeFilterRange) {
    if (m_Phrase.Update_Phrase_info(a, b, takeLength, mode, shift) != kRcOk) {
      m_Progress.close();
      return kRcFailed;
    }
    // The new table is stored at once, so that a crash never pairs the new audio
    // with the old phrases.
    m_Phrase.Write_MarkFile();
  }
  if (Sharing()) {
    m_Progress.close();
    return Fail(kModule, "同一ファイルハンドルエラー", kRcSameFile);
  }

  m_Progress.setRange(0, 2);
  m_Progress.setCaption("Undoチェックポイント作成中...");
  m_Progress.setPos(0);
  // The working backup becomes the undo backup, and the new book file the working
  // backup (the old working backup is replaced at once, so it is moved, not copied).
  MoveBackup(m_BookFile + ".wkbk", m_BookFile + ".bak");
  m_Progress.stepTo(1);
  Make_Backup(m_BookFile);
  m_Progress.stepTo(2);
  if (m_CheckpointPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_CheckpointPauseMs));
  m_Progress.close();
  return kRcOk;
}

ResultCode c_wave_audio_manage::Rebuild(uint32_t a, uint32_t b, uint32_t takeLength, float factor,
                                        int32_t type) {
  const int32_t mode = m_Mode;
  platform::RiffFile* book = nullptr;
  if (m_Player.Get_FileHandle(book) != kRcOk) return kRcFailed;
  const uint32_t dataOffset = m_Player.m_DataOffset;
  const uint32_t dataLength = m_Player.Get_DataLength();

  platform::RiffFile take;
  if (IsTakeMode(mode)) {
    WaveLayout layout;
    if (take.open(m_TakeFile, platform::OpenMode::Read) != platform::kRiffOk ||
        ReadWaveLayout(take, layout) != kRcOk)
      return Fail(kModule, "Waveファイルオープンエラー", kRcWaveOpen);
    takeLength = std::min(takeLength, layout.dataLength);
  }
  const std::string workPath = BookBase() + ".MorivaWork";
  WaveOut work;
  if (CreateEmptyWave(workPath, work) != platform::kRiffOk) {
    m_Shell.deleteFile(workPath);
    return Fail(kModule, "Waveファイルオープンエラー", kRcWaveOpen);
  }
  auto abandon = [&](const char* text, ResultCode code) {
    work.file.close();
    m_Shell.deleteFile(workPath);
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

  if (book->seek(dataOffset, SEEK_SET) != int64_t(dataOffset)) return abandon("Waveファイル読み込みエラー", kRcWaveRead);
  if (ResultCode r = copy(*book, a)) return r;
  if (mode == kModeFilterRange) {
    if (book->seek(int64_t(dataOffset) + a, SEEK_SET) != int64_t(dataOffset) + a)
      return abandon("Waveファイル読み込みエラー", kRcWaveRead);
    for (uint32_t left = b - a; left > 0;) {
      const uint32_t n = std::min(left, kBlockBytes);
      if (book->read(m_CopyBuffer.data(), int32_t(n)) != int32_t(n))
        return abandon("Waveファイル読み込みエラー", kRcWaveRead);
      platform::WaveHeader h;
      h.data = m_CopyBuffer.data();
      h.bufferLength = n;
      if (m_Filter.ProcessRange(&h, &h, factor, type) != 0) {
        abandon("フィルタ処理エラー", kRcFilter);
        return kRcFilterReported;
      }
      if (work.file.write(m_CopyBuffer.data(), int32_t(n)) != int32_t(n))
        return abandon("Waveファイル書込みエラー", kRcWaveWrite);
      left -= n;
    }
  } else if (IsTakeMode(mode)) {
    if (ResultCode r = copy(take, takeLength)) return r;
  }
  if (book->seek(int64_t(dataOffset) + b, SEEK_SET) != int64_t(dataOffset) + b)
    return abandon("Waveファイル読み込みエラー", kRcWaveRead);
  if (ResultCode r = copy(*book, dataLength - b)) return r;
  take.close();
  if (FinishWave(work) != platform::kRiffOk) {
    m_Shell.deleteFile(workPath);
    return Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (m_Player.WaveFile_Close() != kRcOk) {
    m_Shell.deleteFile(workPath);
    return kRcFailed;
  }
  return kRcOk;
}

ResultCode c_wave_audio_manage::ReopenAfterUpdate() {
  m_Player.WaveFile_Close();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  if (m_Player.WaveFile_Open(m_BookFile, m_OpenMode) != kRcOk) return kRcFailed;
  if (m_Player.WaveOutDevice_Query(m_DeviceId) != kRcOk ||
      m_Player.WaveOutDevice_Open(m_DeviceId, m_NotifyWnd, m_SpeedType) != kRcOk)
    return kRcFailed;
  if (m_OpenMode == 1) {
    Get_TakePath(m_TakeFile);
    if (m_Recorder.WaveFile_Open(m_TakeFile) != kRcOk ||
        m_Recorder.WaveInDevice_Query(m_DeviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(m_DeviceId, m_NotifyWnd) != kRcOk)
      return kRcFailed;
  }
  return kRcOk;
}

void c_wave_audio_manage::KeepTake() {
  if (m_TakeFile.empty() || !m_Shell.exists(m_TakeFile)) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string folder = m_TakeFile.substr(0, m_TakeFile.rfind('/') + 1);
  std::string kept = folder + "Rec-" + stamp + ".wav";
  for (int i = 2; m_Shell.exists(kept); ++i) kept = folder + "Rec-" + stamp + "-" + std::to_string(i) + ".wav";
  if (!m_Shell.renameFile(m_TakeFile, kept)) return;
  m_KeptTake = kept;
  m_Reporter.Write_ErrorLog(kClass, kModule, "録音データを保存しました: " + kept);
  m_Reporter.Ask("ファイルを更新できなかったため、録音データを次のファイルに保存しました。\n" + kept,
                 platform::Icon::Warning, platform::Buttons::Ok, platform::Answer::Ok);
}

ResultCode c_wave_audio_manage::Delete_Phrase(double& shift, uint32_t& start, uint32_t& end) {
  shift = 0;
  m_Mode = kModeCutPhrase;
  int32_t inStart = -1, outStart = -1;
  uint16_t inNo = 0, outNo = 0;
  if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
  if (inStart < 0) return Fail("Delete_Phrase", "フレーズ番号エラー", kRcPhraseNumber);
  if (Get_Edit_Range(start, end) != kRcOk) return kRcFailed;
  return File_UpDate(shift, 0, 0, 0, 0) == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::Delete_Range(uint32_t a, uint32_t b, double& shift) {
  m_Mode = kModeDeleteRange;
  return File_UpDate(shift, a, b, 0, 0) == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::Filter_Range(uint32_t a, uint32_t b, double& shift, float factor,
                                             int32_t type) {
  m_Mode = kModeFilterRange;
  return File_UpDate(shift, a, b, factor, type) == kRcOk ? kRcOk : kRcFailed;
}

}  // namespace audio
