/*
 * Keeps the lowest lag of the current half second; the first update() in a later period has
 * finishPeriod() judge the completed one against the stored minima. start() must come first, and
 * lost bytes go into accounted_, which lowers later lags so that a gap is reported once.
 */
#include "platform/pulse/clock_dropout_detector.h"

#include <algorithm>

namespace platform {

ClockDropoutDetector::ClockDropoutDetector(uint32_t bytesPerSecond, uint32_t frameBytes)
    : bytesPerSecond_(bytesPerSecond ? bytesPerSecond : 1),
      frameBytes_(frameBytes ? frameBytes : 1) {}

void ClockDropoutDetector::start(int64_t nowNs) {
  start_ = nowNs;
  accounted_ = 0;
  period_ = -1;
  periodMin_ = 0;
  historyCount_ = 0;
}

int64_t ClockDropoutDetector::lagAt(int64_t nowNs, uint64_t received) const {
  const int64_t elapsed = std::max<int64_t>(0, nowNs - start_);
  // At 192000 bytes per second a 64-bit product would overflow after about 13 hours.
  const int64_t due = int64_t((__int128)elapsed * bytesPerSecond_ / 1'000'000'000);
  return due - int64_t(received + accounted_);
}

uint32_t ClockDropoutDetector::update(int64_t nowNs, uint64_t received) {
  const int64_t lag = lagAt(nowNs, received);
  const int64_t period = std::max<int64_t>(0, nowNs - start_) / kPeriodNs;
  uint32_t lost = 0;
  if (period != period_) {
    if (period_ >= 0) lost = finishPeriod();
    period_ = period;
    // lag was computed before finishPeriod() raised accounted_, so the loss is subtracted here.
    periodMin_ = lag - int64_t(lost);
  } else {
    periodMin_ = std::min(periodMin_, lag);
  }
  return lost;
}

uint32_t ClockDropoutDetector::finishPeriod() {
  uint32_t lost = 0;
  int64_t min = periodMin_;
  if (period_ >= kWarmupPeriods) {
    if (historyCount_ > 0) {
      int64_t baseline = *std::min_element(history_.begin(), history_.begin() + historyCount_);
      const int64_t threshold = bytesPerSecond_ / 20;
      if (min - baseline > threshold) {
        int64_t gap = min - baseline;
        // With 4-byte frames a gap of 10001 becomes 10000.
        gap -= gap % frameBytes_;
        lost = uint32_t(std::min<int64_t>(gap, UINT32_MAX - (UINT32_MAX % frameBytes_)));
        accounted_ += lost;
        // Stored without the loss, so the baseline stays comparable.
        min -= lost;
      }
    }
    if (historyCount_ == kHistory) {
      std::rotate(history_.begin(), history_.begin() + 1, history_.end());
      history_[kHistory - 1] = min;
    } else {
      history_[size_t(historyCount_++)] = min;
    }
  }
  return lost;
}

}  // namespace platform
