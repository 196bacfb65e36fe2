/*
 * Runs simulated capture and playback devices on one clock. Opened devices join a list; the clock
 * picks the one with the earliest event and calls its fire, again and again. With the manual
 * clock, deliver and runFor do this on the caller's thread and are what moves time; in real time
 * clockThread does it, sleeping until the next event or a change. One mutex guards all of this,
 * and the private helpers expect it to be held already.
 */
#include "platform/sim/sim_audio_system.h"

#include <algorithm>

#include "platform/sim/sim_capture_device.h"
#include "platform/sim/sim_playback_device.h"

namespace platform {
namespace {

// Device 0 can be named directly or as the default; other ids are refused.
bool IsDefault(int deviceId) { return deviceId == kDefaultDevice || deviceId == 0; }

bool PlayableFormat(const PcmFormat& f) {
  return f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 &&
         f.channels <= 2 && f.samplesPerSec >= 4000 && f.samplesPerSec <= 192000 &&
         f.blockAlign == FrameBytes(f);
}

// Narrower than playback, because SimCaptureDevice counts two bytes per frame throughout.
bool CapturableFormat(const PcmFormat& f) {
  return f.formatTag == 1 && f.bitsPerSample == 16 && f.channels == 1 && f.blockAlign == 2 &&
         f.samplesPerSec >= 4000 && f.samplesPerSec <= 192000;
}

}  // namespace

SimAudioSystem::SimAudioSystem(Options options)
    : options_(std::move(options)), epoch_(std::chrono::steady_clock::now()), mixer_(*this) {
  devices_.reserve(8);
  // Started in the body, when all members are built, because the thread uses the lock and the
  // device list at once.
  if (options_.realTime) thread_ = std::thread([this] { clockThread(); });
}

SimAudioSystem::~SimAudioSystem() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the clock thread cannot test quit_, miss the notification and then
    // sleep on.
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int SimAudioSystem::queryCapture(int deviceId, const PcmFormat& format) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The fault is tested first, so it is used up even by a call whose id or format would be
  // refused.
  if (fault(SimFault::QueryCapture)) return kAudioNoDevice;
  if (!IsDefault(deviceId)) return kAudioBadDeviceId;
  return CapturableFormat(format) ? kAudioOk : kAudioBadFormat;
}

int SimAudioSystem::queryPlayback(int deviceId, const PcmFormat& format) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fault(SimFault::QueryPlayback)) return kAudioNoDevice;
  if (!IsDefault(deviceId)) return kAudioBadDeviceId;
  return PlayableFormat(format) ? kAudioOk : kAudioBadFormat;
}

int SimAudioSystem::openCapture(int deviceId, const PcmFormat& format, EventSink* sink,
                                std::unique_ptr<CaptureDevice>& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fault(SimFault::OpenCapture)) return kAudioNoDevice;
  if (!IsDefault(deviceId)) return kAudioBadDeviceId;
  if (!CapturableFormat(format)) return kAudioBadFormat;
  auto d = std::make_unique<SimCaptureDevice>(*this, format, sink);
  capture_ = d.get();
  attach(d.get());
  device = std::move(d);
  return kAudioOk;
}

int SimAudioSystem::openPlayback(int deviceId, const PcmFormat& format, EventSink* sink,
                                 std::unique_ptr<PlaybackDevice>& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fault(SimFault::OpenPlayback)) return kAudioNoDevice;
  if (!IsDefault(deviceId)) return kAudioBadDeviceId;
  if (!PlayableFormat(format)) return kAudioBadFormat;
  auto d = std::make_unique<SimPlaybackDevice>(*this, format, sink);
  playback_ = d.get();
  playbackFormats_.push_back(format);
  attach(d.get());
  device = std::move(d);
  return kAudioOk;
}

int SimAudioSystem::deliver(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  // In real time the clock thread does the posting; a second poster here would compete with it.
  if (options_.realTime) return 0;
  int posted = 0;
  while (posted < n) {
    int64_t t;
    SimDevice* d = earliest(t);
    if (!d) break;
    // An event due before the current time does not turn the clock back.
    virtualNow_ = std::max(virtualNow_, t);
    d->fire(t);
    ++posted;
  }
  return posted;
}

int SimAudioSystem::runFor(int64_t ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (options_.realTime) return 0;
  // The end is included and a negative ns counts as 0. With buffers due at 100 and 200 ms, a run
  // of 150 ms from 0 posts one and leaves the clock at 150 ms; a further 50 ms posts the second.
  const int64_t end = virtualNow_ + std::max<int64_t>(ns, 0);
  int posted = 0;
  for (;;) {
    int64_t t;
    SimDevice* d = earliest(t);
    if (!d || t > end) break;
    virtualNow_ = std::max(virtualNow_, t);
    d->fire(t);
    ++posted;
  }
  virtualNow_ = end;
  return posted;
}

int64_t SimAudioSystem::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nowLocked();
}

int64_t SimAudioSystem::nowLocked() const {
  if (!options_.realTime) return virtualNow_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              epoch_)
      .count();
}

SimCaptureDevice* SimAudioSystem::capture() {
  std::lock_guard<std::mutex> lock(mutex_);
  return capture_;
}

SimPlaybackDevice* SimAudioSystem::playback() {
  std::lock_guard<std::mutex> lock(mutex_);
  return playback_;
}

std::vector<uint8_t> SimAudioSystem::played() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return played_;
}

std::vector<SimPlayed> SimAudioSystem::playedBuffers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playedBuffers_;
}

void SimAudioSystem::clearPlayed() {
  std::lock_guard<std::mutex> lock(mutex_);
  played_.clear();
  playedBuffers_.clear();
}

std::vector<PcmFormat> SimAudioSystem::openedPlaybackFormats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playbackFormats_;
}

void SimAudioSystem::failNext(SimFault op, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[size_t(op)] = times;
}

// A positive count runs down to 0 and a negative one is not used up: after failNext(op, 2) two
// calls fail and the third works, while -1 lasts until failNext sets another count.
bool SimAudioSystem::fault(SimFault op) {
  int& f = faults_[size_t(op)];
  if (f == 0) return false;
  if (f > 0) --f;
  return true;
}

void SimAudioSystem::attach(SimDevice* device) { devices_.push_back(device); }

// Keeps the clock from reaching a device that is closed or gone, and wakes the clock thread to
// choose again. A capture device that is closed and then destroyed comes here twice; the second
// time there is nothing left to remove.
void SimAudioSystem::detach(SimDevice* device) {
  devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
  if (static_cast<SimDevice*>(capture_) == device) capture_ = nullptr;
  if (static_cast<SimDevice*>(playback_) == device) playback_ = nullptr;
  changed();
}

// On equal times the lower order() wins, and with equal order the device attached first. With
// nothing due it returns nullptr and t is INT64_MAX.
SimDevice* SimAudioSystem::earliest(int64_t& t) const {
  SimDevice* best = nullptr;
  t = INT64_MAX;
  for (SimDevice* d : devices_) {
    int64_t when = d->nextEventTime();
    if (when == INT64_MAX) continue;
    if (!best || when < t || (when == t && d->order() < best->order())) {
      best = d;
      t = when;
    }
  }
  return best;
}

void SimAudioSystem::recordPlayed(const PcmFormat& format, const WaveHeader& h, uint32_t bytes,
                                  int64_t start, int64_t end, bool complete) {
  SimPlayed p;
  p.start = start;
  p.end = end;
  p.length = h.bufferLength;
  p.playedBytes = bytes;
  p.sampleRate = format.samplesPerSec;
  p.complete = complete;
  // Taken before the bytes are appended, so it is the index of this buffer's first byte in
  // played_.
  p.offset = played_.size();
  if (options_.keepPlayed) {
    played_.insert(played_.end(), h.data, h.data + bytes);
    playedBuffers_.push_back(p);
  }
  // Called with the lock held, as is the log callback. Neither may call a method that takes the
  // lock, such as now(), because the mutex is not recursive.
  if (options_.onPlayed && bytes > 0) options_.onPlayed(format, h.data, bytes);
}

void SimAudioSystem::report(std::string_view source, std::string_view text) {
  if (options_.log) options_.log(source, text);
}

void SimAudioSystem::clockThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    int64_t t;
    SimDevice* d = earliest(t);
    if (!d) {
      // Nothing is due, so only changed() or the destructor ends this wait. The loop then looks at
      // quit_ and the devices afresh, which also covers spurious wake-ups.
      wake_.wait(lock);
      continue;
    }
    auto due = epoch_ + std::chrono::nanoseconds(t);
    if (std::chrono::steady_clock::now() >= due) {
      // A capture device works out its due times from its start time and frame count, so a late
      // wake-up here does not push back the buffers that follow.
      d->fire(t);
      continue;
    }
    // A change may bring an earlier event or remove this one, so the choice is made again after
    // the wait, whatever ended it.
    wake_.wait_until(lock, due);
  }
}

}  // namespace platform
