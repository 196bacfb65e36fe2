// The bounds of the edits that remove or process a byte range: a range inside a
// sample, outside the data, backwards, or a processing type that does not exist is
// refused with 48 before anything is touched; the book, its phrases and its undo
// backups stay as they were.

#include "manage_fixture.h"

namespace {

using namespace manage_testing;
using base::kRcOk;
using base::kRcParameter;

const std::string kBook =
    "+++++.........."
    "++++++++++";  // 25 blocks, phrases at 0 and 14

class RangeEditTest : public ManageTest {
 protected:
  // The refusal left everything as it was, and the desk can still work the book.
  void ExpectUnchanged(const std::vector<uint32_t>& phrases) {
    EXPECT_TRUE(Same(ReadFile(book), original));
    EXPECT_FALSE(std::filesystem::exists(book + ".bak")) << "no update ran";
    EXPECT_EQ(Phrases(), phrases);
    EXPECT_EQ(engine->player.Get_DataLength(), uint32_t(original.size() - 44));
    EXPECT_NE(services.logText().find("パラメタ異常"), std::string::npos);
    EXPECT_EQ(services.prompter.pending(), 0u);
    ASSERT_EQ(engine->manager.Play_Preparation(0, base::kModePlay), kRcOk);
    RunToEnd();
    EXPECT_TRUE(ended);
  }
};

TEST_F(RangeEditTest, BadRangesAreRefusedAndChangeNothing) {
  const uint32_t length = 25 * B;
  struct Case {
    const char* what;
    bool filter;
    uint32_t a, b;
    int32_t type;
  } cases[] = {
      {"delete inside a sample", false, 1, 2, 0},
      {"delete ending inside a sample", false, 0, B + 1, 0},
      {"delete backwards", false, 2 * B, B, 0},
      {"delete past the end", false, 0, length + 2, 0},
      {"delete far outside", false, 4294967294u, 4294967294u, 0},
      {"filter inside a sample", true, 1, 2 * B, 2},
      {"filter past the end", true, B, length + B, 2},
      {"filter of type 0", true, 0, 2 * B, 0},
      {"filter of type 3", true, 0, 2 * B, 3},
      {"filter of type -1", true, 0, 2 * B, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(BookBlocks(kBook));
    const std::vector<uint32_t> phrases = Phrases();
    auto& m = engine->manager;
    services.prompter.expect("パラメータ異常", platform::Answer::Ok);
    shift = 1;
    const base::ResultCode r =
        c.filter ? m.Filter_Range(c.a, c.b, shift, 0.5f, c.type) : m.Delete_Range(c.a, c.b, shift);
    EXPECT_EQ(r, kRcParameter);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(m.State().m_State, base::kStateIdle);
    ExpectUnchanged(phrases);
  }
}

TEST_F(RangeEditTest, WholeFrameRangesUpToTheEndAreDone) {
  struct Case {
    bool filter;
    uint32_t a, b;
    uint32_t length;  // data length after the edit
  } cases[] = {
      {false, 2, 4410, 25 * B - 4408},  // any whole frames, not only whole buffers
      {false, 20 * B, 25 * B, 20 * B},  // up to the very end
      {false, 5 * B, 5 * B, 25 * B},    // an empty range
      {true, 0, 25 * B, 25 * B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    Open(BookBlocks(kBook));
    auto& m = engine->manager;
    ASSERT_EQ(c.filter ? m.Filter_Range(c.a, c.b, shift, 0.0f, 2) : m.Delete_Range(c.a, c.b, shift),
              kRcOk);
    EXPECT_EQ(engine->player.Get_DataLength(), c.length);
    EXPECT_EQ(DataOnDisk().size(), c.length);
  }
}

}  // namespace
