#pragma once
// EventSink: where a device posts its notifications. post() is called on a device
// backend's thread (or, for the simulated devices with the manual clock, on the
// thread that advances the clock) and must be thread-safe; it never calls engine
// code. The engine handles the events later, on its own thread, in posting order.

#include "platform/device_event.h"

namespace platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Thread-safe; must not block for long and must not allocate per event.
  virtual void post(const DeviceEvent& event) = 0;
};

// Posts the notification of a buffer handed back (nothing without a sink).
inline void PostDone(EventSink* sink, DeviceEventKind kind, DeviceHandle device, WaveHeader& header,
                     uint32_t lostBytes = 0) {
  if (sink) sink->post(DeviceEvent{kind, device, &header, lostBytes});
}

}  // namespace platform
