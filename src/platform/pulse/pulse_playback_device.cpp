/*
 * Plays queued buffers and reports each once its last byte has been heard. write() hands the data
 * to the server at once and queues the header with its end position in the stream; a timer on the
 * mainloop thread then runs poll(), which compares the stream clock with those positions and
 * completes the buffers passed. Engine calls and callbacks share this state under the mainloop
 * lock. A lost server or reset() returns what is still queued.
 */
#include "platform/pulse/pulse_playback_device.h"

#include <algorithm>
#include <string>

namespace platform {
namespace {

// Period of poll(), so a done-notification can come about this much after the sound has ended.
constexpr pa_usec_t kPollInterval = 10 * PA_USEC_PER_MSEC;

}  // namespace

PulsePlaybackDevice::PulsePlaybackDevice(PulseContext& context, const PcmFormat& format,
                                         EventSink* sink, Log log)
    : context_(context), format_(format), sink_(sink), log_(std::move(log)) {
  queue_.reserve(64);
}

PulsePlaybackDevice::~PulsePlaybackDevice() {
  PulseContext::Lock lock(context_);
  disconnect();
}

int PulsePlaybackDevice::open() {
  PulseContext::Lock lock(context_);
  if (!ToPulseSample(format_, spec_)) return kAudioBadFormat;
  if (!context_.connect()) return kAudioNoDevice;
  stream_ = pa_stream_new(context_.context(), "Moriva playback", &spec_, nullptr);
  if (!stream_) return kAudioFailed;
  pa_stream_set_state_callback(stream_, &PulsePlaybackDevice::StateCallback, this);
  pa_stream_set_underflow_callback(stream_, &PulsePlaybackDevice::UnderflowCallback, this);
  const uint32_t frame = uint32_t(pa_frame_size(&spec_));
  const uint32_t second = uint32_t(pa_bytes_per_second(&spec_));
  pa_buffer_attr attr;
  // Room for far more than the engine's ten buffers, a sink latency of about one
  // buffer, and playing that starts with the first frame written (after running dry,
  // with the next one).
  attr.maxlength = second * 4;
  // Rounded down to whole frames: at 11025 Hz with 2-byte frames, a tenth of 22050 is 2205, which
  // becomes 2204. The max keeps at least one frame.
  attr.tlength = std::max(frame, second / 10 / frame * frame);  // a low sink latency
  attr.prebuf = frame;
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(-1);
  // Interpolated timing lets pa_stream_get_time() advance between the server's updates, which
  // poll() relies on.
  const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                       PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    disconnect();
    return kAudioNoDevice;
  }
  if (!context_.waitReady(stream_)) {
    disconnect();
    return kAudioNoDevice;
  }
  // Created disabled; arm() starts it when there is something to wait for.
  timer_ = pa_context_rttime_new(context_.context(), PA_USEC_INVALID,
                                 &PulsePlaybackDevice::TimerCallback, this);
  // written_ has to begin at the server's own write index, or the end positions would not match
  // the stream clock.
  if (!timer_ || !syncWriteIndex()) {
    disconnect();
    return kAudioFailed;
  }
  return kAudioOk;
}

int PulsePlaybackDevice::prepare(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  return PrepareHeader(header);
}

int PulsePlaybackDevice::unprepare(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  return UnprepareHeader(header);
}

int PulsePlaybackDevice::write(WaveHeader& header) {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  if (failed_) return kAudioFailed;
  if (int r = CheckQueueable(header)) return r;
  // The server gets the data before the header is marked, so a failed write leaves the header
  // unqueued. An empty buffer skips the write and shares the end position of the one before it.
  if (header.bufferLength > 0 &&
      pa_stream_write(stream_, header.data, header.bufferLength, nullptr, 0, PA_SEEK_RELATIVE) < 0)
    return kAudioFailed;
  MarkQueued(header);
  written_ += header.bufferLength;
  // Two 8820-byte buffers written from position 0 end at 8820 and 17640; a clock at 9000 completes
  // only the first.
  queue_.push_back({&header, written_});
  // Counted when data follows a dry spell, so simply reaching the end of the sound is not an
  // underrun.
  if (ranDry_) ++stats_.underruns;
  ranDry_ = false;
  arm();
  return kAudioOk;
}

int PulsePlaybackDevice::pause() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  if (failed_) return kAudioFailed;
  // Waits for the server's answer, so paused_ changes only after the cork has taken effect. The
  // timer stops at its next tick, when arm() finds paused_ set.
  if (!paused_ && !context_.wait(pa_stream_cork(stream_, 1, nullptr, nullptr))) return kAudioFailed;
  paused_ = true;
  return kAudioOk;
}

int PulsePlaybackDevice::restart() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  if (failed_) return kAudioFailed;
  if (paused_ && !context_.wait(pa_stream_cork(stream_, 0, nullptr, nullptr))) return kAudioFailed;
  paused_ = false;
  // The timer was left disabled during the pause, so buffers still queued need it started again.
  arm();
  return kAudioOk;
}

int PulsePlaybackDevice::reset() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioNotOpen;
  bool ok = true;
  if (!failed_) {
    ok = context_.wait(pa_stream_flush(stream_, nullptr, nullptr));
    if (ok && paused_) ok = context_.wait(pa_stream_cork(stream_, 0, nullptr, nullptr));
    // The flush discards unplayed data and can move the write index, so the base for later end
    // positions is read afresh.
    if (ok) ok = syncWriteIndex();
  }
  paused_ = false;
  ranDry_ = dry_ = false;
  handBackAll();
  reportStats("reset");
  // A dead stream still resets successfully, since its buffers have been returned; later writes
  // fail.
  return ok || failed_ ? kAudioOk : kAudioFailed;
}

int PulsePlaybackDevice::close() {
  PulseContext::Lock lock(context_);
  if (!stream_) return kAudioOk;
  if (!queue_.empty()) return kAudioStillPlaying;
  reportStats("close");
  disconnect();
  return kAudioOk;
}

DeviceStats PulsePlaybackDevice::stats() const {
  PulseContext::Lock lock(const_cast<PulseContext&>(context_));
  return stats_;
}

void PulsePlaybackDevice::StateCallback(pa_stream*, void* self) {
  auto* d = static_cast<PulsePlaybackDevice*>(self);
  d->context_.signal();
  // failed_ is set before the buffers go back, so the arm() in handBackAll() disables the timer.
  if (d->stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(d->stream_)) && !d->failed_) {
    d->failed_ = true;
    d->handBackAll();
  }
}

void PulsePlaybackDevice::UnderflowCallback(pa_stream*, void* self) {
  auto* d = static_cast<PulsePlaybackDevice*>(self);
  d->ranDry_ = true;
  // Everything written so far has gone to the sink; the stream's clock stops short of
  // its end by the sink's latency, so that much later it counts as played.
  const pa_timing_info* ti = d->stream_ ? pa_stream_get_timing_info(d->stream_) : nullptr;
  // dry_ and ranDry_ end differently: poll() clears dry_ at the deadline, the next write() clears
  // ranDry_. dryIndex_ keeps the end of the data written so far, so buffers written afterwards are
  // not completed by this deadline. A sink latency of 50 ms puts it 60 ms ahead.
  d->dry_ = true;
  d->dryIndex_ = d->written_;
  d->dryDeadline_ = pa_rtclock_now() + (ti ? ti->sink_usec : 0) + kPollInterval;
  d->refreshTiming();
}

void PulsePlaybackDevice::refreshTiming() {
  // The interpolated clock runs on after the stream ran dry until new timing data
  // arrives; asking for it often keeps done-notifications from running ahead.
  if (stream_ && !failed_) {
    // Not waited for, because this also runs on the mainloop thread, which has to deliver the
    // answer.
    if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr))
      pa_operation_unref(op);
  }
}

void PulsePlaybackDevice::TimerCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                        void* self) {
  auto* d = static_cast<PulsePlaybackDevice*>(self);
  d->poll();
  // The timer fires once per setting, so each tick sets the next; arm() lets it lapse when the
  // queue is empty.
  d->arm();
}

void PulsePlaybackDevice::poll() {
  if (!stream_ || failed_ || paused_ || queue_.empty()) return;
  // Every tenth poll, so roughly each 100 ms.
  if (++polls_ % 10 == 0) refreshTiming();
  pa_usec_t usec = 0;
  // Stays -1 while the stream has no timing data yet, which completes nothing, not even an empty
  // buffer ending at 0.
  int64_t played = -1;
  if (pa_stream_get_time(stream_, &usec) == 0) played = int64_t(pa_usec_to_bytes(usec, &spec_));
  if (dry_ && pa_rtclock_now() >= dryDeadline_) {
    // Past the deadline the data counts as played even if the clock stops short of it; the max
    // never moves the position back.
    played = std::max(played, dryIndex_);
    dry_ = false;
  }
  while (!queue_.empty() && queue_.front().end <= played) complete();
}

void PulsePlaybackDevice::arm() {
  if (!timer_) return;
  const bool wanted = !queue_.empty() && !paused_ && !failed_;
  pa_context_rttime_restart(context_.context(), timer_,
                            wanted ? pa_rtclock_now() + kPollInterval : PA_USEC_INVALID);
}

// Needs a non-empty queue. The entry is removed before the post, so the queue no longer refers to
// a header the engine may reuse.
void PulsePlaybackDevice::complete() {
  WaveHeader& h = *queue_.front().header;
  queue_.erase(queue_.begin());
  MarkDone(h);
  ++stats_.buffers;
  PostDone(sink_, DeviceEventKind::PlaybackDone, handle(), h);
}

void PulsePlaybackDevice::handBackAll() {
  while (!queue_.empty()) complete();
  arm();
}

// Blocks in wait(), so it is for engine-thread calls only. A corrupt write index is refused
// because every end position builds on it.
bool PulsePlaybackDevice::syncWriteIndex() {
  if (!context_.wait(pa_stream_update_timing_info(stream_, nullptr, nullptr))) return false;
  const pa_timing_info* ti = pa_stream_get_timing_info(stream_);
  if (!ti || ti->write_index_corrupt) return false;
  written_ = ti->write_index;
  return true;
}

void PulsePlaybackDevice::disconnect() {
  // The timer goes first, and even without a stream, because its callback holds a pointer to this
  // device.
  if (timer_) {
    pa_threaded_mainloop_get_api(context_.loop())->time_free(timer_);
    timer_ = nullptr;
  }
  if (!stream_) return;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulsePlaybackDevice::reportStats(const char* when) {
  std::string text = StatsText(false, when, stats_, reported_);
  if (text.empty()) return;
  reported_ = stats_;
  if (log_) log_("PulsePlaybackDevice", text);
}

}  // namespace platform
