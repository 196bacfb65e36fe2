#pragma once
// What capture and playback devices have in common: their error values, the
// default device, their counters, and the buffer-flag rules of prepare and
// unprepare. Header only; no state.

#include <cstdint>
#include <string>

#include "platform/wave_header.h"

namespace platform {

// Error values of the device operations (0 is success).
enum AudioError : int {
  kAudioOk = 0,
  kAudioNoDevice = 1,      // no server, or no default device
  kAudioBadDeviceId = 2,   // only the default device is offered
  kAudioBadFormat = 3,     // the device does not take the format
  kAudioNotOpen = 4,       // the device has been closed
  kAudioUnprepared = 5,    // a header that is not prepared
  kAudioStillPlaying = 6,  // the header is in the device's queue (or buffers still are)
  kAudioFailed = 7,        // the server or the device refused the request
};

// The platform's default device (the only one the engine asks for).
inline constexpr int kDefaultDevice = -1;

// What a device has seen since it was opened. Written on the backend thread, read
// on the engine thread through the device's stats().
struct DeviceStats {
  uint32_t overruns = 0;   // capture: times data arrived with no buffer queued
  uint32_t dropouts = 0;   // capture: holes and clock gaps (data the server dropped)
  uint64_t lostBytes = 0;  // capture: bytes that never reached a buffer
  uint32_t underruns = 0;  // playback: times the device ran dry and was fed again
  uint32_t buffers = 0;    // buffers handed back (done)
};

// The log text of what a device saw since `before` ("" when nothing new):
// "capture reset: 2 overruns, 1 dropouts, 8820 bytes lost", "playback close: 3 underruns".
inline std::string StatsText(bool capture, const char* when, const DeviceStats& now,
                             const DeviceStats& before) {
  if (capture) {
    if (now.overruns == before.overruns && now.dropouts == before.dropouts) return {};
    return "capture " + std::string(when) + ": " + std::to_string(now.overruns - before.overruns) +
           " overruns, " + std::to_string(now.dropouts - before.dropouts) + " dropouts, " +
           std::to_string(now.lostBytes - before.lostBytes) + " bytes lost";
  }
  if (now.underruns == before.underruns) return {};
  return "playback " + std::string(when) + ": " + std::to_string(now.underruns - before.underruns) +
         " underruns";
}

// Gives the identity that notifications carry for a device.
using DeviceHandle = const void*;

// The prepare/unprepare rules shared by every backend.
inline int PrepareHeader(WaveHeader& h) {
  if (h.flags & kWhdrInQueue) return kAudioStillPlaying;
  h.flags |= kWhdrPrepared;
  return kAudioOk;
}
inline int UnprepareHeader(WaveHeader& h) {
  if (h.flags & kWhdrInQueue) return kAudioStillPlaying;
  h.flags &= ~uint32_t(kWhdrPrepared);
  return kAudioOk;
}
// A header handed to the device, and one the device hands back.
inline void MarkQueued(WaveHeader& h) { h.flags = (h.flags & ~uint32_t(kWhdrDone)) | kWhdrInQueue; }
inline void MarkDone(WaveHeader& h) { h.flags = (h.flags | kWhdrDone) & ~uint32_t(kWhdrInQueue); }
// Checks a header handed to queue(): prepared and not already queued.
inline int CheckQueueable(const WaveHeader& h) {
  if (!(h.flags & kWhdrPrepared)) return kAudioUnprepared;
  if (h.flags & kWhdrInQueue) return kAudioStillPlaying;
  return kAudioOk;
}

}  // namespace platform
