#pragma once
// PulseCaptureDevice: a record stream on the server's default source, in the
// device's format, with fragments of one buffer (0.1 s). Arriving data fills the
// queued buffers in order on the mainloop thread; a full buffer is marked done and
// posted. Input that finds no buffer queued, the holes pa_stream_peek reports, and
// the gaps ClockDropoutDetector finds count as lost input: reported in the next
// notification's lostBytes, in stats(), and in the log at stop, reset and close.
//
// Engine-thread operations take the mainloop lock; the stream callbacks run on the
// mainloop thread with it held. Corked while stopped.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/capture_device.h"
#include "platform/event_sink.h"
#include "platform/pcm_format.h"
#include "platform/pulse/clock_dropout_detector.h"
#include "platform/pulse/pulse_context.h"

namespace platform {

class PulseCaptureDevice final : public CaptureDevice {
 public:
  using Log = std::function<void(std::string_view, std::string_view)>;
  PulseCaptureDevice(PulseContext& context, const PcmFormat& format, EventSink* sink, Log log);
  ~PulseCaptureDevice() override;

  // Creates the stream and waits until the server has set it up.
  int open();

  int prepare(WaveHeader& header) override;
  int unprepare(WaveHeader& header) override;
  int queue(WaveHeader& header) override;
  int start() override;
  int stop() override;
  int reset() override;
  int close() override;
  DeviceStats stats() const override;

 private:
  static void ReadCallback(pa_stream* s, size_t bytes, void* self);
  static void StateCallback(pa_stream* s, void* self);
  void onRead();
  void onState();
  void store(const uint8_t* data, size_t n);
  void lose(size_t n, bool overrun);
  void complete();
  void stopLocked();
  void handBackAll();
  void disconnect();
  void reportStats(const char* when);

  PulseContext& context_;
  PcmFormat format_;
  EventSink* sink_;
  Log log_;
  pa_stream* stream_ = nullptr;
  std::vector<WaveHeader*> queue_;
  uint32_t filled_ = 0;  // bytes in the head buffer
  bool running_ = false;
  bool discarding_ = false;  // until the flush at start has been answered
  bool starving_ = false;    // input is arriving with no buffer queued
  bool failed_ = false;      // the stream died
  uint64_t received_ = 0;    // bytes from the server since start (holes included)
  uint32_t pendingLost_ = 0;
  ClockDropoutDetector clock_;
  DeviceStats stats_;
  DeviceStats reported_;
};

}  // namespace platform
