// moriva-tool phrases, run as a program: stdout carries the phrase starts and nothing
// else; --mark-file writes the table beside the WAV and keeps the marks there.

#include <filesystem>

#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/test_support.h"

using testing_support::ReadFile;
using testing_support::RecordingWav;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteFile;

namespace {

// One character a 0.1 s block: '.' quiet (peak 292), '+' one sample of 293.
std::string PatternWav(const std::string& pattern) {
  std::vector<int16_t> s;
  for (char c : pattern) {
    // A block is 2205 samples, 0.1 s at 22050 Hz and 4410 bytes, so block n of the pattern starts
    // at byte n * 4410.
    std::vector<int16_t> block(2205, 0);
    // The negative peak makes the sign count too: a quiet block reaches 292 on both sides of zero
    // and must still be quiet.
    block[9] = -292;
    block[2000] = c == '+' ? 293 : 292;
    s.insert(s.end(), block.begin(), block.end());
  }
  return RecordingWav(s);
}

TEST(ToolPhrases, PrintsTheStartOfEveryPhrase) {
  TempDir dir;
  const std::string wav = dir.file("book.wav");
  // The loud blocks are 0, 5 and 9, with four quiet blocks in the first gap and three in the
  // second. The starts expected for blocks 5 and 9 lie one block before them: 4 * 4410 = 17640 and
  // 8 * 4410 = 35280.
  WriteFile(wav, PatternWav("+....+...+"));
  // Separation 3 accepts the gap of four quiet blocks but not the gap of three, separation 1
  // accepts both and 29 neither. The first case shows that 3 is also the default. The output
  // begins with a 0 of its own, and the second 0 is the phrase in block 0.
  struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{}, "0\n0\n17640\n"},
      {{"--separation", "3"}, "0\n0\n17640\n"},
      {{"--separation=1"}, "0\n0\n17640\n35280\n"},
      {{"--separation", "29"}, "0\n0\n"},
  };
  for (auto& c : cases) {
    std::vector<std::string> args{"phrases"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(wav);
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // With no samples even the leading 0 is absent, and the run still succeeds.
  WriteFile(wav, RecordingWav({}));
  ToolRun empty = RunTool({"phrases", wav});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  // None of the runs above had --mark-file, so no table may have appeared beside the WAV.
  EXPECT_FALSE(std::filesystem::exists(dir.file("book.mrk")));
}

TEST(ToolPhrases, MarkFileKeepsTheMarksAndTakesTheNewTable) {
  TempDir dir;
  const std::string wav = dir.file("Book.WAV");
  WriteFile(wav, PatternWav("+....+...+"));
  // A stored table of this separation is analysed anew all the same.
  WriteFile(dir.file("Book.mrk"), "22050\r\n4410\r\nphrase information1\r\n0\r\n8820\r\n");
  // The marks 22050 and 4410 come back in ascending order, and the table is the one for separation
  // 1, with 35280 in it. With --mark-file the starts go to the file and standard output stays
  // empty.
  ToolRun r = RunTool({"phrases", "--mark-file", "--separation", "1", wav});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir.file("Book.mrk")),
            "4410\r\n22050\r\nphrase information1\r\n0\r\n0\r\n17640\r\n35280\r\n");
  // Without one it is made.
  WriteFile(dir.file("new.wav"), PatternWav("..+"));
  ASSERT_EQ(RunTool({"phrases", "--mark-file", dir.file("new.wav")}).status, 0);
  // The loud block is block 2, so its start is block 1, byte 4410. The 3 in the heading is the
  // default separation.
  EXPECT_EQ(ReadFile(dir.file("new.mrk")), "phrase information3\r\n0\r\n4410\r\n");
}

TEST(ToolPhrases, AMarkFileInErrorIsLeftAlone) {
  TempDir dir;
  // Two blocks make 8820 bytes of data, so 8822 is the nearest whole-sample offset past the end.
  WriteFile(dir.file("book.wav"), PatternWav("++"));
  for (std::string text : {"88200\r\n-5\r\n",
                           "\xEF\xBB\xBF"
                           "4410\r\n",
                           "4410\r\n1.5\r\n", "bad\r\n", "17641\r\n", "8822\r\n"}) {
    WriteFile(dir.file("book.mrk"), text);
    ToolRun r = RunTool({"phrases", "--mark-file", dir.file("book.wav")});
    EXPECT_EQ(r.status, 1) << text;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("マークファイルデータ異常"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.file("book.mrk")), text);
    // The braces give a default directory_iterator, which is the end iterator, so this counts the
    // entries: the WAV and its mark file. A backup or a leftover temporary file would make it
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "nothing moved aside";
  }
  // Empty lines and any run of line ends are no entries.
  WriteFile(dir.file("book.mrk"), "4410\r\r\n\r\n\n\rphrase information3\r\n0\r\n");
  ToolRun r = RunTool({"phrases", "--mark-file", dir.file("book.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The file is written back in one regular form, with one CR LF after each entry, and the old
  // table is replaced by the one for the pattern of two loud blocks.
  EXPECT_EQ(ReadFile(dir.file("book.mrk")), "4410\r\nphrase information3\r\n0\r\n0\r\n");
}

TEST(ToolPhrases, WrongUseAndUnreadableFiles) {
  TempDir dir;
  WriteFile(dir.file("book.wav"), PatternWav("+"));
  // The content is a valid recording, so with --mark-file it is the file name alone that gets this
  // one refused.
  WriteFile(dir.file("book.raw"), PatternWav("+"));
  testing_support::Bytes body;
  body.chunk("fmt ", testing_support::FormatBlock(1, 2, 44100, 16))
      .chunk("data", testing_support::Bytes().zeros(8));
  WriteFile(dir.file("cd.wav"), testing_support::RiffWave(body));
  // Separation 7 is refused although 29 is accepted elsewhere, so the allowed values are not one
  // continuous range. Where the number is left out, the path is taken as the value and refused as
  // such.
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"phrases"}, 2, "one WAV file expected"},
      {{"phrases", dir.file("book.wav"), dir.file("book.wav")}, 2, "one WAV file expected"},
      {{"phrases", "--separation", "0", dir.file("book.wav")}, 2, "--separation must be"},
      {{"phrases", "--separation", "7", dir.file("book.wav")}, 2, "--separation must be"},
      {{"phrases", "--separation", "3s", dir.file("book.wav")}, 2, "--separation must be"},
      {{"phrases", "--separation", dir.file("book.wav")}, 2, "--separation must be"},
      {{"phrases", "--loud", dir.file("book.wav")}, 2, "unknown option --loud"},
      {{"phrases", "--mark-file", dir.file("book.raw")}, 2, "ends in .wav"},
      {{"phrases", dir.file("missing.wav")}, 1, "ＷａｖｅファイルオープンＮＧ"},
      {{"phrases", dir.file("cd.wav")}, 1, "not in the recording format"},
  };
  for (auto& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
