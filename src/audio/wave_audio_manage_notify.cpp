// c_wave_audio_manage: the device notifications. Each one advances the phase of the
// run from counters (the phase count, the player's read position), never from the
// clock; nothing here allocates.

#include "audio/wave_audio_manage.h"

#include <algorithm>
#include <cstdio>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "base/reporter.h"
#include "base/wave_format.h"
#include "correction/rb_filter.h"
#include "phrase/phrase_manage.h"

namespace audio {

using namespace base;

namespace {
constexpr const char* kClass = "c_wave_audio_manage";
constexpr uint32_t kLead = 220500;
constexpr uint32_t kNoBudget = 0xFFFFFFFF;
// The countdown: the beep buffers start 3, 2 and 1 s before IN. In the silent lead the
// read position counts the lead from its start (IN is at 5 s); in the audio lead the
// end of the range is IN.
bool CountdownBeforeIn(uint32_t toIn) { return toIn == 132300 || toIn == 88200 || toIn == 44100; }
bool CountdownInSilence(uint32_t readPos) {
  return readPos == 88200 || readPos == 132300 || readPos == 176400;
}
}  // namespace

ResultCode c_wave_audio_manage::Reception_WinProc_Play(platform::DeviceHandle device,
                                                       platform::WaveHeader* header,
                                                       int32_t& peakDb, int32_t& keepRunning) {
  peakDb = -96;
  keepRunning = 1;
  const bool playMode = m_Mode == kModePlay || (m_Mode >= kModeRehearseInOut && m_Mode <= kModeOverwriteToOut) ||
                        m_Mode == kModeInsert;
  if (m_State == kStateIdle || m_State == kStateCapture || m_State == kStateStopped || !playMode)
    return kRcUnexpectedMessage;
  if (header) peakDb = PeakDb(*header, header->bufferLength);

  // The countdown beep for the buffer about to be refilled, and in the silent lead
  // the switch to the audio from the data start once the silence is read.
  bool beep = false;
  if (m_State == kStateSilentLead) {
    beep = CountdownInSilence(m_Player.m_ReadPos);
    if (m_Player.m_EndPos == m_Player.m_ReadPos && m_Player.m_ReadPos != kLead) {
      m_Player.Set_SilenceMode(0);
      m_Player.Set_PlayEnd(kLead);
    }
  } else if (m_State == kStateLead && m_Player.m_EndPos != kToDataEnd &&
             m_Player.m_EndPos >= m_Player.m_ReadPos) {
    // The buffer about to be refilled starts this far before IN (the end of the
    // lead), however many buffers are queued: after a short silent lead fewer than
    // ten are.
    beep = CountdownBeforeIn(m_Player.m_EndPos - m_Player.m_ReadPos);
  }
  if (beep && m_BeepLog.size() < m_BeepLog.capacity()) m_BeepLog.push_back(m_Player.m_ReadPos);

  uint32_t step = 0;
  const ResultCode r = m_Player.Cont_PlayWave(device, header, beep, step);
  if (r != kRcOk && r != kRcPlayEnd) return r;

  if (r == kRcPlayEnd && m_Player.Get_Play_Status() == kRcPlayEnd) {
    // The phase is over.
    switch (m_State) {
      case kStateSilentLead:
      case kStateLead: {
        m_PhaseCount = 0;
        if (m_InPos != 0) m_CurPos += step;
        const uint32_t in = uint32_t(m_InPos);
        if (m_Mode == kModeRehearseInOut || m_Mode == kModeRehearseIn) {
          if (StartCapture(kNoBudget, 0, 0) != kRcOk) return kRcFailed;
          if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
          const uint32_t end = m_Mode == kModeRehearseInOut ? uint32_t(m_OutPos) : kToDataEnd;
          ResultCode p = m_Player.PlayWave(in, end, 1, kNoBeep);
          if (p != kRcOk && p != kRcPlayEnd) return kRcFailed;
          m_State = kStateRehearsal;
        } else {
          if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
          uint32_t budget = 0;
          int32_t limit = 0;
          const uint32_t dataLength = m_Player.Get_DataLength();
          switch (m_Mode) {
            case kModeOverwriteInOut:
              if (ShareBook(in) != kRcOk) return kRcFailed;
              budget = uint32_t(m_OutPos) - in, limit = 1;
              break;
            case kModeReplaceInOut: budget = uint32_t(m_OutPos) - in; break;
            case kModeOverwriteIn:
              if (ShareBook(in) != kRcOk) return kRcFailed;
              budget = dataLength > in ? dataLength - in : 0;
              break;
            default: budget = 0; break;  // the insert
          }
          if (StartCapture(budget, limit, 1) != kRcOk) return kRcFailed;
          m_State = kStateCapture;
        }
        break;
      }
      case kStatePlayback:
        m_CurPos += step;
        m_PhaseCount = 0;
        if (m_Mode == kModePlayToOut) {
          if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
          uint32_t n = 0;
          if (m_Phrase.Get_InPhrase_BuffCount(uint32_t(m_OutPos), n) != kRcOk) return kRcFailed;
          ResultCode p = m_Player.PlayWave(uint32_t(m_OutPos), uint32_t(m_OutPos) + n, 0, kNoBeep);
          if (p != kRcOk && p != kRcPlayEnd) return kRcFailed;
          m_State = kStatePostRoll;
        } else {
          keepRunning = 0;
        }
        break;
      case kStateRehearsal: {
        m_CurPos += step;
        m_PhaseCount = 0;
        uint32_t bytes = 0, count = 0;
        int32_t passed = 0;
        ResultCode s = m_Recorder.RecWave_Stop(bytes, passed, count);
        if (s != kRcOk && s != kRcRecEnd) return kRcFailed;
        if (m_Player.Play_Reset() != kRcOk) return kRcFailed;
        if (m_Mode == kModeRehearseInOut) {
          uint32_t n = 0;
          if (m_Phrase.Get_InPhrase_BuffCount(uint32_t(m_OutPos), n) != kRcOk) return kRcFailed;
          // The capture is stopped either way: a one-buffer OUT phrase has nothing
          // to play and the run ends in the post-roll at once.
          if (n <= kBlockBytes) {
            keepRunning = 0;
          } else {
            ResultCode p = m_Player.PlayWave(uint32_t(m_OutPos), uint32_t(m_OutPos) + n - kBlockBytes, 0, kNoBeep);
            if (p != kRcOk && p != kRcPlayEnd) return kRcFailed;
          }
          m_State = kStatePostRoll;
        } else {
          keepRunning = 0;
        }
        break;
      }
      case kStatePostRoll:
      case kStateLimitedPostRoll:
        m_CurPos += step;
        m_PhaseCount = 0;
        keepRunning = 0;
        break;
      default: break;
    }
  } else {
    ++m_PhaseCount;
  }

  if (m_Player.Get_OutDevice_Status() == kRcPlayNotOpen && m_State != kStateCapture && keepRunning == 1)
    return m_Reporter.Box(kRcPlayNotOpen);
  if (m_State == kStateSilentLead && m_InPos != 0 &&
      int64_t(kLead) - m_InPos == int64_t(m_PhaseCount) * kBlockBytes) {
    m_PhaseCount = 0;
    m_State = kStateLead;
  }
  if (m_State != kStateSilentLead && m_PhaseCount != 0) m_CurPos += step;
  return m_State == kStateRehearsal ? kRcFilter : kRcOk;
}

ResultCode c_wave_audio_manage::Reception_WinProc_Rec(platform::DeviceHandle device,
                                                      platform::WaveHeader* header,
                                                      int32_t& filteredDb, int32_t& keepRunning,
                                                      int32_t& grewPastEnd, int32_t& rawDb,
                                                      uint32_t leadInBuffers, uint32_t lostBytes) {
  const char* module = "Reception_WinProc_Rec";
  filteredDb = -96;
  keepRunning = 1;
  grewPastEnd = 0;
  rawDb = -96;
  const bool recMode = (m_Mode >= kModeOverwrite && m_Mode <= kModeRehearseIn) ||
                       (m_Mode >= kModeOverwriteInOut && m_Mode <= kModeInsert);
  if ((m_State != kStateRehearsal && m_State != kStateCapture) || !recMode) return kRcUnexpectedMessage;
  if (!header || !platform::IsPreparedAndDone(*header)) return kRcBufferNotDone;

  rawDb = m_LastPeakDb;
  m_LastPeakDb = PeakDb(*header, kBlockBytes);

  // The filter corrects the samples the device delivered, in place; it gives back
  // the buffer before (one buffer of delay). The capture length is restored for
  // the next fill.
  const uint32_t capacity = header->bufferLength;
  header->bufferLength = std::min(header->bytesRecorded, capacity) & ~1u;
  int peak = -96;
  const int filtered = m_Filter.Process(header, header, peak);
  header->bufferLength = capacity;
  if (filtered != 0) {
    Fail(module, "フィルタ処理エラー", kRcFilter);
    return kRcFilterReported;
  }
  filteredDb = peak;

  if (m_SkipDone == 0) {
    // The first buffer after a start or a resume is never stored: it is what the
    // filter held from before.
    m_SkipDone = 1;
    return m_Recorder.Requeue(header) == kRcOk ? kRcSameFile : kRcFailed;
  }

  const bool writing = m_State == kStateCapture && m_Paused == 0 && m_Recorder.m_WriteEnable == 1;
  if (writing && Sharing() &&
      m_Recorder.m_hMmio->seek(m_RecordFilePos, SEEK_SET) != int64_t(m_RecordFilePos))
    return Fail(module, "gc_rec_wave_file_operation.Cont_RecWave_Set エラー", kRcFailed);

  uint32_t bytes = 0;
  const ResultCode r = m_Recorder.Cont_RecWave_Set(device, header, bytes, grewPastEnd, leadInBuffers);
  if (r == kRcBufferNotDone) return r;
  if (r != kRcOk && r != kRcRecEnd) {
    m_Reporter.Write_ErrorLog(kClass, module, "gc_rec_wave_file_operation.Cont_RecWave_Set エラー");
    return kRcFailed;
  }
  if (writing && Sharing() && bytes > 0) {
    m_RecordFilePos += bytes;
    m_UnflushedBytes += bytes;
  }
  // Input lost before this buffer follows the buffer just written (the filter holds
  // one buffer back).
  if (writing && r == kRcOk && lostBytes > 0) {
    if (Sharing() && m_Recorder.m_hMmio->seek(m_RecordFilePos, SEEK_SET) != int64_t(m_RecordFilePos))
      return Fail(module, "gc_rec_wave_file_operation.Fill_Dropout エラー", kRcFailed);
    uint32_t filled = 0;
    const ResultCode f = m_Recorder.Fill_Dropout(lostBytes, filled);
    if (Sharing()) {
      m_RecordFilePos += filled;
      m_UnflushedBytes += filled;
    }
    if (f != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_rec_wave_file_operation.Fill_Dropout エラー");
      return kRcFailed;
    }
    bytes += filled;
  }
  if (writing && Sharing() && m_UnflushedBytes >= kBytesPerSecond / 2) CheckpointInPlace();
  if (m_Mode == kModeRehearseInOut || m_Mode == kModeRehearseIn || m_Paused == 1) return kRcOk;

  if (r == kRcRecEnd) {
    // The byte limit of a limited overwrite is used up: play the OUT phrase.
    uint32_t b = 0, count = 0;
    int32_t passed = 0;
    if (m_Recorder.RecWave_Stop(b, passed, count) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_rec_wave_file_operation.RecWave_Stop エラー");
      return kRcFailed;
    }
    const uint32_t from = m_Mode == kModeOverwriteInOut ? uint32_t(m_InPos) : m_StartPos;
    if (m_Phrase.Update_Phrase_info(from, uint32_t(m_OutPos), m_Mode) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_phrase_manage.Update_Phrase_info エラー");
      return kRcFailed;
    }
    uint32_t n = 0;
    if (m_Phrase.Get_InPhrase_BuffCount(uint32_t(m_OutPos), n) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "gc_phrase_manage.Get_InPhrase_BuffCount エラー");
      return kRcFailed;
    }
    if (n <= kBlockBytes) {
      keepRunning = 0;
    } else {
      ResultCode p = m_Player.PlayWave(uint32_t(m_OutPos), uint32_t(m_OutPos) + n - kBlockBytes, 0, kNoBeep);
      if (p != kRcOk && p != kRcPlayEnd) {
        m_Reporter.Write_ErrorLog(kClass, module, "gc_play_wave_file_operation.PlayWave エラー");
        return kRcFailed;
      }
    }
    m_PhaseCount = 0;
    m_State = kStateLimitedPostRoll;
  } else {
    ++m_PhaseCount;
  }
  m_CurPos += bytes;
  return kRcOk;
}

void c_wave_audio_manage::CheckpointInPlace() {
  // The book file keeps the recording layout (header of 44 bytes, data last), so its
  // lengths follow from its size; written, then made durable, twice a second.
  platform::RiffFile* f = m_Recorder.m_hMmio;
  m_UnflushedBytes = 0;
  const int64_t size = f ? f->size() : -1;
  if (size < int64_t(kHeaderBytes)) return;
  const uint32_t dataLength = uint32_t(size - m_Recorder.m_DataOffset) & ~1u;
  const uint32_t riffLength = m_Recorder.m_DataOffset - 8 + dataLength;
  auto le32 = [](uint32_t v, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
  };
  uint8_t bytes[4];
  le32(riffLength, bytes);
  bool ok = f->seek(4, SEEK_SET) == 4 && f->write(bytes, 4) == 4;
  le32(dataLength, bytes);
  const int64_t at = int64_t(m_Recorder.m_DataOffset) - 4;
  ok = ok && f->seek(at, SEEK_SET) == at && f->write(bytes, 4) == 4;
  ok = f->seek(m_RecordFilePos, SEEK_SET) == int64_t(m_RecordFilePos) && ok;
  if (ok) f->sync();
}

}  // namespace audio
