/*
 * Plays queued buffers against the system's clock rather than on sound hardware. write() appends a
 * header; the clock learns from nextEventTime() when the head buffer ends and then calls fire(),
 * which logs the buffer, marks it done and posts it. All timing hangs on headStart_: write() sets
 * it when the queue was empty, fire() moves it on to the next buffer, and restart() shifts it by
 * the length of the pause. The queue stores pointers, so a header must stay in place until it is
 * posted back. The private helpers take no lock and rely on their caller holding it.
 */
#include "platform/sim/sim_playback_device.h"

#include <algorithm>
#include <string>

#include "platform/sim/sim_audio_system.h"

namespace platform {

SimPlaybackDevice::SimPlaybackDevice(SimAudioSystem& system, const PcmFormat& format,
                                     EventSink* sink)
    : system_(system), format_(format), sink_(sink) {
  queue_.reserve(64);
}

SimPlaybackDevice::~SimPlaybackDevice() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  system_.detach(this);
}

int SimPlaybackDevice::prepare(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackPrepare)) return kAudioFailed;
  return PrepareHeader(header);
}

int SimPlaybackDevice::unprepare(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackUnprepare)) return kAudioFailed;
  return UnprepareHeader(header);
}

int SimPlaybackDevice::write(WaveHeader& header) {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackWrite)) return kAudioFailed;
  // A refused header leaves before it is marked or queued, so a failed write changes nothing.
  if (int r = CheckQueueable(header)) return r;
  MarkQueued(header);
  if (queue_.empty()) {
    headStart_ = system_.nowLocked();
    // A pause counts only from the buffer's start. Paused at 1 s, written at 5 s and restarted at
    // 7 s, the head begins at 5 + (7 - 5) = 7 s; the old pausedAt_ would give 11 s.
    if (paused_) pausedAt_ = headStart_;
    // A write at the very instant the queue ran dry leaves no gap, so it is not an underrun.
    if (ranDry_ && headStart_ > dryAt_) ++stats_.underruns;
    ranDry_ = false;
  }
  queue_.push_back(&header);
  system_.changed();
  return kAudioOk;
}

int SimPlaybackDevice::pause() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackPause)) return kAudioFailed;
  // A second pause keeps the first pausedAt_, or restart() would shift the head by too little.
  if (!paused_) {
    paused_ = true;
    pausedAt_ = system_.nowLocked();
    system_.changed();
  }
  return kAudioOk;
}

int SimPlaybackDevice::restart() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackRestart)) return kAudioFailed;
  if (paused_) {
    paused_ = false;
    // A head begun at 0 s, paused at 2 s and restarted at 5 s now counts as begun at 3 s, so the 2
    // s already heard stay heard.
    headStart_ += system_.nowLocked() - pausedAt_;
    system_.changed();
  }
  return kAudioOk;
}

int SimPlaybackDevice::reset() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioNotOpen;
  if (system_.fault(SimFault::PlaybackReset)) return kAudioFailed;
  const int64_t t = system_.nowLocked();
  for (size_t i = 0; i < queue_.size(); ++i) {
    WaveHeader& h = *queue_[i];
    if (i == 0) {
      // The head buffer was heard up to now (or up to the pause).
      int64_t heard = (paused_ ? pausedAt_ : t) - headStart_;
      // Nanoseconds become whole frames, rounded down: 1,500,000 ns at 44,100 Hz is 66.15, so 66
      // frames. Later buffers had not begun and get no played record.
      uint64_t frames = heard <= 0 ? 0 : uint64_t(heard) * format_.samplesPerSec / 1000000000ull;
      uint32_t bytes = uint32_t(std::min<uint64_t>(frames * format_.blockAlign, h.bufferLength));
      system_.recordPlayed(format_, h, bytes, headStart_, t, false);
    }
    MarkDone(h);
    post(h);
  }
  queue_.clear();
  paused_ = false;
  // Without this the first write after a reset would count as an underrun.
  ranDry_ = false;
  system_.changed();
  reportStats("reset");
  return kAudioOk;
}

int SimPlaybackDevice::close() {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  if (closed_) return kAudioOk;
  if (system_.fault(SimFault::PlaybackClose)) return kAudioFailed;
  // The caller must reset() or let the queue play out before closing.
  if (!queue_.empty()) return kAudioStillPlaying;
  reportStats("close");
  closed_ = true;
  system_.detach(this);
  return kAudioOk;
}

DeviceStats SimPlaybackDevice::stats() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return stats_;
}

bool SimPlaybackDevice::paused() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return paused_;
}

size_t SimPlaybackDevice::queued() const {
  std::lock_guard<std::mutex> lock(system_.mutex_);
  return queue_.size();
}

// A trailing partial frame adds no time, and a zero blockAlign counts as 1 to avoid dividing by
// zero.
int64_t SimPlaybackDevice::duration(const WaveHeader& h) const {
  const uint32_t align = format_.blockAlign ? format_.blockAlign : 1;
  return FrameTime(0, h.bufferLength / align, format_.samplesPerSec);
}

int64_t SimPlaybackDevice::nextEventTime() const {
  // INT64_MAX means that nothing is due.
  if (paused_ || queue_.empty()) return INT64_MAX;
  return headStart_ + duration(*queue_.front());
}

// Needs a non-empty queue, which holds whenever nextEventTime() gave a real time.
void SimPlaybackDevice::fire(int64_t t) {
  WaveHeader& h = *queue_.front();
  queue_.erase(queue_.begin());
  system_.recordPlayed(format_, h, h.bufferLength, headStart_, t, true);
  MarkDone(h);
  // Set only after recordPlayed() has used the old start. The next buffer begins exactly where
  // this one ended.
  headStart_ = t;
  if (queue_.empty()) ranDry_ = true, dryAt_ = t;
  post(h);
}

void SimPlaybackDevice::post(WaveHeader& h) {
  ++stats_.buffers;
  PostDone(sink_, DeviceEventKind::PlaybackDone, handle(), h);
}

void SimPlaybackDevice::reportStats(const char* when) {
  std::string text = StatsText(false, when, stats_, reported_);
  // With no text, reported_ keeps its old values as the base for the next comparison.
  if (text.empty()) return;
  reported_ = stats_;
  system_.report("SimPlaybackDevice", text);
}

}  // namespace platform
