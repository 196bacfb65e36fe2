#pragma once
// ClockDropoutDetector: finds capture input that a sound server dropped without a
// word (a record stream gets no overflow report: when its client falls behind, the
// server discards what does not fit). It compares the bytes the stream has
// received with the bytes its clock says should have arrived by now.
//
// The lag (bytes due minus bytes received) is the stream's latency plus any input
// lost. Its minimum over each half second is compared with the lowest minimum of
// the two seconds before: a rise of more than 50 ms is input that never came, and
// is reported once. Slow clock drift moves the minimum too little to count, and
// input that merely arrived late (buffered by the server) brings the lag back down
// within the same half second. The first second after start() only settles the
// latency. Pure computation; called on the backend thread.

#include <array>
#include <cstdint>

namespace platform {

class ClockDropoutDetector {
 public:
  ClockDropoutDetector(uint32_t bytesPerSecond, uint32_t frameBytes);

  void start(int64_t nowNs);
  // After data (or a hole) arrived: `received` is every byte received since start().
  // Gives the bytes newly found missing, in whole frames (0 almost always).
  uint32_t update(int64_t nowNs, uint64_t received);

 private:
  static constexpr int64_t kPeriodNs = 500'000'000;
  static constexpr int kWarmupPeriods = 2;
  static constexpr int kHistory = 4;

  int64_t lagAt(int64_t nowNs, uint64_t received) const;
  uint32_t finishPeriod();

  uint32_t bytesPerSecond_;
  uint32_t frameBytes_;
  int64_t start_ = 0;
  uint64_t accounted_ = 0;  // bytes already reported lost
  int64_t period_ = -1;
  int64_t periodMin_ = 0;
  std::array<int64_t, kHistory> history_{};
  int historyCount_ = 0;
};

}  // namespace platform
