// moriva-tool's commands and the files around them: a FIFO (or anything but a
// regular file) given as a WAV is refused at once, never waited on; speed and
// correct write beside OUT under a unique name, so no input is ever written or
// removed, and clear away what an earlier killed run left beside the same OUT.

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::vector<std::string> kNeutral = {"--target",   "0", "--gate",    "0",
                                           "--dynamics", "0", "--limiter", "0"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ToolFiles, AFifoIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should a command wait on the FIFO after all, a writer that comes and goes lets it
  // go on, so that the test ends (and fails on the message).
  std::atomic<bool> done = false;
  std::thread unblock([&] {
    for (int i = 0; i < 100 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!done) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ToolRun info = RunTool({"info", fifo});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out, "code=8\n");
  EXPECT_EQ(info.err, "ＷａｖｅファイルオープンＮＧ\n");
  const std::vector<std::vector<std::string>> commands{
      {"speed", "--type", "2", fifo, dir.file("out.wav")},
      {"play", "--audio=sim", fifo},
      Joined({"correct"}, Joined(kNeutral, {fifo, dir.file("out.wav")})),
      {"phrases", fifo},
  };
  for (const auto& args : commands) {
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("pipe.wav is a FIFO, not a regular file"), std::string::npos)
        << args[0] << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav"))) << args[0];
  }
  done = true;
  unblock.join();
}

TEST(ToolFiles, AnInputNamedLikeATemporaryFileIsNeverTouched) {
  const std::string wav = RecordingWav(std::vector<int16_t>(22050, 1000));
  struct {
    const char* command;
    std::string in;  // beside out.wav
  } cases[] = {
      {"speed", "out.wav.moriva-part"},     // the name speed once wrote to
      {"speed", ".out.wav.moriva-Ab12Cd"},  // the pattern of today's names
      {"correct", ".out.wav.moriva-Ab12Cd"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.in);
    TempDir dir;
    const std::string in = dir.file(c.in), out = dir.file("out.wav");
    WriteFile(in, wav);
    ToolRun r = std::string(c.command) == "speed"
                    ? RunTool({"speed", "--type", "2", in, out})
                    : RunTool(Joined({"correct"}, Joined(kNeutral, {in, out})));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(in), wav);
    EXPECT_EQ(ReadFile(out), wav);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  }
}

TEST(ToolFiles, LeftoversOfAKilledRunBesideTheSameOutputAreRemoved) {
  const std::string wav = RecordingWav(std::vector<int16_t>(4410, 7));
  for (const char* command : {"speed", "correct"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    WriteFile(in, wav);
    WriteFile(dir.file(".out.wav.moriva-Zz9Qq1"), "half a take");         // ours: removed
    WriteFile(dir.file(".other.wav.moriva-Zz9Qq1"), "another output's");  // kept
    WriteFile(dir.file("out.wav.moriva-Zz9Qq1"), "not our name");         // kept
    WriteFile(dir.file("target"), "a link's target");
    std::filesystem::create_symlink(dir.file("target"),
                                    dir.file(".out.wav.moriva-Link01"));    // kept
    std::filesystem::create_directory(dir.file(".out.wav.moriva-Dir001"));  // kept
    ToolRun r = std::string(command) == "speed"
                    ? RunTool({"speed", "--type", "2", in, out})
                    : RunTool(Joined({"correct"}, Joined(kNeutral, {in, out})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file(".out.wav.moriva-Zz9Qq1")));
    EXPECT_EQ(ReadFile(dir.file(".other.wav.moriva-Zz9Qq1")), "another output's");
    EXPECT_EQ(ReadFile(dir.file("out.wav.moriva-Zz9Qq1")), "not our name");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(".out.wav.moriva-Link01")));
    EXPECT_EQ(ReadFile(dir.file("target")), "a link's target");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(".out.wav.moriva-Dir001")));
    EXPECT_EQ(ReadFile(out), wav);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 7)
        << "no file of this run left";
  }
}

}  // namespace
