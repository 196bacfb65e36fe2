#pragma once
// SimPlaybackDevice: a simulated playback device of a SimAudioSystem. Written
// buffers play one after another at the format's pace (bufferLength / blockAlign
// frames at samplesPerSec); each is recorded in the system's played log and posted
// as PlaybackDone when the clock reaches its end.
//
// Engine-thread operations take the system's lock; the clock calls nextEventTime()
// and fire() with it held.

#include <cstddef>
#include <vector>

#include "platform/event_sink.h"
#include "platform/playback_device.h"
#include "platform/sim/sim_device.h"

namespace platform {

class SimAudioSystem;

class SimPlaybackDevice final : public PlaybackDevice, public SimDevice {
 public:
  SimPlaybackDevice(SimAudioSystem& system, const PcmFormat& format, EventSink* sink);
  ~SimPlaybackDevice() override;

  int prepare(WaveHeader& header) override;
  int unprepare(WaveHeader& header) override;
  int write(WaveHeader& header) override;
  int pause() override;
  int restart() override;
  int reset() override;
  int close() override;
  const PcmFormat& format() const override { return format_; }
  DeviceStats stats() const override;

  bool paused() const;
  size_t queued() const;

  int64_t nextEventTime() const override;
  void fire(int64_t t) override;
  int order() const override { return 0; }

 private:
  int64_t duration(const WaveHeader& h) const;
  void post(WaveHeader& h);
  void reportStats(const char* when);

  SimAudioSystem& system_;
  PcmFormat format_;
  EventSink* sink_;
  std::vector<WaveHeader*> queue_;
  bool paused_ = false;
  bool closed_ = false;
  bool ranDry_ = false;    // the queue ran empty while playing
  int64_t headStart_ = 0;  // when the head buffer began (adjusted over pauses)
  int64_t pausedAt_ = 0;
  int64_t dryAt_ = 0;
  DeviceStats stats_;
  DeviceStats reported_;
};

}  // namespace platform
