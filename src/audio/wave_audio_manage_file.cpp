// c_wave_audio_manage: opening and closing the book file with its devices and take
// file, the file updates forwarded to c_book_file_update (with the transport's part
// in them: closing and reopening the devices), undo, delete and shutdown.
//
// A book opened for editing is locked against every other desk for as long as it
// stays open; before it is opened, whatever a killed update left beside it is
// completed or removed, so the audio and the mark file on disk always belong
// together. Each desk records into a take file of its own, created exclusively in
// the private take folder and removed when the book is closed.

#include <cstdio>

#include "audio/book_files.h"
#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio/wave_audio_manage.h"
#include "base/reporter.h"
#include "phrase/phrase_manage.h"
#include "platform/safe_file.h"

namespace audio {

using namespace base;
using platform::EntryKind;
using platform::KindOf;

ResultCode c_wave_audio_manage::Get_TakePath(std::string& path) {
  return m_Update.Get_TakePath(path);
}

ResultCode c_wave_audio_manage::Make_Backup(const std::string& path) {
  return m_Update.Make_Backup(path, m_BookFile);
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
    if (ResultCode r = m_Update.PrepareForEditing(files)) return r;
    if (m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) {
      std::string take;
      if (ResultCode r = m_Update.Get_TakePath(take)) {
        m_Update.Unlock();
        return r;
      }
    }
    if (ResultCode r = m_Update.NormaliseForRecording(book)) {
      m_Update.Unlock();
      return r == kRcEditRefused ? r : kRcFailed;
    }
  } else if (m_Update.LockHeld()) {
    m_Update.Unlock();  // a book opened for playback is not held against editing
  }
  ResultCode r = m_Player.WaveFile_Open(book, openMode);
  if (r != kRcOk && r != kRcNotRecordingFormat) return kRcFailed;
  if (!firstOpen && Sharing())
    return Fail("File_Open_FileDeleteUse", "同一ファイルハンドルエラー", kRcSameFile);
  if (m_Player.WaveOutDevice_Query(deviceId) != kRcOk ||
      m_Player.WaveOutDevice_Open(deviceId, notify, m_SpeedType) != kRcOk)
    return kRcFailed;
  m_BookFile = book;
  if (openMode == 1 && m_Recorder.Get_InDevice_Status() != kRcRecDeviceOpen) {
    if (m_Recorder.WaveFile_Open(m_Update.TakeFile()) != kRcOk ||
        m_Recorder.WaveInDevice_Query(deviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(deviceId, notify) != kRcOk) {
      m_BookFile.clear();
      return kRcFailed;
    }
    if (firstOpen) {
      // A mark file with bad content opens the book with what was read before it
      // (the reader has shown its message); it is kept aside, not written over.
      m_Phrase.Read_MarkFile(files.mark());
      if (m_Phrase.Info().mark_file_path.empty()) m_Update.WriteMarks(m_BookFile);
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
    if (writeMarks) m_Update.WriteMarks(m_BookFile);
  }
  if (m_Player.WaveFile_Close() != kRcOk || m_Player.WaveOutDevice_Close() != kRcOk)
    return kRcFailed;
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_Open(const std::string& path, int32_t openMode,
                                          int32_t deviceId, platform::EventSink* notify) {
  if (path.empty() || deviceId != platform::kDefaultDevice || !notify)
    return m_Reporter.Box(kRcParameter);
  Published published{*this};
  if (!m_BookFile.empty() && CloseDevicesAndFiles(true) != kRcOk) return kRcFailed;
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  m_Update.DropTakeFile();
  ClearFields();
  const ResultCode r = OpenBook(path, openMode, deviceId, notify, true);
  if (r != kRcOk && m_BookFile.empty()) {
    // Not open: nothing is held for it.
    m_Recorder.WaveFile_Close();
    m_Recorder.WaveInDevice_Close();
    m_Player.WaveFile_Close();
    m_Player.WaveOutDevice_Close();
    m_Recorder.Rec_Term();
    m_Update.DropTakeFile();
    m_Update.Unlock();
  }
  return r;
}

ResultCode c_wave_audio_manage::File_Open_FileDeleteUse(const std::string& path, int32_t openMode,
                                                        int32_t deviceId,
                                                        platform::EventSink* notify) {
  if (path.empty() || deviceId != platform::kDefaultDevice || !notify)
    return m_Reporter.Box(kRcParameter);
  return OpenBook(path, openMode, deviceId, notify, false);
}

// The update -------------------------------------------------------------------------

ResultCode c_wave_audio_manage::FinishCapture() {
  // The recorder's file (the book file in place, else the take) gets its header and
  // lengths; a borrowed book file stays open in the player.
  if (m_Recorder.Has_OpenFile()) {
    if (m_Recorder.Chunk_Reconfig() != kRcOk || m_Recorder.WaveFile_Close() != kRcOk)
      return kRcFailed;
  }
  return m_Recorder.WaveInDevice_Close() == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::CloseOutput() {
  return m_Player.WaveOutDevice_Close() == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::ReleaseBook() {
  return m_Player.WaveFile_Close() == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::ReopenBook() {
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
    if (m_Update.Get_TakePath(take) != kRcOk || m_Recorder.WaveFile_Open(take) != kRcOk ||
        m_Recorder.WaveInDevice_Query(m_DeviceId) != kRcOk ||
        m_Recorder.WaveInDevice_Open(m_DeviceId, m_NotifyWnd) != kRcOk)
      return kRcFailed;
  }
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_UpDate(double& shift, uint32_t a, uint32_t b, float factor,
                                            int32_t type) {
  Published published{*this};
  BookUpdate u;
  u.book = m_BookFile;
  u.mode = m_Mode;
  u.state = m_State;
  u.takeLength = IsTakeMode(m_Mode) ? m_Recorder.Get_WrittenBytes() : 0;
  u.factor = factor;
  u.type = type;
  u.a = a;
  u.b = b;
  u.rangeKnown = true;
  if (m_Mode != kModeDeleteRange && m_Mode != kModeFilterRange) {
    int32_t inStart = -1, outStart = -1;
    uint16_t inNo = 0, outNo = 0;
    if (m_Phrase.Get_InOut_Point(inStart, inNo, outStart, outNo) != kRcOk) {
      shift = 0;
      return kRcFailed;
    }
    if (IsLimitedMode(m_Mode)) {
      // A limited overwrite that stopped by itself has put the recorded starts into
      // the table already, so the phrase numbers of IN and OUT may name other
      // phrases now: the positions kept when the run started still hold.
      inStart = m_InPos;
      outStart = m_OutPos;
    }
    u.rangeKnown = ChangedRange(m_Mode, inStart, outStart, u.a, u.b);
  }
  return m_Update.File_UpDate(u, shift);
}

ResultCode c_wave_audio_manage::Delete_Phrase(double& shift, uint32_t& start, uint32_t& end) {
  Published published{*this};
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
  Published published{*this};
  shift = 0;
  if (!WholeFrameRange(a, b)) return Fail("Delete_Range", "パラメタ異常", kRcParameter);
  m_Mode = kModeDeleteRange;
  return File_UpDate(shift, a, b, 0, 0) == kRcOk ? kRcOk : kRcFailed;
}

ResultCode c_wave_audio_manage::Filter_Range(uint32_t a, uint32_t b, double& shift, float factor,
                                             int32_t type) {
  Published published{*this};
  shift = 0;
  // Type 1 silences the range, type 2 scales it; nothing else is a range edit.
  if (!WholeFrameRange(a, b) || (type != 1 && type != 2))
    return Fail("Filter_Range", "パラメタ異常", kRcParameter);
  m_Mode = kModeFilterRange;
  return File_UpDate(shift, a, b, factor, type) == kRcOk ? kRcOk : kRcFailed;
}

// Undo, delete, shutdown -------------------------------------------------------------

ResultCode c_wave_audio_manage::File_Restore(platform::EventSink* notify, ProofreadCloser* proof,
                                             int32_t undoKind) {
  Published published{*this};
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const int32_t openMode = m_OpenMode;
  platform::EventSink* sink = notify ? notify : m_NotifyWnd;
  // Nothing changes unless the backup can take the book's place.
  if (m_Update.CheckUndoBackup(book) != kRcOk) return kRcFailed;
  if (CloseDevicesAndFiles(false) != kRcOk) return kRcFailed;
  const std::string text = std::string(undoKind == 2 ? "フレーズカット前" : "録音前") +
                           "の状態に戻します。\n※マーク、校正情報も音声データ同様に録音前に戻ります"
                           "。\n\nよろしいですか？";
  const platform::Answer answer = m_Reporter.Ask(text, platform::Icon::Question,
                                                 platform::Buttons::YesNo, platform::Answer::No);
  if (answer != platform::Answer::Yes) {
    m_Player.Play_Clear();
    m_Recorder.Rec_Term();
    File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
    return kRcFailed;
  }
  std::string failedFile;
  bool bookChanged = false;
  if (!m_Update.RestoreFiles(book, proof, failedFile, bookChanged)) {
    // The first step that failed ended the undo (reported); the book is opened
    // again as it is on disk now.
    m_Player.Play_Clear();
    m_Recorder.Rec_Term();
    if (!bookChanged) {
      File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
      return kRcFailed;
    }
    // The audio is the restored one: its phrases come from the files on disk.
    m_Phrase.Clear_Phrase_info();
    ClearFields();
    if (OpenBook(book, openMode, platform::kDefaultDevice, sink, true) == kRcOk) {
      uint16_t initial = 0;
      m_Phrase.Set_AllPhrase_info(book, initial);
      m_Listener->BookReplaced(book, 0, kToDataEnd);
      m_Listener->PhrasesChanged();
    }
    return kRcFailed;
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  m_Update.DropTakeFile();
  ClearFields();  // the lock stays held: the desk opens the restored book next
  m_Listener->BookReplaced(book, 0, kToDataEnd);
  return kRcOk;
}

ResultCode c_wave_audio_manage::File_Delete(platform::EventSink* notify, ProofreadCloser* proof) {
  Published published{*this};
  if (m_BookFile.empty()) return kRcFailed;
  const std::string book = m_BookFile;
  const int32_t openMode = m_OpenMode;
  platform::EventSink* sink = notify ? notify : m_NotifyWnd;
  if (CloseDevicesAndFiles(false) != kRcOk) return kRcFailed;
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  if (const ResultCode r = m_Update.DeleteFiles(book, proof); r != kRcOk) {
    ResultCode reopened = File_Open_FileDeleteUse(book, openMode, platform::kDefaultDevice, sink);
    return reopened != kRcOk ? reopened : r;
  }
  m_Phrase.Clear_Phrase_info();
  m_Update.DropTakeFile();
  ClearFields();
  m_Update.Unlock();
  return kRcOk;
}

ResultCode c_wave_audio_manage::Term() {
  Published published{*this};
  // A take that was never merged stays in the take folder.
  if (IsTakeMode(m_Mode) && m_Recorder.Get_WrittenBytes() > 0) m_Update.LeaveTake();
  if (!m_BookFile.empty()) {
    if (m_OpenMode == 1 && m_Recorder.Get_InDevice_Status() == kRcRecDeviceOpen) {
      if (m_Recorder.Get_RecWave_Status() == kRcRecording) {
        uint32_t bytes = 0, count = 0;
        int32_t passed = 0;
        m_Recorder.RecWave_Stop(bytes, passed, count);
      }
      m_Recorder.WaveFile_Close();
      m_Recorder.WaveInDevice_Close();
      m_Update.WriteMarks(m_BookFile);
    }
    if (m_Player.Get_Play_Status() == kRcPlaying) m_Player.Play_Reset();
    m_Player.WaveFile_Close();
    m_Player.WaveOutDevice_Close();
  }
  m_Phrase.Clear_Phrase_info();
  m_Player.Play_Clear();
  m_Recorder.Rec_Term();
  m_Update.DropTakeFile();
  ClearFields();
  m_Update.Unlock();
  m_Player.Buffer_Free();
  m_Player.Heap_Destroy();
  m_Recorder.Buffer_Free();
  m_Recorder.Heap_Destroy();
  return kRcOk;
}

}  // namespace audio
