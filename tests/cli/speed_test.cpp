// moriva-tool speed, run as a program: what the player hands the device, to the
// bit, for every speed type; the device's format in the header; files left alone.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio/speed_reference.h"
#include "support/run_tool.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Runs the tool's speed command from one WAV file to another and compares the data with
// ReferencePlayback, or with the source where the samples must stay unchanged. DataOf strips the
// 44-byte header and needs a file at least that long. Further tests cover the header, a stereo
// format, empty data, and refused runs that must leave existing files intact.
std::vector<int16_t> DataOf(const std::string& wav) {
  std::vector<int16_t> s((wav.size() - 44) / 2);
  std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
  return s;
}

TEST(ToolSpeed, EverySpeedIsThePlayersStreamToTheBit) {
  TempDir dir;
  // The extra 1001 samples leave the length uneven: 111251 samples are 50 blocks of 2205 and a
  // remainder, so the end of the stream is compared as well.
  const std::vector<int16_t> speech = SpeechLike(22050 * 5 + 1001, 21);
  WriteFile(dir.file("in.wav"), RecordingWav(speech));
  // Types 2 and 7 are left to the next test, as they pass the samples on unchanged.
  for (int type : {1, 3, 4, 5, 6}) {
    const std::string out = dir.file("out" + std::to_string(type) + ".wav");
    ToolRun r = RunTool({"speed", "--type", std::to_string(type), dir.file("in.wav"), out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string wav = ReadFile(out);
    // The header is checked against one built for the same number of samples, because the length
    // of the output differs from that of the input. Only the first 44 bytes matter here, so the
    // sample values can be zero.
    EXPECT_EQ(wav.substr(0, 44),
              RecordingWav(std::vector<int16_t>(DataOf(wav).size())).substr(0, 44));
    EXPECT_EQ(DataOf(wav), ReferencePlayback(speech, type)) << type;
  }
}

TEST(ToolSpeed, NormalSpeedCopiesAndLineOutputDoublesTheRateInTheHeader) {
  TempDir dir;
  const std::vector<int16_t> s = SpeechLike(22050 + 77, 3);
  WriteFile(dir.file("in.wav"), RecordingWav(s));
  ASSERT_EQ(RunTool({"speed", "--type=2", dir.file("in.wav"), dir.file("x1.wav")}).status, 0);
  EXPECT_EQ(ReadFile(dir.file("x1.wav")), RecordingWav(s));
  ASSERT_EQ(RunTool({"speed", "--type=7", dir.file("in.wav"), dir.file("line.wav")}).status, 0);
  ToolRun info = RunTool({"info", dir.file("line.wav")});
  EXPECT_NE(info.out.find("rate=44100\nbyte_rate=44100\nblock_align=2\n"), std::string::npos)
      << info.out;
  // Type 7 changes no sample: the higher speed comes from the rate in the header, 44100 in place
  // of 22050.
  EXPECT_EQ(DataOf(ReadFile(dir.file("line.wav"))), s);
}

TEST(ToolSpeed, AnotherFormatKeepsItsFormat) {
  TempDir dir;
  Bytes body;
  body.chunk("fmt ", FormatBlock(1, 2, 44100, 16))
      .chunk("data", Bytes().samples(SpeechLike(5000, 1)));
  WriteFile(dir.file("cd.wav"), RiffWave(body));
  ASSERT_EQ(RunTool({"speed", "--type", "2", dir.file("cd.wav"), dir.file("out.wav")}).status, 0);
  ToolRun info = RunTool({"info", dir.file("out.wav")});
  EXPECT_NE(info.out.find("channels=2\nrate=44100\nbyte_rate=176400\nblock_align=4\n"),
            std::string::npos);
  // 5000 samples of two bytes give 10000 bytes, whichever way they are spread over the two
  // channels.
  EXPECT_NE(info.out.find("data_length=10000\n"), std::string::npos);
}

TEST(ToolSpeed, AnEmptyFileGivesAnEmptyFile) {
  TempDir dir;
  WriteFile(dir.file("in.wav"), RecordingWav({}));
  ASSERT_EQ(RunTool({"speed", "--type", "4", dir.file("in.wav"), dir.file("out.wav")}).status, 0);
  EXPECT_EQ(ReadFile(dir.file("out.wav")), RecordingWav({}));
}

TEST(ToolSpeed, BadInputLeavesEverythingAsItWas) {
  TempDir dir;
  WriteFile(dir.file("in.wav"), RecordingWav({1, 2, 3}));
  WriteFile(dir.file("keep.wav"), "precious");
  // Status 2 stands for a wrong command line and 1 for files. The last case names an output that
  // exists too, but the message must say that it is the input itself.
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"speed", dir.file("in.wav"), dir.file("o.wav")}, 2, "--type is required"},
      {{"speed", "--type", "8", dir.file("in.wav"), dir.file("o.wav")}, 2, "--type must be 1 to 7"},
      {{"speed", "--type", "2", dir.file("in.wav")}, 2, "IN.wav and OUT.wav expected"},
      {{"speed", "--type", "2", dir.file("none.wav"), dir.file("o.wav")},
       1,
       "ＷａｖｅファイルオープンＮＧ"},
      {{"speed", "--type", "2", dir.file("in.wav"), dir.file("keep.wav")}, 1, "already exists"},
      {{"speed", "--type", "2", dir.file("in.wav"), dir.file("in.wav")}, 1, "is IN.wav"},
  };
  for (auto& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.wav")));
  // A leftover under the temporary name counts as a change as well.
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.wav.moriva-part")));
  EXPECT_EQ(ReadFile(dir.file("keep.wav")), "precious");
  EXPECT_EQ(ReadFile(dir.file("in.wav")), RecordingWav({1, 2, 3}));
  // The same output path that was refused above is replaced with --force, and type 2 makes it an
  // exact copy of the input.
  ASSERT_EQ(
      RunTool({"speed", "--force", "--type", "2", dir.file("in.wav"), dir.file("keep.wav")}).status,
      0);
  EXPECT_EQ(ReadFile(dir.file("keep.wav")), RecordingWav({1, 2, 3}));
}

}  // namespace
