// moriva-tool play, run as a program on the simulated playback device (what it
// played is written to MORIVA_SIM_OUTPUT), and without a sound server.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio/speed_reference.h"
#include "support/run_tool.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Runs the tool's play command on a simulated device and compares what the device received, sample
// by sample, with the source or with a reference stream. Play puts the command and the device
// choice in front of the test's arguments and passes clock and output file through the
// environment; Played then reads that output file from the same directory. Played must therefore
// follow a Play call with the same TempDir, and it sees the result of the latest one. The last
// test goes round both helpers to run without the simulated device.
ToolRun Play(const TempDir& dir, std::vector<std::string> args, const char* clock = "manual") {
  args.insert(args.begin(), {"play", "--audio=sim"});
  return RunTool(
      args, "",
      {std::string("MORIVA_SIM_CLOCK=") + clock, "MORIVA_SIM_OUTPUT=" + dir.file("played.wav")});
}

std::vector<int16_t> Played(const TempDir& dir) {
  std::string wav = ReadFile(dir.file("played.wav"));
  // The size is compared first because wav.size() - 44 is unsigned and would wrap to a huge count
  // for a file shorter than its header.
  std::vector<int16_t> s(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
  if (!s.empty()) std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
  return s;
}

TEST(ToolPlay, PlaysTheRangeAndSaysSo) {
  TempDir dir;
  const std::vector<int16_t> s = SpeechLike(22050 * 2, 8);
  WriteFile(dir.file("book.wav"), RecordingWav(s));
  ToolRun r = Play(dir, {dir.file("book.wav"), "--from", "8820", "--to", "30000"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The options are byte offsets and the samples two bytes wide, so 8820 and 30000 become samples
  // 4410 and 15000, the end being exclusive. These 10590 samples last 0.48 s, reported as 0.5 s.
  EXPECT_EQ(Played(dir), std::vector<int16_t>(s.begin() + 4410, s.begin() + 15000));
  EXPECT_NE(r.err.find("played 0.5 s of"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(ToolPlay, ASpeedPlaysTheSpeedChangedStream) {
  TempDir dir;
  const std::vector<int16_t> s = SpeechLike(22050 * 3, 9);
  WriteFile(dir.file("book.wav"), RecordingWav(s));
  ASSERT_EQ(Play(dir, {dir.file("book.wav"), "--speed", "5"}).status, 0);
  EXPECT_EQ(Played(dir), ReferencePlayback(s, 5));
}

TEST(ToolPlay, TheRealTimeClockPlaysTheWholeFileToo) {
  TempDir dir;
  const std::vector<int16_t> s = SpeechLike(6615, 2);
  WriteFile(dir.file("book.wav"), RecordingWav(s));
  ASSERT_EQ(Play(dir, {dir.file("book.wav")}, "realtime").status, 0);
  EXPECT_EQ(Played(dir), s);
}

TEST(ToolPlay, BadRangesAndFilesAreRefused) {
  TempDir dir;
  // 4410 samples are 8820 bytes, so 8822 is the nearest whole-sample offset past the end. The
  // reversed range stays inside the data and fails just for its order.
  WriteFile(dir.file("book.wav"), RecordingWav(std::vector<int16_t>(4410)));
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{dir.file("book.wav"), "--from", "8822"}, 2, "past the end of the data (8820 bytes)"},
      {{dir.file("book.wav"), "--to", "9000"}, 2, "past the end"},
      {{dir.file("book.wav"), "--from", "4410", "--to", "100"}, 2, "must not be before --from"},
      {{dir.file("book.wav"), "--from", "3"}, 2, "whole sample frames"},
      {{dir.file("book.wav"), "--from", "-4"}, 2, "--from must be a byte offset"},
      {{dir.file("book.wav"), "--speed", "0"}, 2, "--speed must be 1 to 7"},
      {{dir.file("none.wav")}, 1, "ＷａｖｅファイルオープンＮＧ"},
  };
  for (auto& c : cases) {
    ToolRun r = Play(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.err << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

TEST(ToolPlay, WithoutASoundServerTheHeadphoneMessageIsShown) {
  TempDir dir;
  WriteFile(dir.file("book.wav"), RecordingWav({1, 2, 3, 4}));
  // The socket path lies in the new temporary directory where nothing listens, so the connection
  // fails even on a machine that runs a sound server.
  ToolRun r = RunTool({"play", "--audio=pulse", dir.file("book.wav")}, "",
                      {"PULSE_SERVER=unix:" + dir.file("no-server")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("再生デバイスクエリーＮＧ（ヘッドフォンの接続を確認してください）"),
            std::string::npos)
      << r.err;
}

}  // namespace
