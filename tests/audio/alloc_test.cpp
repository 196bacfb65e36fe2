// The notification handlers allocate nothing: Cont_RecWave_Set and Cont_PlayWave
// (at x1.00, at every speed change and at the line output) run here with a global
// operator new that counts the allocations made on this thread while they run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio_fixture.h"

// The replacements below pair malloc with free themselves.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace testing_support;

namespace {

struct Counted {
  Counted() { counting = true, allocations = 0; }
  ~Counted() { counting = false; }
};

class AllocTest : public AudioTest {
 public:
  AllocTest() : AudioTest(Ramp(22050 * 20)) {}
};

TEST_F(AllocTest, RecordingBuffersAreHandledWithoutAllocating) {
  audio::c_rec_wave_file_operation rec(services.reporter, sim);
  ASSERT_EQ(rec.Rec_Init(), 0);
  ASSERT_EQ(rec.WaveFile_Open(dir.file("take.wav")), 0);
  ASSERT_EQ(rec.WaveInDevice_Open(-1, &queue), 0);
  ASSERT_EQ(rec.RecWave(0xFFFFFFFF, 0, 1), 0);
  long total = 0;
  for (int i = 0; i < 150; ++i) {
    for (auto& e : Deliver(1)) {
      uint32_t bytes;
      int32_t passed;
      base::ResultCode r;
      {
        Counted c;
        r = rec.Cont_RecWave_Set(e.device, e.header, bytes, passed, 3);
        total += allocations;
      }
      ASSERT_EQ(r, 0);
    }
  }
  EXPECT_EQ(total, 0);
  uint32_t a, c;
  int32_t b;
  rec.RecWave_Stop(a, b, c);
  rec.WaveInDevice_Close();
  rec.WaveFile_Close();
}

TEST_F(AllocTest, PlaybackBuffersAreHandledWithoutAllocatingAtAnySpeed) {
  WriteFile(dir.file("book.wav"), RecordingWav(Ramp(22050 * 20)));
  for (int type = 1; type <= 7; ++type) {
    audio::c_play_wave_file_operation player(services.reporter, sim, services.shell);
    ASSERT_EQ(player.Play_Init(), 0);
    ASSERT_EQ(player.WaveFile_Open(dir.file("book.wav"), 0), 0);
    ASSERT_EQ(player.WaveOutDevice_Open(-1, &queue, type), 0);
    ASSERT_EQ(player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep), 0);
    long total = 0, handled = 0;
    while (player.Get_Play_Status() == base::kRcPlaying) {
      for (auto& e : Deliver(1)) {
        uint32_t step;
        Counted c;
        player.Cont_PlayWave(e.device, e.header, handled % 10 == 3, step);
        total += allocations;
        ++handled;
      }
    }
    EXPECT_EQ(handled, 200) << type;
    EXPECT_EQ(total, 0) << type;
    player.WaveOutDevice_Close();
    player.WaveFile_Close();
  }
}

}  // namespace
