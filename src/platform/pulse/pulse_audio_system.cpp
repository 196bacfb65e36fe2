/*
 * Checks formats and opens capture and playback devices, all on the one PulseAudio context that
 * the mixer shares too. Device choice is left to the server: ids other than kDefaultDevice and 0
 * are refused before the context is used.
 */
#include "platform/pulse/pulse_audio_system.h"

#include "platform/pulse/pulse_capture_device.h"
#include "platform/pulse/pulse_playback_device.h"

namespace platform {

PulseAudioSystem::PulseAudioSystem(const AudioOptions& options)
    : options_(options), context_(options.clientName), mixer_(context_) {}

PulseAudioSystem::~PulseAudioSystem() = default;

int PulseAudioSystem::query(int deviceId, const PcmFormat& format, bool capture) {
  if (deviceId != kDefaultDevice && deviceId != 0) return kAudioBadDeviceId;
  pa_sample_spec sample;
  if (!ToPulseSample(format, sample)) return kAudioBadFormat;
  // Held until the return, so it covers the defaultDevices() call.
  PulseContext::Lock lock(context_);
  std::string sink, source;
  if (!context_.defaultDevices(sink, source)) return kAudioNoDevice;
  // One direction can be missing while the other works, so only the name for the requested
  // direction decides.
  return (capture ? source : sink).empty() ? kAudioNoDevice : kAudioOk;
}

int PulseAudioSystem::queryCapture(int deviceId, const PcmFormat& format) {
  return query(deviceId, format, true);
}

int PulseAudioSystem::queryPlayback(int deviceId, const PcmFormat& format) {
  return query(deviceId, format, false);
}

int PulseAudioSystem::openCapture(int deviceId, const PcmFormat& format, EventSink* sink,
                                  std::unique_ptr<CaptureDevice>& device) {
  if (deviceId != kDefaultDevice && deviceId != 0) return kAudioBadDeviceId;
  auto d = std::make_unique<PulseCaptureDevice>(context_, format, sink, options_.log);
  // The caller's pointer is assigned only after open() succeeds; on an error code it keeps its
  // value and the new device is destroyed.
  if (int r = d->open()) return r;
  device = std::move(d);
  return kAudioOk;
}

int PulseAudioSystem::openPlayback(int deviceId, const PcmFormat& format, EventSink* sink,
                                   std::unique_ptr<PlaybackDevice>& device) {
  if (deviceId != kDefaultDevice && deviceId != 0) return kAudioBadDeviceId;
  auto d = std::make_unique<PulsePlaybackDevice>(context_, format, sink, options_.log);
  if (int r = d->open()) return r;
  device = std::move(d);
  return kAudioOk;
}

}  // namespace platform
