// What a desk hears through the engine's listener: for a playback, for an in-place
// recording that grows the book and its update, for a take and its merge, and for
// an undo. At every notification the run state it heard is the manager's.

#include "manage_fixture.h"

namespace {

using namespace manage_testing;
using base::kRcOk;

// Counts and last values of every call; checks that what it heard matches the
// manager after each engine call.
class Heard final : public audio::EngineListener {
 public:
  void PositionChanged(uint32_t position) override {
    ++positions;
    run.m_CurPos = position;
  }
  void RunStateChanged(const base::RunState& state) override {
    ++states;
    run = state;
    if (state.m_State == base::kStateCapture) ++captures;
  }
  void LevelsChanged(int32_t rawDb, int32_t correctedDb) override {
    ++levels;
    if (rawDb != correctedDb) ++levelsDiffering;
    lastRawDb = rawDb;
  }
  void PhrasesChanged() override { ++phrases; }
  void DataGrew(uint32_t dataLength) override {
    ++grew;
    grewTo = dataLength;
  }
  void BookReplaced(const std::string& path, uint32_t from, uint32_t to) override {
    ++replaced;
    replacedPath = path;
    replacedFrom = from;
    replacedTo = to;
  }
  void RunEnded(base::ResultCode) override { ++ended; }
  void CheckpointMade() override { ++checkpoints; }

  base::RunState run;
  int positions = 0, states = 0, captures = 0, levels = 0, levelsDiffering = 0, phrases = 0;
  int grew = 0, replaced = 0, ended = 0, checkpoints = 0;
  uint32_t grewTo = 0, replacedFrom = 0, replacedTo = 0;
  int32_t lastRawDb = -96;
  std::string replacedPath;
};

class ListenerTest : public ManageTest {
 protected:
  void Listen() { engine->SetListener(&heard); }
  ~ListenerTest() override {
    if (engine) engine->SetListener(nullptr);
  }
  // Steps until the run ends, checking after each notification that the listener
  // heard the manager's run state.
  void RunHeard(int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      const int32_t keep = Step();
      ASSERT_TRUE(heard.run == engine->manager.State()) << "after notification " << i;
      if (keep != 1) return;
    }
  }
  Heard heard;
};

TEST_F(ListenerTest, APlaybackIsHeardToItsEnd) {
  Open(BookBlocks("++++++++++"));
  Listen();
  auto& m = engine->manager;
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  EXPECT_EQ(heard.run.m_Mode, base::kModePlay);
  EXPECT_EQ(heard.run.m_State, base::kStatePlayback);
  RunHeard();
  EXPECT_EQ(heard.ended, 1) << "the end of the data ends the run once";
  EXPECT_EQ(heard.run.m_CurPos, 10 * B);
  EXPECT_GE(heard.positions, 9);
  EXPECT_GE(heard.levels, 10);
  EXPECT_EQ(heard.levelsDiffering, 0) << "playback reports one level twice";
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_TRUE(heard.run == m.State());
  EXPECT_EQ(heard.run.m_State, base::kStateStopped);
  EXPECT_EQ(heard.replaced, 0);
  EXPECT_EQ(heard.checkpoints, 0) << "nothing changed on disk";
}

TEST_F(ListenerTest, AnInPlaceRecordingThatGrowsTheBookAndItsUpdateAreHeard) {
  Open(BookBlocks("+++++....."), MicBlocks(60));
  Listen();
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeOverwrite), kRcOk);
  EXPECT_EQ(heard.run.m_State, base::kStateCapture);
  EXPECT_EQ(heard.run.m_StartPos, 5 * B);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(Step(), 1);
    ASSERT_TRUE(heard.run == m.State()) << i;
  }
  // 15 buffers stored from 0.5 s: the book grew from 1 s to 2 s.
  EXPECT_EQ(heard.run.m_CurPos, 20 * B);
  EXPECT_GE(heard.grew, 1);
  EXPECT_EQ(heard.grewTo, 20 * B);
  EXPECT_GE(heard.levels, 16);
  // The neutral filter is a pure delay of one buffer: the raw level reported is that
  // of the buffer it gave back, so the two agree.
  EXPECT_GT(heard.lastRawDb, -96);
  EXPECT_EQ(heard.levelsDiffering, 0);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_TRUE(heard.run == m.State());
  EXPECT_EQ(heard.replaced, 1);
  EXPECT_EQ(heard.replacedPath, book);
  EXPECT_EQ(heard.replacedFrom, 5 * B);
  EXPECT_EQ(heard.replacedTo, 20 * B);
  EXPECT_GE(heard.phrases, 1);
  EXPECT_EQ(heard.checkpoints, 1) << "the caller shows the checkpoint; the engine never sleeps";
  EXPECT_EQ(heard.ended, 0) << "an unlimited recording ends with STOP, not by itself";
}

TEST_F(ListenerTest, ATakeHeardFromItsPreRollToItsMerge) {
  const std::vector<int16_t> samples = BookBlocks(
      "+++++.........."
      "+++++.........."
      "++++++++++");
  Open(samples, MicBlocks(100));
  Listen();
  auto& m = engine->manager;
  InOut(2, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeReplaceInOut), kRcOk);
  EXPECT_EQ(heard.run.m_State, base::kStateSilentLead);
  for (int i = 0; i < 400 && heard.run.m_State != base::kStateCapture; ++i) {
    ASSERT_EQ(Step(), 1);
    ASSERT_TRUE(heard.run == m.State()) << i;
  }
  ASSERT_EQ(heard.run.m_State, base::kStateCapture);
  EXPECT_EQ(heard.captures, 1);
  Steps(11);
  ASSERT_TRUE(heard.run == m.State());
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_DOUBLE_EQ(shift, -5.0 * B);
  EXPECT_EQ(heard.replaced, 1);
  EXPECT_EQ(heard.replacedFrom, 14 * B);
  EXPECT_EQ(heard.replacedTo, 35 * B) << "the audio after the take moved: it differs to the end";
  EXPECT_EQ(heard.checkpoints, 1);
  EXPECT_TRUE(heard.run == m.State());

  // Undo replaces the book again (and leaves it closed for the desk to open).
  services.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
  ASSERT_EQ(m.File_Restore(&queue, nullptr, 1), kRcOk);
  EXPECT_EQ(heard.replaced, 2);
  EXPECT_EQ(heard.replacedFrom, 0u);
  EXPECT_EQ(heard.replacedTo, audio::kToDataEnd);
  EXPECT_EQ(heard.run.m_State, base::kStateIdle);
  EXPECT_EQ(heard.checkpoints, 1);
}

TEST_F(ListenerTest, AFailedUpdateMakesNoCheckpoint) {
  Open(BookBlocks("+++++.........."
                  "++++++++++"),
       MicBlocks(100));
  Listen();
  auto& m = engine->manager;
  InOut(2, 2);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeInsert), kRcOk);
  for (int i = 0; i < 400 && heard.run.m_State != base::kStateCapture; ++i) ASSERT_EQ(Step(), 1);
  Steps(5);
  // The work file cannot be made: a folder is in its place.
  std::filesystem::create_directories(dir.file("book/001.MorivaWork"));
  services.prompter.answerAll(platform::Answer::Ok);
  EXPECT_NE(Stop(), kRcOk);
  EXPECT_EQ(heard.checkpoints, 0);
  EXPECT_EQ(heard.replaced, 0);
  EXPECT_TRUE(heard.run == m.State());
  EXPECT_EQ(heard.run.m_State, base::kStateStopped);
}

}  // namespace
