#pragma once
// PulseMixer: the Mixer over the server's default sink (mixer 0) and default source
// (mixer 1). Mixer 0: the speakers destination has the sink's mute; its wave-output
// source line has the sink's volume and mute. Mixer 1: the wave-input destination's
// microphone source line has the source's volume. Volumes 0..65535 map linearly onto
// PA_VOLUME_MUTED..PA_VOLUME_NORM on every channel. open() finds the default device
// and its channel count; every read and write is one round trip to the server.
// Engine thread only.

#include <string>

#include "platform/mixer.h"
#include "platform/pulse/pulse_context.h"

namespace platform {

class PulseMixer final : public Mixer {
 public:
  explicit PulseMixer(PulseContext& context) : context_(context) {}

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

  // The linear mapping between the 0..65535 scale and the server's volumes.
  static pa_volume_t ToServerVolume(uint32_t volume);
  static uint32_t FromServerVolume(pa_volume_t volume);

 private:
  enum ControlId : uint32_t { kSpeakersMute, kWaveOutVolume, kWaveOutMute, kMicVolume };
  enum LineId : uint32_t { kSpeakersLine, kWaveOutLine, kWaveInLine, kMicLine };
  struct DeviceState {
    bool ok = false;
    pa_cvolume volume{};
    int mute = 0;
    uint8_t channels = 0;
  };
  bool query(DeviceState& state);

  PulseContext& context_;
  int open_ = -1;
  std::string device_;  // the default sink or source name while open
};

}  // namespace platform
