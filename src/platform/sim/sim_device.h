#pragma once
// SimDevice: what the simulated clock asks of a simulated device: when its next
// notification is due, and to post it. Called with the SimAudioSystem's lock held,
// on the thread that advances the clock.

#include <cstdint>

namespace platform {

class SimDevice {
 public:
  virtual ~SimDevice() = default;
  // Clock time (ns) of the next notification; INT64_MAX when none is due.
  virtual int64_t nextEventTime() const = 0;
  // Completes the buffer due at time t and posts its notification.
  virtual void fire(int64_t t) = 0;
  // Playback devices go first when two notifications fall on the same instant.
  virtual int order() const = 0;
};

// Clock time of frame `frames` after `start` at `rate` frames per second (rounded up
// to the nanosecond), and the frames passed from `start` to t (rounded down).
inline int64_t FrameTime(int64_t start, uint64_t frames, uint32_t rate) {
  return start + int64_t((frames * 1000000000ull + rate - 1) / rate);
}
inline uint64_t FramesAt(int64_t start, int64_t t, uint32_t rate) {
  return t <= start ? 0 : uint64_t(t - start) * rate / 1000000000ull;
}

}  // namespace platform
