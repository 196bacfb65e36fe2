#include "audio/audio_engine.h"

namespace audio {

base::ResultCode c_audio_engine::Handle(const platform::DeviceEvent& e, uint32_t leadInBuffers,
                                        int32_t& keepRunning) {
  keepRunning = 1;
  base::ResultCode r;
  if (e.kind == platform::DeviceEventKind::PlaybackDone) {
    int32_t peak = 0;
    r = manager.Reception_WinProc_Play(e.device, e.header, peak, keepRunning);
    if (r == base::kRcFilter) r = base::kRcOk;
  } else {
    int32_t filtered = 0, grew = 0, raw = 0;
    r = manager.Reception_WinProc_Rec(e.device, e.header, filtered, keepRunning, grew, raw,
                                      leadInBuffers, e.lostBytes);
    if (r == base::kRcOk) {
      int32_t added = 0;
      if (phrase.Get_OnRec_PhraseNo(manager.m_CurPos, filtered, added) != base::kRcOk) return base::kRcFailed;
    }
  }
  if (r == base::kRcNoQueuedBuffer || r == base::kRcBufferNotDone || r == base::kRcUnexpectedMessage ||
      r == base::kRcSameFile) {
    keepRunning = 1;
    return base::kRcOk;
  }
  return r;
}

}  // namespace audio
