// The wave audio manager end to end on a real PulseAudio server (the null sink and
// its monitor that .ci/run starts): one playback to its end and one in-place
// recording with its file update. Skipped outside CI when no server answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "audio/audio_engine.h"
#include "base/wave_layout.h"
#include "manage_fixture.h"
#include "pulse_lock.h"
#include "platform/event_queue.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"

namespace {

using namespace manage_testing;

// Drives the whole engine with real devices and real time: SetUp makes sure of a server and takes
// the lock, Open builds the engine around a book file, and Run passes the devices' notifications
// to it. Since timing is the server's, the tests check end states and loose bounds and not exact
// moments.
class PulseManageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio = platform::AudioSystem::create("pulse");
    if (!audio || audio->queryPlayback(-1, platform::PcmFormat{}) != 0 ||
        audio->queryCapture(-1, platform::PcmFormat{}) != 0) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true")
        FAIL() << "no PulseAudio server answers, but CI needs one";
      GTEST_SKIP() << "no PulseAudio server answers; start one with scripts/pulse-server.sh";
    }
    // Taken once the server has answered, so that a skipped test does not wait for the lock.
    lock = std::make_unique<testing_support::ServerLock>();
    std::filesystem::create_directories(dir.path() + "/share/moriva");
    WriteFile(dir.path() + "/share/moriva/beep.data", BeepBytes());
    book = dir.file("001.wav");
  }
  void TearDown() override {
    // gtest calls TearDown even if SetUp failed or skipped, and then there is no engine.
    if (engine) engine->manager.Term();
  }
  // The file must exist before File_Open, and the phrases are worked out last, from the opened
  // book.
  void Open(const std::vector<int16_t>& samples) {
    WriteFile(book, testing_support::RecordingWav(samples));
    engine = std::make_unique<audio::c_audio_engine>(services.reporter, services.shell, progress,
                                                     *audio, settings);
    auto& m = engine->manager;
    ASSERT_EQ(m.Init(), 0);
    ASSERT_EQ(engine->filter.Open(), 0);
    engine->phrase.Reset_Phrase_info();
    engine->phrase.Set_SilentZone(3);
    ASSERT_EQ(m.File_Open(book, 1, -1, &queue), 0);
    uint16_t initial = 0;
    ASSERT_EQ(engine->phrase.Set_AllPhrase_info(book, initial), 0);
  }
  // Real notifications as they come, until the run ends or n have been handled.
  bool Run(int n, bool untilEnd) {
    // With untilEnd, true means that the engine cleared keep within n notifications; without it,
    // that n were handled. Three seconds without a notification give false, so a stalled server
    // fails the test and does not hang it.
    for (int i = 0; i < n; ++i) {
      platform::DeviceEvent e;
      if (!queue.wait(e, std::chrono::milliseconds(3000))) return false;
      int32_t keep = 1;
      EXPECT_EQ(engine->Handle(e, 0, keep), 0);
      if (untilEnd && keep == 0) return true;
    }
    return !untilEnd;
  }

  testing_support::TempDir dir;
  testing_support::Services services{dir.path()};
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::EventQueue queue;
  // Members are destroyed in reverse order: the engine goes first, then the audio system it refers
  // to, and the lock last, so the next test cannot start while this one's streams are open.
  std::unique_ptr<testing_support::ServerLock> lock;
  std::unique_ptr<platform::AudioSystem> audio;
  std::unique_ptr<audio::c_audio_engine> engine;
  std::string book;
};

TEST_F(PulseManageTest, APlaybackRunsToItsEnd) {
  Open(BookBlocks(std::string(20, '+')));
  auto& m = engine->manager;
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), 0);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(Run(500, true)) << "the playback never ended";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(m.State().m_CurPos, 20 * B);
  // There is no upper bound, because a busy machine may take longer.
  EXPECT_GT(seconds, 1.5) << "2 s of audio take about 2 s";
  double shift = 0;
  uint32_t a = 0, c = 0;
  int32_t b = 0, recorded = 0;
  EXPECT_EQ(m.Stop(a, b, c, shift, recorded), 0);
  EXPECT_EQ(recorded, 0);
}

TEST_F(PulseManageTest, AnInPlaceRecordingIsStoredAndTheFileUpdated) {
  Open(BookBlocks(std::string(5, '+')));
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(0, base::kModeOverwrite), 0);
  // The book has five blocks, so recording from 0 passes its old end. Eleven handled notifications
  // leave ten blocks in the file.
  ASSERT_TRUE(Run(11, false));
  double shift = 0;
  uint32_t a = 0, c = 0;
  int32_t b = 0, recorded = 0;
  ASSERT_EQ(m.Stop(a, b, c, shift, recorded), 0);
  EXPECT_EQ(recorded, 1);
  platform::RiffFile f;
  ASSERT_EQ(f.open(book, platform::OpenMode::Read), 0);
  base::WaveLayout layout;
  // Reads the header from disk through a separate handle; the last check then asks the player,
  // whose own view must have followed the new length.
  ASSERT_EQ(base::ReadWaveLayout(f, layout), 0);
  EXPECT_TRUE(layout.canonical);
  EXPECT_EQ(layout.dataLength, 10 * B);
  EXPECT_EQ(engine->player.Get_DataLength(), 10 * B);
}

}  // namespace
