/*
 * Passes each device event to the manager's play or record reception and gathers the result in a
 * Notification. A captured buffer goes through the manager first, because phrase detection needs
 * the filtered level and the position that result from it.
 */
#include "audio/audio_engine.h"

namespace audio {

Notification c_audio_engine::Handle(const platform::DeviceEvent& e, uint32_t leadInBuffers) {
  Notification n;
  int32_t keepRunning = 1;
  base::ResultCode r;
  if (e.kind == platform::DeviceEventKind::PlaybackDone) {
    int32_t peak = -96;
    r = manager.Reception_WinProc_Play(e.device, e.header, peak, keepRunning);
    // A filter failure does not count as a failure of playback; keepRunning stays as the manager
    // set it.
    if (r == base::kRcFilter) r = base::kRcOk;
    n.rawDb = n.correctedDb = peak;
  } else {
    int32_t filtered = -96, grew = 0, raw = -96;
    r = manager.Reception_WinProc_Rec(e.device, e.header, filtered, keepRunning, grew, raw,
                                      leadInBuffers, e.lostBytes);
    n.rawDb = raw;
    n.correctedDb = filtered;
    n.grewPastEnd = grew != 0;
    // Only a buffer the manager accepted reaches phrase detection, so ignored or failed ones
    // cannot add a phrase.
    if (r == base::kRcOk) {
      int32_t added = 0;
      if (phrase.Get_OnRec_PhraseNo(manager.State().m_CurPos, filtered, added) != base::kRcOk) {
        n.code = base::kRcFailed;
        n.position = manager.State().m_CurPos;
        return n;
      }
      n.phraseAdded = added != 0;
      if (n.phraseAdded) manager.Listener().PhrasesChanged();
    }
  }
  n.position = manager.State().m_CurPos;
  // These codes return with code 0 and keepRunning true, whatever the manager put in the local
  // flag; levels and position are already filled in.
  if (r == base::kRcNoQueuedBuffer || r == base::kRcBufferNotDone ||
      r == base::kRcUnexpectedMessage || r == base::kRcSameFile) {
    return n;
  }
  n.code = r;
  n.keepRunning = keepRunning != 0;
  return n;
}

base::ResultCode c_audio_engine::Handle(const platform::DeviceEvent& e, uint32_t leadInBuffers,
                                        int32_t& keepRunning) {
  const Notification n = Handle(e, leadInBuffers);
  keepRunning = n.keepRunning ? 1 : 0;
  return n.code;
}

}  // namespace audio
