// Against a real PulseAudio server whose default sink is a null sink and whose
// default source is that sink's monitor (what .ci/run starts): what the player plays
// comes back through the recorder. Outside CI these tests are skipped when no server
// answers; with CI=true they must run.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "audio/play_wave_file_operation.h"
#include "audio/rec_wave_file_operation.h"
#include "audio_fixture.h"
#include "pulse_lock.h"
#include "base/result_code.h"
#include "speed_reference.h"

using namespace testing_support;
using audio::kNoBeep;
using audio::kToDataEnd;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool ServerAnswers() {
  auto audio = platform::AudioSystem::create("pulse");
  return audio && audio->queryPlayback(platform::kDefaultDevice, platform::PcmFormat{}) == 0 &&
         audio->queryCapture(platform::kDefaultDevice, platform::PcmFormat{}) == 0;
}

std::vector<int16_t> Chirp(double seconds, double from, double to, double peak) {
  const size_t n = size_t(seconds * 22050);
  std::vector<int16_t> s(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double f = from + (to - from) * double(i) / double(n);
    phase += 2 * kPi * f / 22050;
    const double fade = std::min(1.0, std::min(double(i), double(n - i)) / 220.0);
    s[i] = int16_t(std::lround(peak * 32767 * fade * std::sin(phase)));
  }
  return s;
}

double Rms(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(n ? n : 1));
}

// The player and the recorder on the server's default devices, one event queue, and
// a pump that hands each notification to the one it belongs to.
class PulseTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!ServerAnswers()) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true")
        FAIL() << "no PulseAudio server answers (PULSE_SERVER), but CI needs one";
      GTEST_SKIP() << "no PulseAudio server answers; start one with scripts/pulse-server.sh";
    }
    if (!lock) lock = std::make_unique<ServerLock>();
    std::filesystem::create_directories(dir.path() + "/share/moriva");
    WriteFile(dir.path() + "/share/moriva/beep.data", BeepBytes());
    audio = platform::AudioSystem::create("pulse");
    player = std::make_unique<audio::c_play_wave_file_operation>(services.reporter, *audio,
                                                                 services.shell);
    recorder = std::make_unique<audio::c_rec_wave_file_operation>(services.reporter, *audio);
    ASSERT_EQ(player->Play_Init(), 0);
    ASSERT_EQ(recorder->Rec_Init(), 0);
  }
  void TearDown() override {
    if (recorder) {
      uint32_t a, c;
      int32_t b;
      recorder->RecWave_Stop(a, b, c);
      recorder->WaveInDevice_Close();
      recorder->WaveFile_Close();
    }
    if (player) {
      player->Play_Reset();
      player->WaveOutDevice_Close();
      player->WaveFile_Close();
    }
    player.reset();
    recorder.reset();
    audio.reset();
    queue.clear();  // what the devices handed back belongs to buffers now gone
  }

  void OpenPlayer(const std::vector<int16_t>& samples, int speed) {
    WriteFile(book, RecordingWav(samples));
    ASSERT_EQ(player->WaveFile_Open(book, 0), 0);
    ASSERT_EQ(player->WaveOutDevice_Query(-1), 0);
    ASSERT_EQ(player->WaveOutDevice_Open(-1, &queue, speed), 0);
  }
  void OpenRecorder() {
    ASSERT_EQ(recorder->WaveFile_Open(take), 0);
    ASSERT_EQ(recorder->WaveInDevice_Query(-1), 0);
    ASSERT_EQ(recorder->WaveInDevice_Open(-1, &queue), 0);
  }

  // Handles notifications until done() or the time limit; false on the time limit.
  bool Pump(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    platform::DeviceEvent e;
    while (!done()) {
      if (Clock::now() > end) return false;
      if (!queue.wait(e, std::chrono::milliseconds(200))) continue;
      lost += e.lostBytes;
      if (e.kind == platform::DeviceEventKind::CaptureData) {
        uint32_t bytes;
        int32_t passed;
        base::ResultCode r = recorder->Cont_RecWave_Set(e.device, e.header, bytes, passed, 0);
        EXPECT_TRUE(r == 0 || r == base::kRcRecEnd || r == base::kRcBufferNotDone) << r;
        if (r == base::kRcRecEnd) takeEnded = true;
        if (r == 0) ++captured;
      } else {
        uint32_t step;
        base::ResultCode r = player->Cont_PlayWave(e.device, e.header, false, step);
        EXPECT_TRUE(r == 0 || r == base::kRcPlayEnd || r == base::kRcBufferNotDone) << r;
        if (step) ++playedBuffers;
      }
    }
    return true;
  }
  std::vector<int16_t> Recorded() {
    uint32_t a, c;
    int32_t b;
    EXPECT_EQ(recorder->RecWave_Stop(a, b, c), 0);
    EXPECT_EQ(recorder->WaveInDevice_Close(), 0);
    EXPECT_EQ(recorder->WaveFile_Close(), 0);
    return AsSamples(ReadFile(take).substr(44));
  }
  bool PlayerDone() { return player->Get_Play_Status() == base::kRcPlayEnd; }
  // A source that has been idle may take a while before its first data: the signal
  // is played once the capture is under way.
  bool CaptureRunning() {
    return Pump([&] { return captured >= 5; }, std::chrono::seconds(10));
  }

  std::unique_ptr<ServerLock> lock;
  TempDir dir;
  Services services{dir.path()};
  platform::EventQueue queue;
  std::unique_ptr<platform::AudioSystem> audio;
  std::unique_ptr<audio::c_play_wave_file_operation> player;
  std::unique_ptr<audio::c_rec_wave_file_operation> recorder;
  std::string book = dir.file("book.wav"), take = dir.file("take.wav");
  uint64_t lost = 0;
  int captured = 0, playedBuffers = 0;
  bool takeEnded = false;
};

TEST_F(PulseTest, WhatIsPlayedIsRecordedAtTheSameLevel) {
  const std::vector<int16_t> chirp = Chirp(1.5, 300, 3000, 0.3);
  std::vector<int16_t> played(22050 / 2, 0);  // see LineOutputPlaysAtTwiceTheRate
  played.insert(played.end(), chirp.begin(), chirp.end());
  OpenPlayer(played, 2);
  OpenRecorder();
  ASSERT_EQ(recorder->RecWave(44100 * 4, 1, 1), 0);  // 4 s
  ASSERT_TRUE(CaptureRunning());
  ASSERT_EQ(player->PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  ASSERT_TRUE(Pump([&] { return takeEnded; }, std::chrono::seconds(20)));
  const std::vector<int16_t> got = Recorded();
  ASSERT_EQ(got.size(), 88200u);
  EXPECT_EQ(lost, 0u);

  // Where the chirp comes back: first roughly (by level), then exactly.
  const double level = Rms(chirp.data(), chirp.size());
  size_t coarse = 0;
  while (coarse + 100 < got.size() && Rms(&got[coarse], 100) < level / 4) coarse += 50;
  ASSERT_LT(coarse + chirp.size(), got.size() + 2000) << "the signal never came back";
  double best = -1;
  size_t at = 0;
  for (size_t off = coarse > 2000 ? coarse - 2000 : 0;
       off < coarse + 2000 && off + chirp.size() <= got.size(); ++off) {
    double dot = 0, energy = 0;
    for (size_t i = 0; i < chirp.size(); ++i)
      dot += double(chirp[i]) * got[off + i], energy += double(got[off + i]) * got[off + i];
    const double c = dot / std::sqrt(energy * level * level * double(chirp.size()) + 1);
    if (c > best) best = c, at = off;
  }
  EXPECT_GT(best, 0.9) << "correlation of the recording with the signal";
  const double db = 20 * std::log10(Rms(&got[at], chirp.size()) / level);
  EXPECT_LT(std::fabs(db), 1.0) << "level " << db << " dB at offset " << at;
}

TEST_F(PulseTest, NoBufferIsLostOverSixtySeconds) {
  OpenPlayer(SpeechLike(22050 * 61, 3), 2);
  OpenRecorder();
  ASSERT_EQ(recorder->RecWave(44100 * 60, 1, 1), 0);
  ASSERT_EQ(player->PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  ASSERT_TRUE(Pump([&] { return takeEnded; }, std::chrono::seconds(90)));
  EXPECT_EQ(captured, 600);
  EXPECT_EQ(lost, 0u);
  const platform::DeviceStats in = recorder->InDevice()->stats();
  const platform::DeviceStats out = player->m_hWaveOut->stats();
  EXPECT_EQ(in.overruns, 0u);
  EXPECT_EQ(in.dropouts, 0u);
  EXPECT_EQ(in.lostBytes, 0u);
  EXPECT_EQ(out.underruns, 0u);
  EXPECT_EQ(Recorded().size(), 60u * 22050);
  EXPECT_EQ(services.logText(), "");
}

TEST_F(PulseTest, PauseHoldsAndResetHandsEveryBufferBack) {
  OpenPlayer(SpeechLike(22050 * 5, 4), 2);
  OpenRecorder();
  ASSERT_EQ(player->PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
  ASSERT_EQ(recorder->RecWave(0xFFFFFFFF, 0, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_EQ(player->Play_Pause(1), 0);
  const size_t before = queue.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  uint32_t a, c;
  int32_t b;
  ASSERT_EQ(player->Play_Reset(), 0);
  ASSERT_EQ(recorder->RecWave_Stop(a, b, c), 0);
  // Nothing was handled: every buffer of each device came back exactly once, and
  // each one is refused now.
  std::vector<platform::DeviceEvent> events;
  platform::DeviceEvent e;
  while (queue.pop(e)) events.push_back(e);
  int played = 0, recorded = 0;
  for (auto& x : events) {
    uint32_t step, bytes;
    int32_t passed;
    if (x.kind == platform::DeviceEventKind::PlaybackDone) {
      ++played;
      EXPECT_EQ(player->Cont_PlayWave(x.device, x.header, false, step), base::kRcBufferNotDone);
    } else {
      ++recorded;
      EXPECT_EQ(recorder->Cont_RecWave_Set(x.device, x.header, bytes, passed, 0),
                base::kRcBufferNotDone);
    }
  }
  EXPECT_EQ(played, 10);
  EXPECT_EQ(recorded, 10);
  EXPECT_GE(before, 2u);  // capture buffers came while playback was paused...
  EXPECT_EQ(player->m_QueuedCount, 0);
  // ...and the device plays again after a reset.
  ASSERT_EQ(player->PlayWave(0, 4410 * 3, 0, kNoBeep), base::kRcPlayEnd);
  ASSERT_TRUE(Pump([&] { return PlayerDone(); }, std::chrono::seconds(10)));
}

// A zero-crossing estimate of the tone's frequency over the stretch of the recording
// where it is loud, and how long that part is.
void ToneIn(const std::vector<int16_t>& s, double& hz, double& seconds) {
  size_t first = s.size(), last = 0;
  for (size_t i = 0; i + 220 < s.size(); i += 110)
    if (Rms(&s[i], 220) > 2000) first = std::min(first, i), last = i + 220;
  if (first >= last) {
    hz = seconds = 0;
    return;
  }
  int crossings = 0;
  for (size_t i = first + 441; i + 441 < last; ++i) crossings += (s[i] < 0) != (s[i + 1] < 0);
  hz = crossings / 2.0 / (double(last - first - 882) / 22050);
  seconds = double(last - first) / 22050;
}

TEST_F(PulseTest, LineOutputPlaysAtTwiceTheRate) {
  // Half a second of silence first: a sink that takes on a new stream mixes it in
  // ahead of time, and its monitor misses what it had already passed on.
  std::vector<int16_t> tone(22050 / 2 + 22050);
  for (size_t i = 22050 / 2; i < tone.size(); ++i)
    tone[i] = int16_t(10000 * std::sin(2 * kPi * 500 * double(i) / 22050));
  for (int speed : {2, 7}) {
    TearDown();
    SetUp();
    captured = playedBuffers = 0;
    takeEnded = false;
    OpenPlayer(tone, speed);
    OpenRecorder();
    ASSERT_EQ(recorder->RecWave(44100 * 3, 1, 1), 0);
    ASSERT_TRUE(CaptureRunning());
    ASSERT_EQ(player->PlayWave(0, kToDataEnd, 0, kNoBeep), 0);
    ASSERT_TRUE(Pump([&] { return takeEnded; }, std::chrono::seconds(20)));
    double hz, seconds;
    ToneIn(Recorded(), hz, seconds);
    const double factor = speed == 7 ? 2 : 1;
    EXPECT_NEAR(hz, 500 * factor, 25 * factor) << "speed " << speed;
    EXPECT_NEAR(seconds, 1.0 / factor, 0.12) << "speed " << speed;
  }
}

}  // namespace
