// c_wave_audio_manage: the device notifications. Each one advances the phase of the
// run from counters (the phase count, the player's read position), never from the
// clock, and tells the listener the levels, the position and the run state; nothing
// here allocates.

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
  if (m_State == kStateIdle || m_State == kStateCapture || m_State == kStateStopped ||
      !PlaysBook(m_Mode))
    return kRcUnexpectedMessage;
  // As for capture: a notification of a playback device closed since is refused
  // before its header is read.
  const platform::PlaybackDevice* out = m_Player.OutDevice();
  if (!out || device != out->handle()) return kRcUnexpectedMessage;
  Published published{*this};
  if (header) {
    peakDb = PeakDb(*header, header->bufferLength);
    m_Listener->LevelsChanged(peakDb, peakDb);
  }

  // The countdown beep for the buffer about to be refilled, and in the silent lead
  // the switch to the audio from the data start once the silence is read.
  bool beep = false;
  if (m_State == kStateSilentLead) {
    const uint32_t readPos = m_Player.Get_ReadPos();
    beep = CountdownInSilence(readPos);
    if (m_Player.Get_EndPos() == readPos && readPos != kLead) {
      m_Player.Set_SilenceMode(0);
      m_Player.Set_PlayEnd(kLead);
    }
  } else if (m_State == kStateLead && m_Player.Get_EndPos() != kToDataEnd &&
             m_Player.Get_EndPos() >= m_Player.Get_ReadPos()) {
    // The buffer about to be refilled starts this far before IN (the end of the
    // lead), however many buffers are queued: after a short silent lead fewer than
    // ten are.
    beep = CountdownBeforeIn(m_Player.Get_EndPos() - m_Player.Get_ReadPos());
  }
  if (beep && m_BeepLog.size() < m_BeepLog.capacity()) m_BeepLog.push_back(m_Player.Get_ReadPos());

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
            case kModeReplaceInOut:
              budget = uint32_t(m_OutPos) - in;
              break;
            case kModeOverwriteIn:
              if (ShareBook(in) != kRcOk) return kRcFailed;
              budget = dataLength > in ? dataLength - in : 0;
              break;
            default:
              budget = 0;
              break;  // the insert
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
          EndRun(keepRunning, kRcPlayEnd);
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
            EndRun(keepRunning, kRcPlayEnd);
          } else {
            ResultCode p = m_Player.PlayWave(uint32_t(m_OutPos),
                                             uint32_t(m_OutPos) + n - kBlockBytes, 0, kNoBeep);
            if (p != kRcOk && p != kRcPlayEnd) return kRcFailed;
          }
          m_State = kStatePostRoll;
        } else {
          EndRun(keepRunning, kRcPlayEnd);
        }
        break;
      }
      case kStatePostRoll:
      case kStateLimitedPostRoll:
        m_CurPos += step;
        m_PhaseCount = 0;
        EndRun(keepRunning, kRcPlayEnd);
        break;
      default:
        break;
    }
  } else {
    ++m_PhaseCount;
  }

  if (m_Player.Get_OutDevice_Status() == kRcPlayNotOpen && m_State != kStateCapture &&
      keepRunning == 1)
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
  if ((m_State != kStateRehearsal && m_State != kStateCapture) || !CapturesInput(m_Mode))
    return kRcUnexpectedMessage;
  // A notification still queued from a capture device that has been closed since
  // (another recorder's, or this one's before a reopen) names buffers that are gone:
  // it is refused before its header is read.
  const platform::CaptureDevice* in = m_Recorder.InDevice();
  if (!in || device != in->handle()) return kRcUnexpectedMessage;
  if (!header || !platform::IsPreparedAndDone(*header)) return kRcBufferNotDone;
  Published published{*this};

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
  m_Listener->LevelsChanged(rawDb, filteredDb);

  if (m_SkipDone == 0) {
    // The first buffer after a start or a resume is never stored: it is what the
    // filter held from before.
    m_SkipDone = 1;
    return m_Recorder.Requeue(header) == kRcOk ? kRcSameFile : kRcFailed;
  }

  // The recorder writes where its recording stands (in place: into the book file at
  // the record position) and writes the lengths of the book file as it goes.
  uint32_t bytes = 0;
  const ResultCode r =
      m_Recorder.Cont_RecWave_Set(device, header, bytes, grewPastEnd, leadInBuffers);
  if (r == kRcBufferNotDone) return r;
  if (r != kRcOk && r != kRcRecEnd) {
    m_Reporter.Write_ErrorLog(kClass, module, "c_rec_wave_file_operation.Cont_RecWave_Set エラー");
    return kRcFailed;
  }
  // Input lost before this buffer follows the buffer just written (the filter holds
  // one buffer back); with writing off nothing is stored.
  if (r == kRcOk && lostBytes > 0) {
    uint32_t filled = 0;
    if (m_Recorder.Fill_Dropout(lostBytes, filled) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "c_rec_wave_file_operation.Fill_Dropout エラー");
      return kRcFailed;
    }
    bytes += filled;
  }
  if (IsRehearsalMode(m_Mode) || m_Paused == 1) return kRcOk;

  if (r == kRcRecEnd) {
    // The byte limit of a limited overwrite is used up: play the OUT phrase.
    uint32_t b = 0, count = 0;
    int32_t passed = 0;
    if (m_Recorder.RecWave_Stop(b, passed, count) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "c_rec_wave_file_operation.RecWave_Stop エラー");
      return kRcFailed;
    }
    const uint32_t from = m_Mode == kModeOverwriteInOut ? uint32_t(m_InPos) : m_StartPos;
    if (m_Phrase.Update_Phrase_info(from, uint32_t(m_OutPos), m_Mode) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "c_phrase_manage.Update_Phrase_info エラー");
      return kRcFailed;
    }
    m_Listener->PhrasesChanged();
    uint32_t n = 0;
    if (m_Phrase.Get_InPhrase_BuffCount(uint32_t(m_OutPos), n) != kRcOk) {
      m_Reporter.Write_ErrorLog(kClass, module, "c_phrase_manage.Get_InPhrase_BuffCount エラー");
      return kRcFailed;
    }
    if (n <= kBlockBytes) {
      EndRun(keepRunning, kRcRecEnd);
    } else {
      ResultCode p =
          m_Player.PlayWave(uint32_t(m_OutPos), uint32_t(m_OutPos) + n - kBlockBytes, 0, kNoBeep);
      if (p != kRcOk && p != kRcPlayEnd) {
        m_Reporter.Write_ErrorLog(kClass, module, "c_play_wave_file_operation.PlayWave エラー");
        return kRcFailed;
      }
    }
    m_PhaseCount = 0;
    m_State = kStateLimitedPostRoll;
  } else {
    ++m_PhaseCount;
  }
  m_CurPos += bytes;
  if (grewPastEnd && IsInPlaceMode(m_Mode) && m_CurPos > m_Player.Get_DataLength())
    m_Listener->DataGrew(m_CurPos);
  return kRcOk;
}

}  // namespace audio
