// The notification handlers allocate nothing: Cont_RecWave_Set and Cont_PlayWave
// (at x1.00, at every speed change and at the line output), and the engine's own
// handling of each notification (the manager's Reception_WinProc_Play/Rec, the
// listener's calls) through a playback, a pre-roll into a take and an in-place
// recording, run here with a global operator new that counts
// the allocations made on this thread while they run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio_fixture.h"
#include "manage_fixture.h"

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

TEST_F(AllocTest, FilesInOtherFormatsAreConvertedWithoutAllocating) {
  struct {
    uint16_t tag, channels, bits;
  } formats[] = {{1, 2, 24}, {3, 1, 32}, {1, 1, 8}};
  for (const auto& f : formats) {
    testing_support::Bytes data;
    data.zeros(size_t(44100) * 5 * f.channels * f.bits / 8);
    testing_support::Bytes body;
    body.chunk("fmt ", testing_support::FormatBlock(f.tag, f.channels, 44100, f.bits))
        .chunk("data", data);
    WriteFile(dir.file("other.wav"), testing_support::RiffWave(body));
    for (int type : {1, 2}) {
      audio::c_play_wave_file_operation player(services.reporter, sim, services.shell);
      ASSERT_EQ(player.Play_Init(), 0);
      ASSERT_EQ(player.WaveFile_Open(dir.file("other.wav"), 0), base::kRcNotRecordingFormat);
      ASSERT_EQ(player.WaveOutDevice_Open(-1, &queue, type), 0);
      ASSERT_EQ(player.PlayWave(0, audio::kToDataEnd, 0, audio::kNoBeep), 0);
      long total = 0, handled = 0;
      while (player.Get_Play_Status() == base::kRcPlaying) {
        for (auto& e : Deliver(1)) {
          uint32_t step;
          Counted c;
          player.Cont_PlayWave(e.device, e.header, false, step);
          total += allocations;
          ++handled;
        }
      }
      EXPECT_GT(handled, 50) << f.bits << " " << type;
      EXPECT_EQ(total, 0) << f.bits << " " << type;
      player.WaveOutDevice_Close();
      player.WaveFile_Close();
    }
  }
}

// Hears everything and keeps the last values, as a desk would.
class Listening final : public audio::EngineListener {
 public:
  void PositionChanged(uint32_t p) override { position = p; }
  void RunStateChanged(const base::RunState& s) override { run = s; }
  void LevelsChanged(int32_t raw, int32_t corrected) override { level = raw + corrected; }
  void DataGrew(uint32_t length) override { grewTo = length; }
  void RunEnded(base::ResultCode) override { ++ended; }
  base::RunState run;
  uint32_t position = 0, grewTo = 0;
  int32_t level = 0;
  int ended = 0;
};

class ManagerAllocTest : public manage_testing::ManageTest {
 protected:
  // The simulated output keeps nothing: its record of what was played is the test
  // double's, not the engine's.
  ManagerAllocTest() { keepPlayed = false; }
  // Hands notifications to the manager's handlers until the run ends or limit
  // were handled; gives the allocations made inside the handlers and the phrase
  // detection that follows a captured buffer.
  long Handled(int limit) {
    auto& m = engine->manager;
    long total = 0;
    for (int i = 0; i < limit; ++i) {
      platform::DeviceEvent e;
      if (!queue.pop(e) && (sim->deliver(1) != 1 || !queue.pop(e))) break;
      int32_t keep = 1, level = 0, raw = 0, grew = 0;
      base::ResultCode r;
      {
        Counted c;
        r = e.kind == platform::DeviceEventKind::PlaybackDone
                ? m.Reception_WinProc_Play(e.device, e.header, level, keep)
                : m.Reception_WinProc_Rec(e.device, e.header, level, keep, grew, raw, 0,
                                          e.lostBytes);
        if (r == base::kRcOk && e.kind != platform::DeviceEventKind::PlaybackDone) {
          int32_t added = 0;
          EXPECT_EQ(engine->phrase.Get_OnRec_PhraseNo(m.State().m_CurPos, level, added),
                    base::kRcOk);
        }
        total += allocations;
      }
      if (r == base::kRcOk && keep == 0) break;
    }
    return total;
  }
  Listening heard;
};

TEST_F(ManagerAllocTest, TheManagersNotificationsAllocateNothingInAnyRun) {
  using manage_testing::B;
  // Phrases at 0, 1.5 s and 3 s; the microphone alternates sound and silence so
  // that the recording finds phrases as it goes.
  std::vector<int16_t> mic;
  for (int i = 0; i < 20; ++i) {
    const std::vector<int16_t> loud = manage_testing::MicBlocks(8);
    mic.insert(mic.end(), loud.begin(), loud.end());
    mic.insert(mic.end(), 8 * manage_testing::S, int16_t(0));
  }
  Open(manage_testing::BookBlocks("+++++.........."
                                  "+++++.........."
                                  "++++++++++"),
       mic);
  engine->SetListener(&heard);
  auto& m = engine->manager;

  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), base::kRcOk);
  EXPECT_EQ(Handled(1000), 0) << "playback";
  EXPECT_EQ(heard.ended, 1);
  ASSERT_EQ(Stop(), base::kRcOk);

  InOut(2, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeReplaceInOut), base::kRcOk);
  EXPECT_EQ(Handled(80), 0) << "pre-roll and take";
  EXPECT_EQ(m.State().m_State, base::kStateCapture);
  ASSERT_EQ(Stop(), base::kRcOk);

  ASSERT_EQ(m.Rec_Preparation(20 * B, base::kModeOverwrite), base::kRcOk);
  EXPECT_EQ(Handled(120), 0) << "in place, past the end of the book";
  EXPECT_GT(heard.grewTo, 35 * B);
  ASSERT_EQ(Stop(), base::kRcOk);
  engine->SetListener(nullptr);
}

}  // namespace
