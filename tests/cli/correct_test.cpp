// moriva-tool correct, run as a program: the corrected file is time-aligned with its
// input, the calibration figures are printed, and bad input leaves no file behind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::FormatBlock;
using testing_support::ReadFile;
using testing_support::RecordingWav;
using testing_support::RiffWave;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteFile;

namespace {

// Gives repeatable noise: the same seed yields the same samples, which lets a later test rebuild
// its input for comparison.
std::vector<int16_t> Noise(size_t n, int amplitude, uint32_t seed) {
  std::vector<int16_t> s(n);
  // The shift drops the generator's low bits, which repeat after short periods. The remainder lies
  // in 0..2 * amplitude, so the sample lies in -amplitude..amplitude; at 32767 that just fits 16
  // bits and leaves out -32768.
  for (auto& v : s)
    v = int16_t(int(((seed = seed * 1664525u + 1013904223u) >> 8) % uint32_t(2 * amplitude + 1)) -
                amplitude);
  return s;
}

// Builds the exact text the tool is expected to print, to six decimals, so expected figures need
// the same precision as the tool's own.
std::string Lines(double threshold, int count, double mean) {
  char text[160];
  std::snprintf(text, sizeof text,
                "noise_threshold_db=%.6f\ndc_history_count=%d\ndc_history_mean=%.6f\n", threshold,
                count, mean);
  return text;
}

// Besides switching the processing off, this list uses both ways of giving an option: the value as
// the next argument, and joined with an equals sign.
const std::vector<std::string> kNeutral = {"correct", "--target",   "0", "--gate",
                                           "0",       "--dynamics", "0", "--limiter=0"};

TEST(ToolCorrect, NeutralSettingsGiveTheInputBack) {
  // The lengths cover no samples, a single one, exactly 0.1 s (2205), and one second with 333
  // samples over, which ends in a partial block.
  for (size_t n : {0u, 1u, 2205u, 22050u + 333u}) {
    TempDir dir;
    const std::string wav = RecordingWav(Noise(n, 32767, uint32_t(n + 1)));
    WriteFile(dir.file("in.wav"), wav);
    std::vector<std::string> args = kNeutral;
    args.insert(args.end(), {dir.file("in.wav"), dir.file("out.wav")});
    ToolRun r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // With neither a noise nor a speech file, the threshold is the silence level of -96 and the
    // history is empty.
    EXPECT_EQ(r.out, Lines(-96, 0, 0));
    EXPECT_EQ(ReadFile(dir.file("out.wav")), wav) << n << " samples";
  }
}

// Twenty phrases of four 0.25 s syllables of a 150 Hz tone, between half seconds of
// silence.
std::vector<int16_t> Phrases(double amplitude, int16_t& peak) {
  std::vector<int16_t> s;
  peak = 0;
  // Each round adds 0.5 s of silence and 1 s of tone, so the whole signal lasts 20 * 1.5 + 0.5 =
  // 30.5 s.
  for (int p = 0; p < 20; ++p) {
    s.insert(s.end(), 11025, 0);
    for (int i = 0; i < 22050; ++i) {
      const double t = i / 22050.0;
      // The cosine term swings between 0 and 1 four times a second and is 0 at every multiple of
      // 0.25 s, which separates the syllables.
      const double v =
          amplitude * (0.5 - 0.5 * std::cos(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 150 * t);
      s.push_back(int16_t(std::lround(v)));
      // Taken from the rounded sample, not from v, so the expected level rests on the same
      // integers that go into the file.
      peak = std::max<int16_t>(peak, int16_t(std::abs(s.back())));
    }
  }
  // Closing silence, so that the last phrase is followed by a pause like the others.
  s.insert(s.end(), 11025, 0);
  return s;
}

TEST(ToolCorrect, CalibratesFromNoiseAndSpeechAndKeepsTheLength) {
  TempDir dir;
  int16_t peak = 0;
  const std::vector<int16_t> speech = Phrases(16000, peak);
  // Eleven blocks of 0.1 s at a constant 100.
  WriteFile(dir.file("noise.wav"), RecordingWav(std::vector<int16_t>(11 * 2205, 100)));
  WriteFile(dir.file("speech.wav"), RecordingWav(speech));
  const std::string in = RecordingWav(speech);
  WriteFile(dir.file("in.wav"), in);
  ToolRun r = RunTool({"correct", "--noise", dir.file("noise.wav"), "--speech",
                       dir.file("speech.wav"), dir.file("in.wav"), dir.file("out.wav")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Room noise of 100 (-50.3 dB): the gate threshold is 15 dB above it, 562.
  const double entry = float(20 * std::log10(peak / 32768.0));
  // Sixteen of the twenty phrases are counted. They are all identical, so the mean equals the
  // level of one, whichever sixteen they are.
  EXPECT_EQ(r.out, Lines(20 * std::log10(562 / 32767.0), 16, entry));
  const std::string out = ReadFile(dir.file("out.wav"));
  EXPECT_EQ(out.size(), in.size());
  EXPECT_NE(out, in);

  // Without the speech, only the noise figures change.
  r = RunTool(
      {"correct", "--noise", dir.file("noise.wav"), dir.file("in.wav"), dir.file("out.wav")});
  EXPECT_EQ(r.out, Lines(20 * std::log10(562 / 32767.0), 0, 0));
}

TEST(ToolCorrect, BadInputLeavesNoFileAndAnExistingOutputAsItWas) {
  TempDir dir;
  WriteFile(dir.file("in.wav"), RecordingWav(Noise(5000, 3000, 2)));
  Bytes stereo;
  stereo.chunk("fmt ", FormatBlock(1, 2, 44100, 16)).chunk("data", Bytes().zeros(8));
  WriteFile(dir.file("cd.wav"), RiffWave(stereo));
  WriteFile(dir.file("text.wav"), "not a wave file");
  const std::string old = RecordingWav({1, 2, 3});
  WriteFile(dir.file("old.wav"), old);
  const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
  // Status 1 goes with files that cannot be used, status 2 with a faulty command line; message is
  // a part of the error text.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"correct", dir.file("missing.wav"), out}, 1, "cannot open"},
      {{"correct", dir.file("cd.wav"), out}, 1, "not mono 22050 Hz 16-bit PCM"},
      {{"correct", dir.file("text.wav"), out}, 1, "code 9"},
      {{"correct", "--noise", dir.file("cd.wav"), in, out}, 1, "not mono"},
      {{"correct", "--speech", dir.file("missing.wav"), in, out}, 1, "cannot open"},
      {{"correct", in, in}, 1, "is also an input"},
      {{"correct", "--noise", in, dir.file("text.wav"), in}, 1, "code 9"},
      {{"correct", "--target", "1", in, out}, 2, "--target must lie within -90..0"},
      {{"correct", "--target", "-90.5", in, out}, 2, "--target must lie within"},
      {{"correct", "--dynamics", "201", in, out}, 2, "--dynamics must lie within 0..200"},
      {{"correct", "--gate", "abc", in, out}, 2, "--gate needs a number"},
      {{"correct", "--limiter", "", in, out}, 2, "--limiter needs a number"},
      {{"correct", in}, 2, "IN.wav and OUT.wav expected"},
      {{"correct", "--gain", "2", in, out}, 2, "unknown option"},
      {{"correct", "--noise", dir.file("text.wav"), in, dir.file("old.wav")}, 1, "code 9"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  // The last case named old.wav as its output but failed on the noise file, so the old content has
  // to survive.
  EXPECT_EQ(ReadFile(dir.file("old.wav")), old);
  EXPECT_EQ(ReadFile(in), RecordingWav(Noise(5000, 3000, 2)));
  size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    files += entry.is_regular_file();
  // The four are in.wav, cd.wav, text.wav and old.wav, all written by the test itself.
  EXPECT_EQ(files, 4u) << "a temporary file was left behind";

  // A successful run replaces the existing output.
  ToolRun r = RunTool({"correct", in, dir.file("old.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.file("old.wav")).size(), ReadFile(in).size());
}

}  // namespace
