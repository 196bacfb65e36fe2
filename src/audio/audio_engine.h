#pragma once
// c_audio_engine: the one set of engine objects of a running desk: the player, the
// recorder, the correction filter, the phrase manager and the wave audio manager,
// wired to each other. The phrase manager reads the manager's run state and the
// player's open file; the manager drives the other four. Start-up (the programs and
// the tests) makes one with the services of its choice, which must outlive it.
// Engine thread only.

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio/wave_audio_manage.h"
#include "correction/rb_filter.h"
#include "platform/device_event.h"
#include "phrase/phrase_manage.h"

namespace audio {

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
        phrase(manager, player, reporter, progress) {}

  // Hands one device notification to the manager as the desk does in a normal
  // recording: a captured buffer also goes to the phrase detection. keepRunning 0:
  // the run has ended and Stop is due. Notifications the state does not expect
  // (23, 24, 52, 61) are ignored and give 0; so does the rehearsal's 59.
  base::ResultCode Handle(const platform::DeviceEvent& event, uint32_t leadInBuffers,
                          int32_t& keepRunning);

  c_play_wave_file_operation player;
  c_rec_wave_file_operation recorder;
  correction::RBFilter filter;
  c_wave_audio_manage manager;
  phrase::c_phrase_manage phrase;
};

}  // namespace audio
