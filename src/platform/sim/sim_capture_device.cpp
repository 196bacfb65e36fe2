/*
 * Fills queued buffers from the system's input at the pace of the clock. queue adds at the back;
 * the clock's fire, or a stop, completes the head buffer and posts it. frames_ is the place in
 * time since start, from which due times are computed, and it also moves on when input passes with
 * no buffer queued. Such losses are added up and go out with the next post. Private helpers,
 * nextEventTime and fire run with the system's lock already held.
 */
#include "platform/sim/sim_capture_device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sim/sim_audio_system.h"

namespace platform {

SimCaptureDevice::SimCaptureDevice(SimAudioSystem& system, const PcmFormat& format, EventSink* sink)
    : system_(system), format_(format), sink_(sink) {
  queue_.reserve(64);
}

SimCaptureDevice::~SimCaptureDevice() {
  // Waits out a fire that the clock thread may be in; once detached, the device is no longer
  // called by the clock.
  std::lock_guard<std::mutex> lock(system_.mutex_);
  system_.detach(this);
}

int SimCaptureDevice::prepare(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CapturePrepare)) return kAudioFailed;
  return PrepareHeader(header);
}

int SimCaptureDevice::unprepare(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CaptureUnprepare)) return kAudioFailed;
  return UnprepareHeader(header);
}

int SimCaptureDevice::queue(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CaptureQueue)) return kAudioFailed;
  if (int r = CheckQueueable(header)) return r;
  // Must come before the push. It moves frames_ up to the present, so the new buffer starts
  // filling now; otherwise it would be due too early and hold input from before it was queued.
  if (running_ && queue_.empty()) loseIdleInput(system_.nowLocked());
  MarkQueued(header);
  header.bytesRecorded = 0;
  queue_.push_back(&header);
  system_.changed();
  return kAudioOk;
}

int SimCaptureDevice::start() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CaptureStart)) return kAudioFailed;
  // Starting a running device changes nothing; a new start counts time and frames from zero again.
  if (!running_) {
    running_ = true;
    startTime_ = system_.nowLocked();
    frames_ = 0;
    system_.changed();
  }
  return kAudioOk;
}

int SimCaptureDevice::stop() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CaptureStop)) return kAudioFailed;
  stopLocked();
  reportStats("stop");
  return kAudioOk;
}

// Hands back the head buffer with what it has so far and leaves the others queued. At 22050 Hz,
// stopping 40 ms into the first 4410-byte buffer gives 882 frames, or 1764 bytes. The limit to the
// buffer's size matters when it is already full but the clock thread has not posted it yet.
void SimCaptureDevice::stopLocked() {
  if (!running_) return;
  const int64_t t = system_.nowLocked();
  if (queue_.empty()) {
    loseIdleInput(t);
  } else {
    uint64_t passed = FramesAt(startTime_, t, format_.samplesPerSec) - frames_;
    complete(uint32_t(std::min<uint64_t>(passed, framesOf(*queue_.front()))));
  }
  running_ = false;
  system_.changed();
}

int SimCaptureDevice::reset() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::CaptureReset)) return kAudioFailed;
  stopLocked();
  // These buffers got no input; queue() set their bytesRecorded to 0. They go back in queue order,
  // after the one that stopLocked may have completed.
  for (WaveHeader* h : queue_) {
    MarkDone(*h);
    post(*h);
  }
  queue_.clear();
  system_.changed();
  reportStats("reset");
  return kAudioOk;
}

int SimCaptureDevice::close() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioOk;
  if (system_.fault(SimFault::CaptureClose)) return kAudioFailed;
  // Buffers must be handed back first, by reset() for example. Closing a closed device succeeds.
  if (!queue_.empty()) return kAudioStillPlaying;
  reportStats("close");
  closed_ = true;
  running_ = false;
  system_.detach(this);
  return kAudioOk;
}

DeviceStats SimCaptureDevice::stats() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return stats_;
}

void SimCaptureDevice::dropNext(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  pendingSkip_ += bytes / 2;
}

bool SimCaptureDevice::running() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return running_;
}

size_t SimCaptureDevice::queued() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return queue_.size();
}

int64_t SimCaptureDevice::nextEventTime() const {
  if (!running_ || queue_.empty()) return INT64_MAX;
  // Computed from the start and the total frame count, not from the previous buffer, so rounding
  // errors do not add up.
  return FrameTime(startTime_, frames_ + framesOf(*queue_.front()), format_.samplesPerSec);
}

void SimCaptureDevice::fire(int64_t) { complete(framesOf(*queue_.front())); }

// Skips the input as well, so that the next buffer holds what belongs to its time. At 22050 Hz,
// 100 ms without a buffer loses 2205 frames, counted as 4410 bytes and one overrun. Less than a
// whole frame is left for the next call.
void SimCaptureDevice::loseIdleInput(int64_t t) {
  uint64_t now = FramesAt(startTime_, t, format_.samplesPerSec);
  if (now <= frames_) return;
  uint64_t lost = now - frames_;
  if (system_.options_.input) system_.options_.input->skip(size_t(lost));
  frames_ = now;
  pendingLost_ += uint32_t(lost * 2);
  stats_.lostBytes += lost * 2;
  ++stats_.overruns;
}

// Needs a non-empty queue. fire passes the buffer's full size, stopLocked perhaps less.
void SimCaptureDevice::complete(uint32_t frames) {
  WaveHeader& h = *queue_.front();
  queue_.erase(queue_.begin());
  // A gap asked for by dropNext comes out of the input just before this buffer's samples:
  // dropNext(101) skips 50 frames and reports 100 bytes.
  if (pendingSkip_ > 0) {
    if (system_.options_.input) system_.options_.input->skip(size_t(pendingSkip_));
    pendingLost_ += uint32_t(pendingSkip_ * 2);
    stats_.lostBytes += pendingSkip_ * 2;
    ++stats_.dropouts;
    pendingSkip_ = 0;
  }
  auto* samples = reinterpret_cast<int16_t*>(h.data);
  if (system_.options_.input)
    system_.options_.input->read(samples, frames);
  else
    std::memset(h.data, 0, size_t(frames) * 2);
  frames_ += frames;
  h.bytesRecorded = frames * 2;
  MarkDone(h);
  post(h);
}

void SimCaptureDevice::post(WaveHeader& h) {
  ++stats_.buffers;
  // Cleared once taken, so each loss is reported in one notification only.
  const uint32_t lost = pendingLost_;
  pendingLost_ = 0;
  PostDone(sink_, DeviceEventKind::CaptureData, handle(), h, lost);
}

void SimCaptureDevice::reportStats(const char* when) {
  std::string text = StatsText(true, when, stats_, reported_);
  // reported_ moves on only when something was logged, so the next text is again made against the
  // last stats logged.
  if (text.empty()) return;
  reported_ = stats_;
  system_.report("SimCaptureDevice", text);
}

}  // namespace platform
