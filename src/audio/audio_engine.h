#pragma once
// c_audio_engine: the one set of engine objects of a running desk: the player, the
// recorder, the correction filter, the phrase manager and the wave audio manager,
// wired to each other. The phrase manager reads the manager's run state and the
// player's open file; the manager drives the other four. Start-up (the programs and
// the tests) makes one with the services of its choice, which must outlive it.
// Engine thread only.
//
// The desk (the main view, the command-line desk, a test) hears what the engine did
// through one EngineListener (SetListener), called on the engine thread from inside
// the engine call that caused it: a command, or a device notification handed to
// Handle.

#include "audio/engine_listener.h"
#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio/wave_audio_manage.h"
#include "correction/rb_filter.h"
#include "platform/device_event.h"
#include "phrase/phrase_manage.h"

namespace audio {

// What handling one device notification gave.
struct Notification {
  // 0, or the failure (reported); notifications the state does not expect give 0.
  base::ResultCode code = base::kRcOk;
  // false: the run has ended by itself and Stop is due (the listener heard RunEnded).
  bool keepRunning = true;
  // Levels of the buffer in whole dB (-96 silence): what the device gave and, for a
  // capture buffer, what the correction filter made of it.
  int32_t rawDb = -96;
  int32_t correctedDb = -96;
  // An in-place recording went past the old end of the book file.
  bool grewPastEnd = false;
  // A phrase start was found in the recording (the table grew).
  bool phraseAdded = false;
  uint32_t position = 0;  // the current position afterwards
};

class c_audio_engine {
 public:
  c_audio_engine(base::c_reporter& reporter, platform::Shell& shell, platform::Progress& progress,
                 platform::AudioSystem& audio, platform::Registry& settings)
      : player(reporter, audio, shell),
        recorder(reporter, audio),
        filter(settings),
        // The manager is made before the phrase manager, which reads its run state;
        // it only keeps a reference to the phrase manager here.
        manager(reporter, shell, progress, player, recorder, phrase, filter),
        phrase(manager.State(), player, reporter, progress) {}

  // Who hears what the engine did (nullptr: nobody). The listener must outlive the
  // engine or be unset first.
  void SetListener(EngineListener* listener) { manager.SetListener(listener); }

  // Hands one device notification to the manager as the desk does in a normal
  // recording: a captured buffer also goes to the phrase detection. Notifications
  // the state does not expect (23, 24, 52, 61) are ignored and give 0; so does the
  // rehearsal's 59.
  Notification Handle(const platform::DeviceEvent& event, uint32_t leadInBuffers);
  // The same, with keepRunning 0 when the run has ended and Stop is due.
  base::ResultCode Handle(const platform::DeviceEvent& event, uint32_t leadInBuffers,
                          int32_t& keepRunning);

  c_play_wave_file_operation player;
  c_rec_wave_file_operation recorder;
  correction::RBFilter filter;
  c_wave_audio_manage manager;
  phrase::c_phrase_manage phrase;
};

}  // namespace audio
