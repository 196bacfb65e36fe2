#pragma once
// SimAudioSystem: deterministic audio devices for the tests and for running the
// program without a sound card. One capture input (a SampleSource: a WAV file's
// samples, a list of samples, a generator; silence after its end) and playback into
// memory (and, through a callback, a file).
//
// One clock serves every device it opens, so capture and playback notifications
// interleave as real devices would post them (in time order; playback first on a
// tie):
//   manual    time stands still until deliver(n) posts exactly the next n
//             notifications (fewer only if no device has one due), or runFor(t)
//             lets t of time pass;
//   real time a thread posts each notification when it is due: one capture buffer of
//             4410 bytes per 100 ms, playback buffers at their format's pace.
// Time that passes while a running capture device has no buffer queued loses its
// input, as on a real device; dropNext() on the device loses input on purpose. The
// loss is reported in the next notification's lostBytes and in the device's stats.
//
// Devices, clock and mixer share one lock. deliver() and runFor() are called on the
// engine thread (the notifications are then posted on it); the real-time clock has
// its own thread. The system must outlive its devices.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_system.h"
#include "platform/sample_source.h"
#include "platform/sim/sim_mixer.h"

namespace platform {

class SimCaptureDevice;
class SimPlaybackDevice;
class SimDevice;

// Operations a test can make fail (failNext).
enum class SimFault : int {
  QueryCapture,
  OpenCapture,
  CapturePrepare,
  CaptureQueue,
  CaptureStart,
  CaptureStop,
  CaptureReset,
  CaptureUnprepare,
  CaptureClose,
  QueryPlayback,
  OpenPlayback,
  PlaybackPrepare,
  PlaybackWrite,
  PlaybackPause,
  PlaybackRestart,
  PlaybackReset,
  PlaybackUnprepare,
  PlaybackClose,
  MixerOf,
  MixerOpen,
  MixerCapabilities,
  MixerLine,
  MixerControls,
  MixerRead,
  MixerWriteVolume,
  MixerWriteMute,
  Count
};

// One buffer as the playback device played it.
struct SimPlayed {
  int64_t start = 0;         // clock time it began playing (ns)
  int64_t end = 0;           // clock time it finished or was reset
  uint32_t length = 0;       // bufferLength
  uint32_t playedBytes = 0;  // bytes heard (length, or fewer when reset mid-buffer)
  uint32_t sampleRate = 0;   // of the device
  bool complete = true;      // false: cut short by reset
  uint64_t offset = 0;       // where its bytes start in played()
};

class SimAudioSystem final : public AudioSystem {
 public:
  struct Options {
    bool realTime = false;
    std::shared_ptr<SampleSource> input;  // silence when empty
    bool keepPlayed = true;               // keep played bytes in memory (played())
    std::function<void(const PcmFormat&, const uint8_t*, size_t)> onPlayed;
    std::function<void(std::string_view, std::string_view)> log;
  };
  explicit SimAudioSystem(Options options);
  SimAudioSystem() : SimAudioSystem(Options{}) {}
  ~SimAudioSystem() override;

  int queryCapture(int deviceId, const PcmFormat& format) override;
  int queryPlayback(int deviceId, const PcmFormat& format) override;
  int openCapture(int deviceId, const PcmFormat& format, EventSink* sink,
                  std::unique_ptr<CaptureDevice>& device) override;
  int openPlayback(int deviceId, const PcmFormat& format, EventSink* sink,
                   std::unique_ptr<PlaybackDevice>& device) override;
  Mixer& mixer() override { return mixer_; }
  SimMixer& simMixer() { return mixer_; }

  // Manual clock: posts the next n notifications; gives how many were posted.
  int deliver(int n);
  // Manual clock: lets ns of time pass, posting what falls due; gives the count.
  int runFor(int64_t ns);
  // Clock time in ns since the system was made.
  int64_t now() const;
  bool realTime() const { return options_.realTime; }

  // The most recently opened devices still open (nullptr if none).
  SimCaptureDevice* capture();
  SimPlaybackDevice* playback();
  // Everything played since the start or clearPlayed(), over all playback devices.
  std::vector<uint8_t> played() const;
  std::vector<SimPlayed> playedBuffers() const;
  void clearPlayed();
  // Formats of every playback device opened, in order.
  std::vector<PcmFormat> openedPlaybackFormats() const;

  // Makes the next `times` calls of op fail (-1: every call from now on; 0: none).
  void failNext(SimFault op, int times = 1);

 private:
  friend class SimCaptureDevice;
  friend class SimPlaybackDevice;
  friend class SimMixer;

  // With the lock held:
  bool fault(SimFault op);
  int64_t nowLocked() const;
  void attach(SimDevice* device);
  void detach(SimDevice* device);
  SimDevice* earliest(int64_t& t) const;
  void changed() { wake_.notify_all(); }
  void recordPlayed(const PcmFormat& format, const WaveHeader& h, uint32_t bytes, int64_t start,
                    int64_t end, bool complete);
  void report(std::string_view source, std::string_view text);
  void clockThread();

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<SimDevice*> devices_;
  SimCaptureDevice* capture_ = nullptr;
  SimPlaybackDevice* playback_ = nullptr;
  std::array<int, size_t(SimFault::Count)> faults_{};
  int64_t virtualNow_ = 0;
  std::chrono::steady_clock::time_point epoch_;
  std::vector<uint8_t> played_;
  std::vector<SimPlayed> playedBuffers_;
  std::vector<PcmFormat> playbackFormats_;
  SimMixer mixer_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform
