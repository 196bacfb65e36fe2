#pragma once
// AudioSystem: the audio devices of the platform: query and open the default
// capture and playback devices, and the mixer. Start-up code makes one with
// AudioSystem::create("pulse" | "sim") and hands it to the engine, which never
// names a backend. Start-up that wants the simulated devices' own controls (what the
// microphone records, a manual clock, what was played) makes a
// platform::SimAudioSystem itself with its options. Engine thread only; the devices
// it opens must not outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/capture_device.h"
#include "platform/event_sink.h"
#include "platform/mixer.h"
#include "platform/pcm_format.h"
#include "platform/playback_device.h"

namespace platform {

struct AudioOptions {
  // The client name a sound server shows.
  std::string clientName = "Moriva";
  // Device diagnostics (overruns, underruns, lost input) as (source, text); called
  // on the engine thread from inside device calls (stop, reset, close).
  std::function<void(std::string_view source, std::string_view text)> log;
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;

  // "pulse" (the PulseAudio server; PipeWire desktops serve it too) or "sim" (the
  // simulated devices in real time, recording silence, keeping nothing played);
  // nullptr for any other name.
  static std::unique_ptr<AudioSystem> create(const std::string& name,
                                             const AudioOptions& options = {});

  // Whether the device accepts the format, without opening it (0 = yes).
  virtual int queryCapture(int deviceId, const PcmFormat& format) = 0;
  virtual int queryPlayback(int deviceId, const PcmFormat& format) = 0;
  // Opens a device; sink may be null (nothing is posted then).
  virtual int openCapture(int deviceId, const PcmFormat& format, EventSink* sink,
                          std::unique_ptr<CaptureDevice>& device) = 0;
  virtual int openPlayback(int deviceId, const PcmFormat& format, EventSink* sink,
                           std::unique_ptr<PlaybackDevice>& device) = 0;

  virtual Mixer& mixer() = 0;
};

}  // namespace platform
