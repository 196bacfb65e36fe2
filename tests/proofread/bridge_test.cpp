// CProofreadFileMap over the in-process block: the three text forms, their reads,
// and what a send does without a window, without a block, or with a text too long.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sim/memory_shared_block.h"
#include "proofread/proofread_file_map.h"

namespace {

using proofread::CProofreadFileMap;

struct Posted {
  uint32_t message;
  int32_t wParam, lParam;
};

class Window final : public proofread::TimeMessageTarget {
 public:
  void PostTimeMessage(uint32_t m, int32_t w, int32_t l) override { posted.push_back({m, w, l}); }
  std::vector<Posted> posted;
};

std::string BlockText(platform::SharedBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.data()),
                     strnlen(reinterpret_cast<const char*>(b.data()), b.size()));
}

TEST(BridgeTest, FormsRoundTripThroughTheSharedBlock) {
  platform::MemorySharedBlock deskBlock, controlBlock;
  platform::MemoryNamedMutex deskMutex, controlMutex;
  CProofreadFileMap desk(deskBlock, deskMutex), control(controlBlock, controlMutex);
  ASSERT_TRUE(desk.OpenBridge(7001));
  ASSERT_TRUE(control.OpenBridge(7001));
  Window screen;

  // Path and time: 12.5 s ends in |12.500000 and reads back the same on the other side.
  ASSERT_TRUE(desk.SendPathTime(&screen, "/book/第1章.wav", 12.5));
  EXPECT_EQ(BlockText(controlBlock), "/book/第1章.wav|12.500000");
  std::string path;
  double seconds = 0;
  ASSERT_TRUE(control.ReadPathTime(path, seconds));
  EXPECT_EQ(path, "/book/第1章.wav");
  EXPECT_DOUBLE_EQ(seconds, 12.5);

  // A range change with shift -3.5 s: three numbers, read back in order.
  ASSERT_TRUE(desk.SendRangeChange(&screen, 10.0, 13.5, -3.5));
  EXPECT_EQ(BlockText(controlBlock), "10.000000|13.500000|-3.500000");
  double s = 0, e = 0, d = 0;
  ASSERT_TRUE(control.ReadRangeChange(s, e, d));
  EXPECT_DOUBLE_EQ(s, 10.0);
  EXPECT_DOUBLE_EQ(e, 13.5);
  EXPECT_DOUBLE_EQ(d, -3.5);

  ASSERT_TRUE(desk.SendPath(&screen, "/book/a.wav"));
  EXPECT_EQ(control.ReadPath(), "/book/a.wav");
  // A file name with '|' keeps it: the time follows the last one.
  ASSERT_TRUE(control.SendJump(&screen, "/book/a|b.wav", 3.25));
  ASSERT_TRUE(desk.ReadPathTime(path, seconds));
  EXPECT_EQ(path, "/book/a|b.wav");
  EXPECT_DOUBLE_EQ(seconds, 3.25);
  ASSERT_TRUE(control.SendMode(&screen, 2));

  ASSERT_EQ(screen.posted.size(), 5u);
  const std::vector<std::pair<int, int>> expected = {{2, 1}, {3, 0}, {2, 0}, {0, 0}, {1, 2}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen.posted[i].message, 7001u);
    EXPECT_EQ(screen.posted[i].wParam, expected[i].first) << i;
    EXPECT_EQ(screen.posted[i].lParam, expected[i].second) << i;
  }
  // Every copy held the lock, and none is left held.
  EXPECT_GE(deskMutex.locks(), 4);
  EXPECT_FALSE(deskMutex.held());
  EXPECT_FALSE(controlMutex.held());
}

TEST(BridgeTest, RefusedSendsWriteNothingAndPostNothing) {
  platform::MemorySharedBlock block;
  platform::MemoryNamedMutex mutex;
  CProofreadFileMap link(block, mutex);
  ASSERT_TRUE(link.OpenBridge(7002));
  Window screen;
  ASSERT_TRUE(link.SendPath(&screen, "/kept.wav"));
  screen.posted.clear();

  const std::string tooLong =
      "/" + std::string(1023, 'x');  // 1024 bytes: no room for the terminator
  struct Case {
    const char* what;
    bool sent;
  } cases[] = {
      {"no window: path", link.SendPath(nullptr, "/other.wav")},
      {"no window: path and time", link.SendPathTime(nullptr, "/other.wav", 1.0)},
      {"no window: range change", link.SendRangeChange(nullptr, 1, 2, -1)},
      {"no window: mode", link.SendMode(nullptr, 1)},
      {"text too long", link.SendPath(&screen, tooLong)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.sent) << c.what;
  EXPECT_TRUE(screen.posted.empty());
  EXPECT_EQ(link.ReadPath(), "/kept.wav");
  // The longest text that fits goes through whole.
  const std::string longest = "/" + std::string(1022, 'y');
  EXPECT_TRUE(link.SendPath(&screen, longest));
  EXPECT_EQ(link.ReadPath(), longest);
}

TEST(BridgeTest, WithoutTheBlockSendsDoNothingAndReadsAreEmpty) {
  for (bool blockFails : {true, false}) {
    platform::MemorySharedBlock block(blockFails);
    platform::MemoryNamedMutex mutex(!blockFails);
    CProofreadFileMap link(block, mutex);
    EXPECT_FALSE(link.OpenBridge(7003));
    Window screen;
    EXPECT_FALSE(link.SendPath(&screen, "/a.wav"));
    EXPECT_FALSE(link.SendPathTime(&screen, "/a.wav", 1));
    EXPECT_TRUE(screen.posted.empty());
    EXPECT_EQ(link.ReadPath(), "");
    std::string path = "x";
    double seconds = 9;
    EXPECT_FALSE(link.ReadPathTime(path, seconds));
    EXPECT_EQ(path, "");
    EXPECT_EQ(seconds, 0);
  }
}

TEST(BridgeTest, ReadsOfMalformedTextsGiveNothing) {
  platform::MemorySharedBlock block, other;
  platform::MemoryNamedMutex mutex, otherMutex;
  CProofreadFileMap link(block, mutex);
  ASSERT_TRUE(link.OpenBridge(1));
  ASSERT_TRUE(other.open(CProofreadFileMap::kBlockName, CProofreadFileMap::kBlockSize));
  auto put = [&](const std::string& text) {
    std::memset(other.data(), 0, other.size());
    std::memcpy(other.data(), text.data(), std::min(text.size(), other.size()));
  };
  for (const char* text :
       {"/a.wav", "/a.wav|", "/a.wav|1,5", "/a.wav|1.5x", "/a.wav| 1.5", "/a.wav|nan"}) {
    put(text);
    std::string path;
    double seconds = 0;
    EXPECT_FALSE(link.ReadPathTime(path, seconds)) << text;
  }
  for (const char* text : {"1|2", "1|2|3|4", "1|x|3", "||"}) {
    put(text);
    double s = 0, e = 0, d = 0;
    EXPECT_FALSE(link.ReadRangeChange(s, e, d)) << text;
  }
  // A block with no terminator at all reads as its 1024 bytes, never past them.
  put(std::string(1024, 'z'));
  EXPECT_EQ(link.ReadPath(), std::string(1024, 'z'));
}

}  // namespace
