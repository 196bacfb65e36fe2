// The per-buffer operations obtain no memory, and exhausted memory comes back as
// OutOfMemory. This executable replaces the global operator new to count (and, on
// request, refuse) every allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "correction/rb_filter.h"
#include "filter_fixture.h"
#include "platform/posix/memory_registry.h"

namespace {

// Atomic because operator new can be called from any thread. Both variables are
// constant-initialised, so allocations made by static constructors before main already find them
// valid.
std::atomic<long> g_allocations{0};
std::atomic<bool> g_refuse{false};

// Counts the request before deciding on it, so refused ones are included. It asks malloc for at
// least one byte, since malloc(0) may return null, which would look like exhausted memory.
void* Allocate(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_refuse.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// The nothrow form must report failure as null; an exception leaving a noexcept function would end
// the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Every replaced form of new takes its memory from malloc, so each delete has to use free. The
// sized forms can ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using correction::RBFilter;
using correction_test::Buffer;
using correction_test::MeasureAll;
using correction_test::Noise;
using correction_test::Speech;

TEST(FilterMemory, ProcessProcessRangeAndMeasureNoiseAllocateNothing) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  ASSERT_EQ(filter.Open(), 0);
  ASSERT_EQ(filter.SetTarget(-6), 0);
  ASSERT_EQ(filter.SetNoiseGate(50), 0);
  const std::vector<int16_t> room = Noise(24255, 100);
  const std::vector<int16_t> speech = Speech(60, -20, 3, 100).samples;
  MeasureAll(filter, room, &RBFilter::MeasureNoise);
  MeasureAll(filter, speech, &RBFilter::MeasureSpeech);
  // A full history is required before counting starts, so the counted calls run with the measured
  // gain in place.
  ASSERT_EQ(filter.GetDCHistoryCount(), 16);
  Buffer b;

  const long before = g_allocations.load();
  // Failures are summed and checked after the count is read, because a test assertion could itself
  // allocate and spoil the result.
  int failures = 0, peak = 0;
  for (size_t at = 0; at + 2205 <= speech.size(); at += 2205) {
    b.Set(speech.data() + at, 2205);
    failures += filter.Process(&b.header, &b.header, peak) != 0;
  }
  b.Set(speech.data(), 1000);
  failures += filter.Process(&b.header, &b.header, peak) != 0;
  b.header.bufferLength = 0;  // the flush, which also resets the chain
  failures += filter.Process(&b.header, &b.header, peak) != 0;
  for (int mode : {1, 2, 3}) {
    // Process worked in place and the flush set the length to 0, so each mode needs fresh samples
    // and a new length.
    b.Set(speech.data() + 44100, 2205);
    failures += filter.ProcessRange(&b.header, &b.header, 1.4f, mode) != 0;
  }
  for (size_t at = 0; at + 2205 <= room.size(); at += 2205) {
    b.Set(room.data() + at, 2205);
    failures += filter.MeasureNoise(&b.header) != 0;
  }
  // Read before the count is taken, so this query is covered by the claim as well.
  const double threshold = filter.GetNoiseThresholdDb();
  const long allocations = g_allocations.load() - before;

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(allocations, 0);
  EXPECT_LT(threshold, -20.0);
}

TEST(FilterMemory, ExhaustedMemoryIsOutOfMemoryAndOpenCanBeTriedAgain) {
  platform::MemoryRegistry registry;
  RBFilter filter(registry);
  // Refusal surrounds Open alone and the result is checked afterwards; an assertion made while it
  // is on could fail to get its own memory.
  g_refuse = true;
  const int refused = filter.Open();
  g_refuse = false;
  EXPECT_EQ(refused, 2);
  Buffer b;
  b.Set(std::vector<int16_t>(2205, 7));
  int peak = 0;
  EXPECT_EQ(filter.Process(&b.header, &b.header, peak), 5);  // still not open
  // The second Open must succeed on the same object, so the refused one may not leave the filter
  // half open.
  ASSERT_EQ(filter.Open(), 0);
  EXPECT_EQ(filter.Process(&b.header, &b.header, peak), 0);
  EXPECT_EQ(filter.Close(), 0);
}

}  // namespace
