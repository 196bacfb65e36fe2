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

#include "audio/book_files.h"
#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/reporter.h"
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
using platform::KindOf;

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
  const BookFiles files(m_BookFile);

  // Any failure before the new book file is in place leaves the book file as it was:
  // the work files go (the mark file's first: alone it would say that the book was
  // replaced), the take is kept, and the book file and the devices are opened again
  // so that the desk carries on.
  bool progressShown = false;
  bool tableMoved = false;
  auto failed = [&](ResultCode code) {
    if (progressShown) m_Progress.close();
    if (RebuildMode(mode)) {
      platform::RemoveFileOrLink(files.markWork());
      platform::RemoveFileOrLink(files.work());
    }
    if (IsTakeMode(mode)) KeepTake();
    m_Player.WaveOutDevice_Close();
    ReopenAfterUpdate();
    if (tableMoved) {
      // The table already describes the new book: it is read back from the mark
      // file of the book that stayed.
      m_Phrase.Clear_Phrase_info();
      m_Phrase.Read_MarkFile(files.mark());
    }
    if (KindOf(files.working()) == platform::EntryKind::None) Make_Backup(m_BookFile);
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
    if (mode == kModeOverwriteInOut || mode == kModeOverwriteToOut) {
      // A limited overwrite that stopped by itself has put the recorded starts into
      // the table already, so the phrase numbers of IN and OUT may name other
      // phrases now: the positions kept when the run started still hold.
      inStart = m_InPos;
      outStart = m_OutPos;
    }
    if (!ChangedRange(mode, inStart, outStart, a, b))
      return failed(Fail(kModule, "録音モードエラー", kRcMode));
  }
  if (RebuildMode(mode) && (a > b || b > dataLength || ((a | b) & 1u)))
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
  if (RebuildMode(mode)) {
    // The undo backups first, as a pair: the book and its mark file before the change.
    UpdateStep("undo backups");
    WriteMarks();
    Make_Backup(files.mark());
    MoveBackup(files.working(), files.undo());
    // The table of the new book, and its mark file on disk beside the work file
    // before the work file becomes the book: a crash at any moment leaves either the
    // old pair or the new one (completed at the next open).
    if (mode != kModeFilterRange) {
      m_State = savedState;
      const ResultCode r = m_Phrase.Update_Phrase_info(a, b, takeLength, mode, shift);
      m_State = kStateStopped;
      tableMoved = true;
      if (r != kRcOk) return failed(kRcFailed);
    }
    UpdateStep("mark file of the new book");
    const phrase::PhraseInfo& info = m_Phrase.Info();
    const int32_t code = info.analysed_zone_count != 0 ? info.analysed_zone_count : info.silent_zone_count;
    if (!platform::ReplaceWithBytes(files.markWork(),
                                    phrase::MarkFile::Format(info.mark_point, code, info.phrase_point)))
      return failed(Fail(kModule, "Markファイル書き込みエラー", kRcMarkFileOpen));
    UpdateStep("book renamed");
    if (!platform::RenameDurably(files.work(), m_BookFile))
      return failed(Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite));
    UpdateStep("mark file renamed");
    if (!platform::RenameDurably(files.markWork(), files.mark())) {
      // Written in place instead; the side file must not outlive this change.
      m_Reporter.Write_ErrorLog(kClass, kModule, "Markファイル書き込みエラー");
      platform::RemoveFileOrLink(files.markWork());
      WriteMarks();
    }
  }
  if (ReopenAfterUpdate() != kRcOk) {
    m_Progress.close();
    return kRcFailed;
  }

  m_State = savedState;
  if (!RebuildMode(mode)) {
    // In place: the audio is already in the book file, its positions unchanged. The
    // mark file as it was before the change becomes its undo backup.
    UpdateStep("undo backups");
    WriteMarks();
    Make_Backup(files.mark());
    if (m_Phrase.Update_Phrase_info(a, b, takeLength, mode, shift) != kRcOk) {
      m_Progress.close();
      return kRcFailed;
    }
    UpdateStep("mark file of the new book");
    WriteMarks();
  }
  if (Sharing()) {
    m_Progress.close();
    return Fail(kModule, "同一ファイルハンドルエラー", kRcSameFile);
  }

  m_Progress.setRange(0, 2);
  m_Progress.setCaption("Undoチェックポイント作成中...");
  m_Progress.setPos(0);
  // The working backup becomes the undo backup (a rebuild moved it already), and
  // the new book file the working backup.
  UpdateStep("checkpoint");
  if (!RebuildMode(mode)) MoveBackup(files.working(), files.undo());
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
  const std::string workPath = BookFiles(m_BookFile).work();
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
  UpdateStep("work file finished");
  if (FinishWave(work) != platform::kRiffOk) {
    platform::RemoveFileOrLink(workPath);
    return Fail(kModule, "Waveファイル書込みエラー", kRcWaveWrite);
  }
  if (m_Player.WaveFile_Close() != kRcOk) {
    platform::RemoveFileOrLink(workPath);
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
    // The take file of this desk again (a new one when the last take was kept).
    std::string take;
    if (Get_TakePath(take) != kRcOk || m_Recorder.WaveFile_Open(take) != kRcOk ||
        m_Recorder.WaveInDevice_Query(m_DeviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(m_DeviceId, m_NotifyWnd) != kRcOk)
      return kRcFailed;
  }
  return kRcOk;
}

void c_wave_audio_manage::KeepTake() {
  if (m_TakeFile.empty() || KindOf(m_TakeFile) != platform::EntryKind::Regular) return;
  const std::string stamp = BookFiles::Stamp();
  const std::string folder = m_TakeFile.substr(0, m_TakeFile.rfind('/') + 1);
  std::string kept = folder + "Rec-" + stamp + ".wav";
  for (int i = 2; KindOf(kept) != platform::EntryKind::None; ++i)
    kept = folder + "Rec-" + stamp + "-" + std::to_string(i) + ".wav";
  if (!platform::RenameDurably(m_TakeFile, kept)) return;
  m_TakeFile.clear();  // the next take goes into a new file
  m_KeptTake = kept;
  m_Reporter.Write_ErrorLog(kClass, kModule, "録音データを保存しました: " + kept);
  m_Reporter.Ask("ファイルを更新できなかったため、録音データを次のファイルに保存しました。\n" + kept,
                 platform::Icon::Warning, platform::Buttons::Ok, platform::Answer::Ok);
}

ResultCode c_wave_audio_manage::Delete_Phrase(double& shift, uint32_t& start, uint32_t& end) {
  shift = 0;
  const int32_t previousMode = m_Mode;
  m_Mode = kModeCutPhrase;
  int32_t inStart = -1, outStart = -1;
  uint16_t inNo = 0, outNo = 0;
  if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) return kRcFailed;
  if (inStart < 0) return Fail("Delete_Phrase", "フレーズ番号エラー", kRcPhraseNumber);
  if (Get_Edit_Range(start, end) != kRcOk) return kRcFailed;
  if (!WholeFrameRange(start, end)) {
    m_Mode = previousMode;
    return Fail("Delete_Phrase", "パラメタ異常", kRcParameter);
  }
  return File_UpDate(shift, 0, 0, 0, 0) == kRcOk ? kRcOk : kRcFailed;
}

bool c_wave_audio_manage::WholeFrameRange(uint32_t a, uint32_t b) const {
  // A position inside a sample would shift every later sample by one byte.
  return a <= b && b <= m_Player.Get_DataLength() && ((a | b) & 1u) == 0;
}

ResultCode c_wave_audio_manage::Delete_Range(uint32_t a, uint32_t b, double& shift) {
  shift = 0;
  if (!WholeFrameRange(a, b)) return Fail("Delete_Range", "パラメタ異常", kRcParameter);
  m_Mode = kModeDeleteRange;
  return File_UpDate(shift, a, b, 0, 0) == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::Filter_Range(uint32_t a, uint32_t b, double& shift, float factor,
                                             int32_t type) {
  shift = 0;
  // Type 1 silences the range, type 2 scales it; nothing else is a range edit.
  if (!WholeFrameRange(a, b) || (type != 1 && type != 2))
    return Fail("Filter_Range", "パラメタ異常", kRcParameter);
  m_Mode = kModeFilterRange;
  return File_UpDate(shift, a, b, factor, type) == kRcOk ? kRcOk : kRcFailed;
}

}  // namespace audio
