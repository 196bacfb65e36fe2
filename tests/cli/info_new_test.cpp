// moriva-tool info and new, run as a program.

#include <gtest/gtest.h>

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

// Each test builds WAV files byte by byte in a temporary directory, runs the tool on them and
// checks exit status, standard output and standard error separately. The info tests compare the
// whole output text, so the order of the keys counts as much as their values. The new test
// compares the created file with the bytes that RecordingWav builds for no samples, and goes on to
// read it back through info.
TEST(ToolInfo, PrintsTheLayoutKeysInOrder) {
  TempDir dir;
  WriteFile(dir.file("book.wav"), RecordingWav(std::vector<int16_t>(22050, 3)));
  ToolRun r = RunTool({"info", dir.file("book.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 22050 samples take two bytes each, which gives data_length 44100, and the data follows the
  // plain 44-byte header.
  EXPECT_EQ(r.out,
            "code=0\ntag=1\nchannels=1\nrate=22050\nbyte_rate=44100\nblock_align=2\nbits=16\n"
            "data_offset=44\ndata_length=44100\n");
  EXPECT_EQ(r.err, "");
}

// A code other than 0 is not a failure by itself: a readable WAV in another format still gives
// status 0 and a full layout.
TEST(ToolInfo, AnotherFormatIsCode13AndStillSucceeds) {
  TempDir dir;
  Bytes body;
  // The LIST chunk shifts the data: 12 bytes of RIFF header, 24 of fmt chunk, 12 of LIST chunk and
  // 8 of data chunk header make data_offset 56.
  body.chunk("fmt ", FormatBlock(1, 2, 44100, 16))
      .chunk("LIST", Bytes().tag("INFO"))
      .chunk("data", Bytes().zeros(8));
  WriteFile(dir.file("cd.wav"), RiffWave(body));
  ToolRun r = RunTool({"info", dir.file("cd.wav")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "code=13\ntag=1\nchannels=2\nrate=44100\nbyte_rate=176400\nblock_align=4\nbits=16\n"
            "data_offset=56\ndata_length=8\n");
}

TEST(ToolInfo, AFailurePrintsOnlyTheCodeAndTheMessage) {
  TempDir dir;
  WriteFile(dir.file("nofmt.wav"), RiffWave(Bytes()));
  WriteFile(dir.file("text.wav"), "hello");
  // The code goes to standard output and the message to standard error, with status 1. A directory
  // fails like a missing file, with code 8, while an empty name has its own code 7.
  struct {
    std::string path;
    std::string out;
    std::string message;
  } cases[] = {
      {dir.file("nofmt.wav"), "code=10\n", "ＦＭＴチャンク検索ＮＧ\n"},
      {dir.file("text.wav"), "code=9\n", "ＲＩＦＦチャンク検索ＮＧ\n"},
      {dir.file("missing.wav"), "code=8\n", "ＷａｖｅファイルオープンＮＧ\n"},
      {dir.path(), "code=8\n", "ＷａｖｅファイルオープンＮＧ\n"},
      {"", "code=7\n", "ファイル名ＮＧ\n"},
  };
  for (auto& c : cases) {
    ToolRun r = RunTool({"info", c.path});
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, c.out) << c.path;
    EXPECT_EQ(r.err, c.message) << c.path;
  }
}

TEST(ToolNew, CreatesTheEmptyRecordingFileAndNeverClobbers) {
  TempDir dir;
  const std::string path = dir.file("take.wav");
  ToolRun r = RunTool({"new", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(path), RecordingWav({}));
  EXPECT_EQ(RunTool({"info", path}).out.find("data_length=0\n") != std::string::npos, true);

  // Real samples are put in place first, so that the refusal and the later --force can be told
  // apart by content: three samples survive the one and are gone after the other.
  WriteFile(path, RecordingWav({1, 2, 3}));
  r = RunTool({"new", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists"), std::string::npos);
  EXPECT_EQ(ReadFile(path), RecordingWav({1, 2, 3}));
  EXPECT_EQ(RunTool({"new", "--force", path}).status, 0);
  EXPECT_EQ(ReadFile(path), RecordingWav({}));

  // Missing parent folders are not created; the run fails with status 1.
  EXPECT_EQ(RunTool({"new", dir.file("no/folder/x.wav")}).status, 1);
}

TEST(Tool, HelpListsTheCommandsAndBadUsageIsStatus2) {
  ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("info FILE.wav"), std::string::npos);
  EXPECT_NE(help.out.find("new "), std::string::npos);
  // Status 2 marks a wrong command line, while status 1 in the other tests marks a file that could
  // not be handled.
  EXPECT_EQ(RunTool({"nonsense"}).status, 2);
  EXPECT_EQ(RunTool({"info"}).status, 2);
  EXPECT_EQ(RunTool({"info", "a", "b"}).status, 2);
  EXPECT_EQ(RunTool({"info", "--bogus", "a"}).status, 2);
  EXPECT_EQ(RunTool({}).status, 2);
}

}  // namespace
