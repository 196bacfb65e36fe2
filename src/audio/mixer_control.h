#pragma once
// c_mixer_control: the microphone and playback volumes of the desk, on the mixers
// of the default capture and playback devices: finds the two mixers, unmutes the
// speakers, sets the wave-output volume (and unmutes it) and the microphone volume.
// Every operation opens and closes the mixer itself and returns 1 on success, 0 on
// failure, with no message and no log record (the caller decides).
//
// One instance in the main form, made with the audio system, which outlives it.
// Engine thread only.

#include <cstdint>

#include "platform/audio_system.h"

namespace audio {

inline constexpr uint32_t kNoMixer = 0xFFFF;

class c_mixer_control {
 public:
  explicit c_mixer_control(platform::AudioSystem& audio) : m_Audio(audio) {}

  // The mixer of the default playback device, opened for a moment in the recording
  // format.
  int32_t Find_OutMixer();
  // The mixer of the default capture device.
  int32_t Find_InMixer();
  // Sets every mute control of the speakers destination to 0.
  int32_t Unmute_Speakers();
  // The wave-output source of the speakers: its volume control(s) to volume, its mute
  // control(s) to 0.
  int32_t Set_PlayVolume(uint32_t volume);
  // The microphone source of the wave-input destination: its first volume control.
  int32_t Set_MicVolume(uint32_t volume);
  // What Set_PlayVolume / Set_MicVolume would change, as it is now (the first volume
  // control); 1 on success, 0 with volume unchanged otherwise.
  int32_t Get_PlayVolume(uint32_t& volume);
  int32_t Get_MicVolume(uint32_t& volume);

  uint32_t m_OutMixerId = kNoMixer;
  uint32_t m_InMixerId = kNoMixer;

 private:
  enum class Target { Speakers, PlayVolume, MicVolume };
  // readBack: only read the first volume control into it, write nothing.
  int32_t SetControls(uint32_t mixerId, Target target, uint32_t volume,
                      uint32_t* readBack = nullptr);

  platform::AudioSystem& m_Audio;
};

}  // namespace audio
