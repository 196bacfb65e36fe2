#pragma once
// SimMixer: the mixer of the simulated devices, remembering every value set.
//   mixer 0 (playback): destination Speakers [Mute]; its source 0 WaveOut [Volume, Mute]
//   mixer 1 (capture):  destination WaveIn; its sources Other (line in) [Volume] and
//                       Microphone [Mute, Volume]
// A test may remove the microphone line or the mixers, and make operations fail
// through SimAudioSystem::failNext. Engine thread only (takes the system's lock).

#include <cstdint>

#include "platform/mixer.h"

namespace platform {

class SimAudioSystem;

class SimMixer final : public Mixer {
 public:
  enum ControlId : uint32_t {
    kSpeakersMute,
    kWaveOutVolume,
    kWaveOutMute,
    kLineInVolume,
    kMicMute,
    kMicVolume,
    kControls
  };

  explicit SimMixer(SimAudioSystem& system) : system_(system) {}

  uint32_t deviceCount() override;
  bool mixerOf(const PlaybackDevice& device, uint32_t& id) override;
  bool mixerOf(const CaptureDevice& device, uint32_t& id) override;
  bool open(uint32_t id) override;
  void close() override;
  bool capabilities(uint32_t& destinations) override;
  bool destination(MixerLineType type, MixerLine& line) override;
  bool source(const MixerLine& destination, uint32_t index, MixerLine& line) override;
  bool controls(const MixerLine& line, MixerControl* out, uint32_t capacity,
                uint32_t& count) override;
  bool read(const MixerControl& control, uint32_t& value) override;
  bool write(const MixerControl& control, uint32_t value) override;

  // What the mixer holds now.
  uint32_t value(ControlId id) const;
  void setValue(ControlId id, uint32_t value);
  void setPresent(bool present);
  void setMicrophone(bool present);
  bool isOpen() const;

 private:
  enum LineId : uint32_t { kSpeakersLine, kWaveOutLine, kWaveInLine, kLineInLine, kMicLine };

  SimAudioSystem& system_;
  uint32_t values_[kControls] = {1, 32768, 1, 32768, 1, 32768};
  bool present_ = true;
  bool microphone_ = true;
  int open_ = -1;
};

}  // namespace platform
