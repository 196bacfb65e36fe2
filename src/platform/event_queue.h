#pragma once
// EventQueue: the plain EventSink of the command-line tool and the tests. Devices
// post from any thread; the engine thread takes the events in order with pop() or
// wait(). The ring is allocated once (it grows only if more events are pending than
// it holds, which ten buffers per device never reach), so posting allocates nothing.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/event_sink.h"

namespace platform {

class EventQueue final : public EventSink {
 public:
  explicit EventQueue(size_t capacity = 256) : ring_(capacity ? capacity : 1) {}

  void post(const DeviceEvent& event) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ == ring_.size()) grow();
      ring_[(head_ + count_) % ring_.size()] = event;
      ++count_;
    }
    ready_.notify_one();
  }

  // Takes the oldest event; false when none is pending.
  bool pop(DeviceEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    return take(event);
  }

  // Waits up to timeout for an event; false when none came.
  bool wait(DeviceEvent& event, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [&] { return count_ > 0; })) return false;
    return take(event);
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = count_ = 0;
  }

 private:
  bool take(DeviceEvent& event) {
    if (count_ == 0) return false;
    event = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return true;
  }
  void grow() {
    std::vector<DeviceEvent> bigger(ring_.size() * 2);
    for (size_t i = 0; i < count_; ++i) bigger[i] = ring_[(head_ + i) % ring_.size()];
    ring_.swap(bigger);
    head_ = 0;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<DeviceEvent> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace platform
