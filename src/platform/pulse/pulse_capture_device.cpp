/*
 * Records from the server into buffers the engine queues. open() sets up a corked stream, start()
 * flushes and uncorks it, and from then on onRead() runs on the mainloop thread and copies each
 * fragment through store() into the head buffer, which complete() posts once full. Bytes that
 * cannot be delivered go through lose() and are reported with the next completed buffer. Engine
 * calls and callbacks share the queue and counters under the mainloop lock, so the private helpers
 * expect it to be held already.
 */
#include "platform/pulse/pulse_capture_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Steady clock, because a change of the wall clock would look like missing or surplus input to
// clock_.
int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PulseCaptureDevice::PulseCaptureDevice(PulseContext& context, const PcmFormat& format,
                                       EventSink* sink, Log log)
    : context_(context),
      format_(format),
      sink_(sink),
      log_(std::move(log)),
      clock_(format.samplesPerSec * FrameBytes(format), FrameBytes(format)) {
  queue_.reserve(64);
}

// Buffers still queued are not posted from here; reset() is what hands them back.
PulseCaptureDevice::~PulseCaptureDevice() {
  PulseContext::Lock lock(context_);
  disconnect();
}

int PulseCaptureDevice::open() {
  PulseContext::Lock lock(context_);
  pa_sample_spec sample;
  if (!ToPulseSample(format_, sample)) return kAudioBadFormat;
  if (!context_.connect()) return kAudioNoDevice;
  stream_ = pa_stream_new(context_.context(), "Moriva capture", &sample, nullptr);
  if (!stream_) return kAudioFailed;
  pa_stream_set_state_callback(stream_, &PulseCaptureDevice::StateCallback, this);
  pa_stream_set_read_callback(stream_, &PulseCaptureDevice::ReadCallback, this);
  const uint32_t frame = FrameBytes(format_);
  // Whole frames in 0.1 s: at 8000 Hz with 2-byte frames, 800 * 2 = 1600 bytes, which makes
  // maxlength 32000. The max keeps the fragment at one frame or more for very low rates.
  const uint32_t tenth = std::max<uint32_t>(frame, format_.samplesPerSec / 10 * frame);
  pa_buffer_attr attr;
  attr.maxlength = tenth * 20;  // 2 s held by the server before it drops input
  attr.fragsize = tenth;
  // These three apply to playback streams only; uint32_t(-1) leaves them to the server.
  attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
  // Starting corked means no input flows between open() and start().
  const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_record(stream_, nullptr, &attr, flags) < 0) {
    disconnect();
    return kAudioNoDevice;
  }
  if (context_.waitReady(stream_)) return kAudioOk;
  disconnect();
  return kAudioNoDevice;
}

int PulseCaptureDevice::prepare(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  return PrepareHeader(header);
}

int PulseCaptureDevice::unprepare(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  return UnprepareHeader(header);
}

// A queued header belongs to the device until complete() marks it done. Clearing starving_ ends
// the current dry stretch, so the next input without a buffer counts as a new overrun.
int PulseCaptureDevice::queue(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  if (failed_) return kAudioFailed;
  if (int r = CheckQueueable(header)) return r;
  MarkQueued(header);
  header.bytesRecorded = 0;
  if (queue_.empty()) filled_ = 0;
  queue_.push_back(&header);
  starving_ = false;
  return kAudioOk;
}

int PulseCaptureDevice::start() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  if (failed_) return kAudioFailed;
  if (running_) return kAudioOk;
  // What the server still holds from before is old: it is flushed, and whatever
  // arrives before the flush is answered is dropped.
  discarding_ = true;
  pa_operation* flush = pa_stream_flush(
      stream_,
      [](pa_stream*, int, void* self) {
        auto* d = static_cast<PulseCaptureDevice*>(self);
        // Runs on the mainloop thread once the flush is answered. Byte count and clock restart
        // together here, or the time spent waiting for the flush would be taken for lost input.
        d->discarding_ = false;
        d->received_ = 0;
        d->clock_.start(MonotonicNs());
      },
      this);
  // Without an operation no callback will come, so the flag has to be cleared here or onRead()
  // would drop all input for good.
  if (flush)
    pa_operation_unref(flush);
  else
    discarding_ = false;
  pa_operation* cork = pa_stream_cork(stream_, 0, nullptr, nullptr);
  if (!cork) return kAudioFailed;
  pa_operation_unref(cork);
  running_ = true;
  starving_ = false;
  // The lock is held throughout start(), so this baseline is set before the flush callback can run
  // and set it again.
  received_ = 0;
  clock_.start(MonotonicNs());
  return kAudioOk;
}

int PulseCaptureDevice::stop() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  stopLocked();
  reportStats("stop");
  return kAudioOk;
}

// Ends the take by posting the head buffer with what it holds: 3000 bytes in an 8820-byte buffer
// come back with bytesRecorded 3000, an untouched one with 0. The buffers behind it stay queued
// for a later start(). The running_ test keeps a second stop from giving back another buffer.
void PulseCaptureDevice::stopLocked() {
  if (!running_) return;
  running_ = false;
  if (!failed_) {
    pa_operation* cork = pa_stream_cork(stream_, 1, nullptr, nullptr);
    if (cork) pa_operation_unref(cork);
  }
  if (!queue_.empty()) complete();
}

// Unlike stop(), returns the whole queue; the buffers behind the head come back with bytesRecorded
// 0.
int PulseCaptureDevice::reset() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  stopLocked();
  handBackAll();
  reportStats("reset");
  return kAudioOk;
}

// Refuses while buffers are queued, so reset() comes first when any are left. Closing a closed
// device succeeds.
int PulseCaptureDevice::close() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioOk;
  if (!queue_.empty()) return kAudioStillPlaying;
  reportStats("close");
  disconnect();
  return kAudioOk;
}

DeviceStats PulseCaptureDevice::stats() const {
  PulseContext::Lock lock(const_cast<PulseContext&>(context_));
  return stats_;
}

void PulseCaptureDevice::ReadCallback(pa_stream*, size_t, void* self) {
  static_cast<PulseCaptureDevice*>(self)->onRead();
}

void PulseCaptureDevice::StateCallback(pa_stream*, void* self) {
  static_cast<PulseCaptureDevice*>(self)->onState();
}

void PulseCaptureDevice::onRead() {
  bool any = false;
  while (stream_ && pa_stream_readable_size(stream_) > 0) {
    const void* data = nullptr;
    size_t n = 0;
    // A null data pointer with n above 0 is a hole; n of 0 means nothing is left to read.
    if (pa_stream_peek(stream_, &data, &n) < 0 || n == 0) break;
    if (running_ && !discarding_) {
      received_ += n;
      any = true;
      if (data)
        store(static_cast<const uint8_t*>(data), n);
      else {
        lose(n, false);  // a hole: input the server does not have
        ++stats_.dropouts;
      }
    }
    // Needed after each successful peek, also for discarded input: the next peek would otherwise
    // return the same fragment.
    pa_stream_drop(stream_);
  }
  // The clock is checked once after the loop, so a burst of fragments is judged by its total and
  // not piece by piece.
  if (any) {
    if (uint32_t gap = clock_.update(MonotonicNs(), received_)) {
      lose(gap, false);
      ++stats_.dropouts;
    }
  }
}

// The signal comes first because open() may be sleeping in waitReady() for this very change of
// state.
void PulseCaptureDevice::onState() {
  context_.signal();
  if (!stream_) return;
  pa_stream_state_t s = pa_stream_get_state(stream_);
  if (!PA_STREAM_IS_GOOD(s) && !failed_) {
    // The server went away: every queued buffer comes back, so the engine sees the
    // end of the take and its next request fails.
    failed_ = true;
    running_ = false;
    handBackAll();
  }
}

// Splits a fragment over as many buffers as it takes. With 1000 bytes free in the head, a
// 5000-byte fragment completes it and puts 4000 into the next buffer, or counts them as an overrun
// when there is none.
void PulseCaptureDevice::store(const uint8_t* data, size_t n) {
  while (n > 0) {
    if (queue_.empty()) {
      lose(n, true);
      return;
    }
    WaveHeader& h = *queue_.front();
    size_t k = std::min<size_t>(n, h.bufferLength - filled_);
    std::memcpy(h.data + filled_, data, k);
    filled_ += uint32_t(k);
    data += k;
    n -= k;
    if (filled_ >= h.bufferLength) complete();
  }
}

void PulseCaptureDevice::lose(size_t n, bool overrun) {
  if (overrun && !starving_) ++stats_.overruns;  // one per stretch with no buffer queued
  if (overrun) starving_ = true;
  // Collects until the next complete() reports it, so loss with no buffer queued shows up on a
  // later one.
  pendingLost_ += uint32_t(n);
  stats_.lostBytes += n;
}

// Needs a non-empty queue. The header leaves the queue and filled_ is reset before the post, so
// the device state already describes the next head.
void PulseCaptureDevice::complete() {
  WaveHeader& h = *queue_.front();
  queue_.erase(queue_.begin());
  h.bytesRecorded = filled_;
  filled_ = 0;
  MarkDone(h);
  ++stats_.buffers;
  const uint32_t lost = pendingLost_;
  pendingLost_ = 0;
  PostDone(sink_, DeviceEventKind::CaptureData, handle(), h, lost);
}

void PulseCaptureDevice::handBackAll() {
  while (!queue_.empty()) complete();
}

void PulseCaptureDevice::disconnect() {
  if (!stream_) return;
  // Callbacks are detached first, so tearing the stream down cannot reach onState() and be taken
  // for a server failure.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  running_ = false;
}

void PulseCaptureDevice::reportStats(const char* when) {
  std::string text = StatsText(true, when, stats_, reported_);
  if (text.empty()) return;
  // Remembers the totals just logged, for StatsText to compare with next time.
  reported_ = stats_;
  if (log_) log_("PulseCaptureDevice", text);
}

}  // namespace platform
