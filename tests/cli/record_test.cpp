// moriva-tool record, run as a program on the simulated capture device (which
// records MORIVA_SIM_INPUT), and without a sound server.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio/speed_reference.h"
#include "support/run_tool.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Runs the tool's record command on a simulated capture device and compares the finished file with
// the samples fed in. Record places the command and device choice before the test's arguments and
// names the input file in the environment; with an empty input the variable is left out and the
// device makes its own tone. The tests check the length, the lead-in and the refusals, including
// that a refused run leaves the disk as it was.
ToolRun Record(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), {"record", "--audio=sim"});
  std::vector<std::string> env{"MORIVA_SIM_CLOCK=manual"};
  if (!input.empty()) env.push_back("MORIVA_SIM_INPUT=" + input);
  return RunTool(args, "", env);
}

TEST(ToolRecord, RecordsTheInputForTheSecondsAskedAndFinishesTheFile) {
  TempDir dir;
  // Three seconds of input are more than the longest take of 2 s, so no case runs out of
  // microphone samples.
  const std::vector<int16_t> mic = SpeechLike(22050 * 3, 4);
  WriteFile(dir.file("mic.wav"), RecordingWav(mic));
  struct {
    std::string seconds;
    size_t samples;
    int leadIn;
  } cases[] = {{"1.5", 33075, 0}, {"0.25", 5512, 0}, {"2", 44100, 3}};
  // The sample count is cut, not rounded: 0.25 s * 22050 = 5512.5 gives 5512.
  for (auto& c : cases) {
    const std::string out = dir.file("take" + c.seconds + ".wav");
    ToolRun r = Record({out, "--seconds", c.seconds, "--lead-in", std::to_string(c.leadIn)},
                       dir.file("mic.wav"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int16_t> want(mic.begin(), mic.begin() + long(c.samples));
    // The lead-in is counted in steps of 2205 samples, 0.1 s, so 3 silences the first 6615
    // samples. It replaces the start of the take and adds no length: 2 s stay 44100 samples.
    std::fill(want.begin(), want.begin() + c.leadIn * 2205, 0);
    EXPECT_EQ(ReadFile(out), RecordingWav(want)) << c.seconds;
    EXPECT_NE(r.err.find("recorded"), std::string::npos);
  }
}

TEST(ToolRecord, WithoutAnInputFileTheSimulatedMicrophoneGivesATone) {
  TempDir dir;
  ASSERT_EQ(Record({dir.file("t.wav"), "--seconds", "0.5"}).status, 0);
  std::string wav = ReadFile(dir.file("t.wav"));
  // Half a second is 11025 samples, or 22050 bytes after the 44-byte header.
  ASSERT_EQ(wav.size(), 44u + 22050);
  EXPECT_NE(wav.substr(44), std::string(22050, '\0'));
}

TEST(ToolRecord, ExistingFilesAndBadArgumentsAreLeftAlone) {
  TempDir dir;
  WriteFile(dir.file("keep.wav"), "precious");
  WriteFile(
      dir.file("stereo.wav"),
      RiffWave(
          Bytes().chunk("fmt ", FormatBlock(1, 2, 44100, 16)).chunk("data", Bytes().zeros(8))));
  // Wrong arguments end with status 2; an existing output file or an input in another format ends
  // with status 1.
  struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
  } cases[] = {
      {{dir.file("keep.wav"), "--seconds", "1"}, "", 1, "already exists"},
      {{dir.file("a.wav")}, "", 2, "--seconds is required"},
      {{dir.file("a.wav"), "--seconds", "0"}, "", 2, "--seconds must be"},
      {{dir.file("a.wav"), "--seconds", "ten"}, "", 2, "--seconds must be"},
      {{dir.file("a.wav"), "--seconds", "90000"}, "", 2, "--seconds must be"},
      {{dir.file("a.wav"), "--seconds", "1", "--lead-in", "x"}, "", 2, "--lead-in"},
      {{dir.file("a.wav"), "--seconds", "1"},
       dir.file("stereo.wav"),
       1,
       "not in the recording format"},
  };
  for (auto& c : cases) {
    ToolRun r = Record(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.err << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(dir.file("keep.wav")), "precious");
  // This also covers the stereo input, whose command line is valid: the run fails without leaving
  // the output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.wav")));
}

TEST(ToolRecord, WithoutASoundServerTheMicrophoneMessageIsShownAndNothingIsCreated) {
  TempDir dir;
  ToolRun r = RunTool({"record", "--audio=pulse", dir.file("t.wav"), "--seconds", "1"}, "",
                      {"PULSE_SERVER=unix:" + dir.file("no-server")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("録音デバイスクエリーＮＧ（マイクの接続を確認してください）"),
            std::string::npos)
      << r.err;
  // A device that cannot be reached must not leave an empty recording, which would make a second
  // try fail with "already exists".
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.wav")));
}

}  // namespace
