// The capture clock check of the PulseAudio backend: arrivals described by when
// they came and how much; only input that never arrived counts as lost.

#include <gtest/gtest.h>

#include "platform/pulse/clock_dropout_detector.h"

using platform::ClockDropoutDetector;

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr uint32_t kRate = 44100;  // bytes per second

// Chunks of 0.1 s arriving every 100 ms after a latency, from time 0 for `seconds`;
// gap(t) tells how much to hold back at t (lost), stall(t) whether the chunk is late.
struct Stream {
  ClockDropoutDetector d{kRate, 2};
  uint64_t received = 0;
  uint64_t lost = 0;
  Stream() { d.start(0); }
  void arrive(int64_t at, uint64_t bytes) {
    received += bytes;
    lost += d.update(at, received);
  }
};

TEST(ClockDropoutDetector, SteadyArrivalsLoseNothing) {
  Stream s;
  for (int i = 1; i <= 6000; ++i) s.arrive(i * 100 * kMs + 30 * kMs + (i % 7) * kMs, 4410);
  EXPECT_EQ(s.lost, 0u);
}

TEST(ClockDropoutDetector, DriftOfTheSoundCardIsNotADropout) {
  Stream s;  // the card runs 300 ppm slow for an hour
  for (int i = 1; i <= 36000; ++i) s.arrive(int64_t(i * 100 * kMs * 1.0003) + 20 * kMs, 4410);
  EXPECT_EQ(s.lost, 0u);
}

TEST(ClockDropoutDetector, LateButCompleteInputIsNotADropout) {
  Stream s;  // a 1.5 s stall after 5 s: everything arrives at once afterwards
  for (int i = 1; i <= 200; ++i) {
    int64_t at = i * 100 * kMs + 20 * kMs;
    if (i > 50 && i <= 65) at = 65 * 100 * kMs + 25 * kMs;
    s.arrive(at, 4410);
  }
  EXPECT_EQ(s.lost, 0u);
}

TEST(ClockDropoutDetector, InputThatNeverCameIsFoundOnce) {
  Stream s;  // 0.7 s never delivered after 5 s
  for (int i = 1; i <= 200; ++i) {
    if (i > 50 && i <= 57) continue;
    s.arrive(i * 100 * kMs + 20 * kMs, 4410);
  }
  EXPECT_EQ(s.lost, 7u * 4410);
}

TEST(ClockDropoutDetector, ASmallJitterOfTheLatencyIsNotADropout) {
  Stream s;  // latency wanders between 10 and 40 ms
  for (int i = 1; i <= 600; ++i) s.arrive(i * 100 * kMs + ((i * 7919) % 31 + 10) * kMs, 4410);
  EXPECT_EQ(s.lost, 0u);
}

}  // namespace
