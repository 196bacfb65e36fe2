// moriva-tool desk: scenario scripts on the simulated devices.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "support/run_tool.h"
#include "support/test_support.h"

using testing_support::ReadFile;
using testing_support::RecordingWav;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteFile;

namespace {

// One block of 0.1 s in bytes: 2205 samples of 2 bytes at 22050 Hz.
constexpr uint32_t B = 4410;

// Turns each character into 0.1 s of sound: a plus gives values of 3000 to 11999 times sign,
// anything else gives zeros. The block number shifts the values, so a block that lands in the
// wrong place shows up in a comparison.
std::vector<int16_t> Blocks(const std::string& pattern, int16_t sign) {
  std::vector<int16_t> s;
  for (size_t b = 0; b < pattern.size(); ++b)
    for (int i = 0; i < 2205; ++i)
      s.push_back(pattern[b] == '+' ? int16_t(sign * (3000 + (b * 31 + i) % 9000)) : int16_t(0));
  return s;
}

// Holds a book and a microphone file in a folder of its own. The book's samples are positive and
// the microphone's negative, so recorded audio cannot be mistaken for what was there. The folder
// must stay the first member, because the two paths are made from it.
struct Desk {
  TempDir dir;
  std::string book = dir.file("001.wav");
  std::string mic = dir.file("mic.wav");
  Desk(const std::string& bookPattern, const std::string& micPattern) {
    WriteFile(book, RecordingWav(Blocks(bookPattern, 1)));
    WriteFile(mic, RecordingWav(Blocks(micPattern, -1)));
  }
  ToolRun Run(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"desk", "--audio=sim", "--checkpoint-pause", "0", "--input", mic};
    // Extra options go in before the book, which has to remain the last argument.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(book);
    // Cache and data folders are redirected into the temporary folder, so runs share nothing with
    // each other or with the user's own files.
    return RunProgram(MORIVA_TOOL, args, script,
                      {"XDG_CACHE_HOME=" + dir.file("cache"), "XDG_DATA_HOME=" + dir.file("data")});
  }
};

// The values of the last "key=" lines of the output.
std::map<std::string, std::string> Last(const std::string& out) {
  std::map<std::string, std::string> v;
  std::istringstream lines(out);
  // A later line overwrites an earlier one with the same key, so after several commands result is
  // that of the last; lines without an equals sign are skipped.
  for (std::string line; std::getline(lines, line);)
    if (size_t eq = line.find('='); eq != std::string::npos)
      v[line.substr(0, eq)] = line.substr(eq + 1);
  return v;
}

TEST(ToolDesk, AnInPlaceRecordingAndItsStop) {
  Desk d(std::string(20, '+'), std::string(40, '+'));
  ToolRun r = d.Run("rec 4410 2\nrun 11\nprint\nstop\nprint\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The position ends at 4410 + 10 * 4410 = 48510: of eleven buffers run, ten are stored. The take
  // lies inside the book and overwrites it, so data_length stays 20 * 4410 = 88200.
  EXPECT_EQ(r.out,
            "result=0\n"
            "result=0\n"
            "mode=2\nstate=6\ncur=48510\nstart=4410\nin=-1\npaused=0\ndata_length=88200\nphrases=0 "
            "0\nmarks=\nbeeps=\n"
            "result=0\nshift=0\nrecorded=1\n"
            "mode=0\nstate=8\ncur=48510\nstart=4410\nin=-1\npaused=0\ndata_length=88200\nphrases=0 "
            "0\nmarks=\nbeeps=\n");
  const std::string book = ReadFile(d.book);
  const std::string mic = ReadFile(d.mic);
  EXPECT_EQ(book.substr(44 + B, 10 * B), mic.substr(44, 10 * B))
      << "the take landed at the record start";
}

TEST(ToolDesk, TheCountdownOfARehearsal) {
  // Loud for 0.5 s, silent until 3.0 s, then loud for 2 s. The script records nothing, so the
  // microphone file can be empty.
  Desk d("+++++" + std::string(25, '.') + std::string(20, '+'), "");
  ToolRun r = d.Run("inout 2 -\nprint\nplay 0 5\nrun 60\nprint\nstop\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // IN at 2.9 s: 2.1 s of silence; beeps while the silence and the audio are read.
  EXPECT_NE(r.out.find("state=4\n"), std::string::npos);
  // The beeps lie 44100 apart, which is one second in bytes.
  EXPECT_NE(r.out.find("beeps=88200 132300 176400\n"), std::string::npos) << r.out;
}

TEST(ToolDesk, UndoAskedAndAnswered) {
  for (bool yes : {false, true}) {
    Desk d(std::string(20, '+'), "");
    const std::string before = ReadFile(d.book);
    // The delete removes two blocks, 88200 - 8820 = 79380 bytes. Declining the undo gives result 1
    // and keeps the file cut; accepting brings back every byte.
    ToolRun r = d.Run("delete 0 8820\nundo\nprint\n", {yes ? "--yes" : "--no"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("の状態に戻します。"), std::string::npos);
    auto v = Last(r.out);
    EXPECT_EQ(v["result"], yes ? "0" : "1");
    EXPECT_EQ(v["data_length"], yes ? "88200" : "79380");
    EXPECT_EQ(ReadFile(d.book) == before, yes);
  }
}

TEST(ToolDesk, RangeEditsInsideASampleOrOutsideTheDataAreRefused) {
  Desk d(std::string(20, '+'), "");
  const std::string before = ReadFile(d.book);
  // Position 1 falls inside a 16-bit sample, 99999999 is past the 88200 bytes of data, and
  // 4294967295 is the largest 32-bit value, where a 32-bit sum would wrap round.
  ToolRun r = d.Run(
      "delete 1 2\ndelete 0 99999999\ndelete 4294967295 4294967295\n"
      "filter 0 8820 1 3\nfilter 0 8820 0.5 0\nfilter 1 8820 0.5 2\nprint\n");
  // A refused command shows in its result line and leaves the exit status at 0, unlike a line that
  // cannot be read, which makes it 2.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("result=48\nresult=48\nresult=48\nresult=48\nresult=48\nresult=48\n", 0),
            0u)
      << r.out;
  EXPECT_EQ(Last(r.out)["data_length"], "88200");
  EXPECT_EQ(ReadFile(d.book), before);
  EXPECT_FALSE(std::filesystem::exists(d.book + ".bak")) << "nothing to undo";
  EXPECT_NE(r.err.find("パラメータ異常"), std::string::npos);
}

TEST(ToolDesk, ARecordingCannotStartDuringPlayback) {
  Desk d(std::string(20, '+'), std::string(40, '+'));
  const std::string before = ReadFile(d.book);
  ToolRun r = d.Run("play 0 1\nrun 3\nrec 0 2\nprint\nrun 5\nstop\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Play and run succeed, the recording is refused with 50, and the mode is still 1, so the
  // refusal did not disturb the playback.
  EXPECT_NE(r.out.find("result=0\nresult=0\nresult=50\nmode=1\nstate=3\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("シーケンスＮＧ"), std::string::npos);
  EXPECT_EQ(ReadFile(d.book), before) << "the playback went on; nothing was recorded";
  EXPECT_FALSE(std::filesystem::exists(d.book + ".bak"));
}

TEST(ToolDesk, DroppedInputIsFilledWithWholeBuffersOfSilence) {
  Desk d(std::string(20, '.'), std::string(40, '+'));
  // Four buffers: the first is never stored, three are (the filter holds the fourth);
  // then 1000 bytes of input are lost before the next.
  ToolRun r = d.Run("rec 0 2\nrun 4\ndrop 1000\nrun 3\nprint\nstop\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("result=0\nresult=0\nresult=0\nresult=0\nmode=2\nstate=6\ncur=30870\n"),
            std::string::npos)
      << "4 buffers stored, one of silence, 2 more: positions stay on the 0.1 s grid\n"
      << r.out;
  const std::string book = ReadFile(d.book);
  const std::string mic = ReadFile(d.mic);
  // The position of 30870 is seven blocks, and the comparisons below need them all present. The
  // 1000 lost bytes become 4410 of silence, so after the gap byte 22050 of the book's data holds
  // byte 18640 of the input.
  ASSERT_GE(book.size(), 44 + 7 * B);
  EXPECT_TRUE(book.substr(44, 4 * B) == mic.substr(44, 4 * B));
  EXPECT_TRUE(book.substr(44 + 4 * B, B) == std::string(B, '\0'))
      << "the gap, as a whole buffer of silence";
  EXPECT_TRUE(book.substr(44 + 5 * B, 2 * B) == mic.substr(44 + 4 * B + 1000, 2 * B))
      << "the input after the gap";
}

TEST(ToolDesk, BadLinesAreReportedAndTheRestRuns) {
  Desk d(std::string(10, '+'), "");
  ToolRun r = d.Run("# a comment\nfly 1\nplay x 1\nprint   # trailing comment\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read 'fly 1'"), std::string::npos);
  // The comment line prints no result; the unknown command and the bad number give -1 each, and
  // print still runs after them.
  EXPECT_EQ(r.out.rfind("result=-1\nresult=-1\nmode=0\n", 0), 0u) << r.out;
  EXPECT_EQ(RunProgram(MORIVA_TOOL, {"desk", "--audio=sim", d.dir.file("missing.wav")}).status, 1);
}

}  // namespace
