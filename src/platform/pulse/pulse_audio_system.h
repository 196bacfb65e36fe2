#pragma once
// PulseAudioSystem: the AudioSystem of a PulseAudio server (PipeWire's pulse
// server too): the default source and sink through one PulseContext, and the
// PulseMixer. Query asks the server for its default device and checks the format
// without opening a stream; no server (or no default device, or a format the
// server cannot take) makes it fail. Engine thread only; its devices must be
// destroyed before it.

#include <memory>

#include "platform/audio_system.h"
#include "platform/pulse/pulse_context.h"
#include "platform/pulse/pulse_mixer.h"

namespace platform {

class PulseAudioSystem final : public AudioSystem {
 public:
  explicit PulseAudioSystem(const AudioOptions& options);
  ~PulseAudioSystem() override;

  int queryCapture(int deviceId, const PcmFormat& format) override;
  int queryPlayback(int deviceId, const PcmFormat& format) override;
  int openCapture(int deviceId, const PcmFormat& format, EventSink* sink,
                  std::unique_ptr<CaptureDevice>& device) override;
  int openPlayback(int deviceId, const PcmFormat& format, EventSink* sink,
                   std::unique_ptr<PlaybackDevice>& device) override;
  Mixer& mixer() override { return mixer_; }

 private:
  int query(int deviceId, const PcmFormat& format, bool capture);

  AudioOptions options_;
  PulseContext context_;
  PulseMixer mixer_;
};

}  // namespace platform
