#pragma once
// PulsePlaybackDevice: a playback stream on the server's default sink, in the
// device's format. Each written buffer is sent to the server at once; it is marked
// done and posted when the stream's clock (pa_stream_get_time: what the sink has
// played) has passed its last byte, checked every 10 ms on the mainloop thread.
// Pause corks, restart uncorks, reset flushes. A write after the stream ran dry
// counts as an underrun (logged at reset and close).
//
// Engine-thread operations take the mainloop lock; the callbacks run on the
// mainloop thread with it held.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/event_sink.h"
#include "platform/playback_device.h"
#include "platform/pulse/pulse_context.h"

namespace platform {

class PulsePlaybackDevice final : public PlaybackDevice {
 public:
  using Log = std::function<void(std::string_view, std::string_view)>;
  PulsePlaybackDevice(PulseContext& context, const PcmFormat& format, EventSink* sink, Log log);
  ~PulsePlaybackDevice() override;

  int open();

  int prepare(WaveHeader& header) override;
  int unprepare(WaveHeader& header) override;
  int write(WaveHeader& header) override;
  int pause() override;
  int restart() override;
  int reset() override;
  int close() override;
  const PcmFormat& format() const override { return format_; }
  DeviceStats stats() const override;

 private:
  struct Entry {
    WaveHeader* header;
    int64_t end;  // stream index just after its last byte
  };
  static void StateCallback(pa_stream* s, void* self);
  static void UnderflowCallback(pa_stream* s, void* self);
  static void TimerCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  void poll();
  void refreshTiming();
  void arm();
  void complete();
  void handBackAll();
  bool syncWriteIndex();
  void disconnect();
  void reportStats(const char* when);

  PulseContext& context_;
  PcmFormat format_;
  EventSink* sink_;
  Log log_;
  pa_sample_spec spec_{};
  pa_stream* stream_ = nullptr;
  pa_time_event* timer_ = nullptr;
  std::vector<Entry> queue_;
  int64_t written_ = 0;  // the stream's write index
  bool paused_ = false;
  bool ranDry_ = false;
  bool dry_ = false;  // ran dry: what it had counts as played at dryDeadline_
  int64_t dryIndex_ = 0;
  pa_usec_t dryDeadline_ = 0;
  bool failed_ = false;
  uint32_t polls_ = 0;
  DeviceStats stats_;
  DeviceStats reported_;
};

}  // namespace platform
