// The runs of the wave audio manager on the simulated devices: playback, the
// pre-roll with its countdown, in-place recordings, takes, pause and resume,
// record standby, and the notifications a state does not expect.

#include "manage_fixture.h"

namespace {

using namespace manage_testing;
using base::kRcOk;

// Indices of the beep buffers in what was played.
std::vector<size_t> BeepIndices(const std::vector<uint8_t>& played) {
  const std::string beep = BeepBytes();
  std::vector<size_t> at;
  for (size_t i = 0; i + B <= played.size(); i += B)
    if (std::memcmp(played.data() + i, beep.data(), B) == 0) at.push_back(i / B);
  return at;
}

TEST_F(ManageTest, PlaybackPlaysToTheEndOfTheDataAndEnds) {
  std::vector<int16_t> samples = BookBlocks("..++++....+++++.");
  samples.resize(samples.size() + 1000, 777);  // a last block that is short
  Open(samples);
  auto& m = engine->manager;
  EXPECT_EQ(m.m_Mode, 0);
  EXPECT_EQ(m.m_State, 0);
  EXPECT_EQ(m.m_InPos, -1);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  EXPECT_EQ(m.m_State, base::kStatePlayback);
  RunToEnd();
  ASSERT_TRUE(ended);
  const std::vector<uint8_t> played = sim->played();
  EXPECT_TRUE(Same(std::string(played.begin(), played.end()), Bytes(samples)));
  EXPECT_EQ(m.m_CurPos, 17 * B) << "one step of 4410 per buffer heard";
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(m.m_State, base::kStateStopped);
  EXPECT_EQ(m.m_Mode, 0);
  // A notification now is not expected: it changes nothing.
  int32_t peak = 0, keep = 0;
  platform::WaveHeader h;
  EXPECT_EQ(m.Reception_WinProc_Play(nullptr, &h, peak, keep), base::kRcUnexpectedMessage);
  EXPECT_EQ(m.m_State, base::kStateStopped);
}

TEST_F(ManageTest, ThePreRollCountsDownThreeTwoOneSecondsBeforeIn) {
  // Phrases start at 0, 3.0 s, 4.9 s, 7 s and 12 s (a phrase starts one block before
  // its first loud block; sound from the first block gives an empty phrase 0).
  std::string pattern(200, '.');
  for (int loud : {0, 31, 50, 71, 121}) pattern.replace(size_t(loud), 8, "++++++++");
  struct Case {
    uint16_t inPhrase;
    uint32_t in;
    uint32_t leadBuffers;  // what the pre-roll plays before IN
    uint32_t audioFrom;    // the audio part starts here in the book
  } cases[] = {
      {1, 0, 50, 0},             // 5 s of silence
      {2, 30 * B, 50, 0},        // 2 s of silence, then the audio from 0
      {3, 49 * B, 49, 0},        // no silence: the audio from 0 to 4.9 s
      {5, 120 * B, 50, 70 * B},  // from the phrase that holds 7 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Open(BookBlocks(pattern));
    auto& m = engine->manager;
    InOut(c.inPhrase, 0xFFFF);
    ASSERT_EQ(m.Play_Preparation(0, base::kModeRehearseIn), kRcOk);
    uint32_t curDuringSilence = 0;
    for (int i = 0; i < 400 && m.m_State != base::kStateRehearsal; ++i) {
      if (m.m_State == base::kStateSilentLead) curDuringSilence |= m.m_CurPos;
      ASSERT_EQ(Step(), 1);
    }
    ASSERT_EQ(m.m_State, base::kStateRehearsal);
    EXPECT_EQ(curDuringSilence, 0u) << "the position stays at 0 in the silent lead";
    EXPECT_EQ(m.m_CurPos, c.in) << "the rehearsal starts at IN";
    const std::vector<uint8_t> played = sim->played();
    ASSERT_GE(played.size(), size_t(c.leadBuffers) * B);
    const size_t lead = c.leadBuffers;
    EXPECT_EQ(BeepIndices(played), (std::vector<size_t>{lead - 30, lead - 20, lead - 10}));
    // The last second before IN (after the last beep) is the book's audio.
    const std::vector<int16_t> samples = BookBlocks(pattern);
    const std::string heard(played.begin() + long((lead - 9) * B), played.begin() + long(lead * B));
    if (c.in >= 9 * B) EXPECT_TRUE(Same(heard, Bytes(samples, (c.in - 9 * B) / 2, 9 * S)));
    else EXPECT_TRUE(Same(heard, std::string(9 * B, '\0')));
    ASSERT_EQ(Stop(), kRcOk);
  }
}

TEST_F(ManageTest, PausingThePreRollStartsItAgainFromItsBeginning) {
  Open(BookBlocks(std::string(30, '.') + "++++++++" + std::string(20, '.')));
  auto& m = engine->manager;
  InOut(1, 0xFFFF);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeRehearseIn), kRcOk);
  Steps(15);
  ASSERT_EQ(m.Pause(0, 0, 0), kRcOk);
  EXPECT_EQ(m.m_Paused, 1);
  sim->clearPlayed();
  ASSERT_EQ(m.Restart(), kRcOk);
  EXPECT_EQ(m.m_State, base::kStateSilentLead);
  EXPECT_EQ(m.m_CurPos, 0u);
  ASSERT_GE(StepsUntilState(base::kStateRehearsal), 0);
  EXPECT_EQ(BeepIndices(sim->played()), (std::vector<size_t>{20, 30, 40}));
}

TEST_F(ManageTest, AnInPlaceRecordingOverwritesFromThePositionAndGrowsTheFile) {
  const std::vector<int16_t> samples = BookBlocks("+++++.....++++++++++");  // 2 s
  const std::vector<int16_t> mic = MicBlocks(60);
  Open(samples, mic);
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(10 * B + 100, base::kModeOverwrite), kRcOk);
  EXPECT_EQ(m.m_StartPos, 10 * B) << "rounded down to a whole buffer";
  EXPECT_EQ(m.m_State, base::kStateCapture);
  Steps(25);  // the first buffer is never stored: 24 are
  EXPECT_EQ(m.m_CurPos, 34 * B);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(shift, 0);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 10 * S) + Bytes(mic, 0, 24 * S)));
  EXPECT_EQ(engine->player.Get_DataLength(), 34 * B);
  EXPECT_TRUE(Same(ReadFile(book + ".bak"), original)) << "the undo backup is the file before";
  EXPECT_TRUE(Same(ReadFile(book + ".wkbk"), ReadFile(book)));
  // The phrase before the record start stays; the recording starts one of its own.
  EXPECT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 9 * B, 10 * B}));
}

TEST_F(ManageTest, ATakeReplacesInToOut) {
  // Phrases at 0, 1.5 s, 3 s; the take replaces the second one.
  const std::vector<int16_t> samples = BookBlocks("+++++.........." "+++++.........." "++++++++++");
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  ASSERT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B, 29 * B}));  // sound from the start
  auto& m = engine->manager;
  InOut(2, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeReplaceInOut), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(11);  // 10 buffers of take: 1 s replacing 1.5 s
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_DOUBLE_EQ(shift, -5.0 * B);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 10 * S) + Bytes(samples, 29 * S)));
  EXPECT_EQ(engine->player.Get_DataLength(), 35 * B);
  EXPECT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B, 24 * B}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("book/001.MorivaWork")));
}

TEST_F(ManageTest, ATakeIsInsertedBeforeTheInPhrase) {
  const std::vector<int16_t> samples = BookBlocks("+++++.........." "++++++++++");
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(2, 2);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeInsert), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(11);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_DOUBLE_EQ(shift, 10.0 * B);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 10 * S) + Bytes(samples, 14 * S)));
}

TEST_F(ManageTest, ALimitedOverwriteStopsAtOutAndPlaysTheOutPhrase) {
  // IN at 1.5 s, OUT 13230 bytes (3 buffers) later.
  const std::vector<int16_t> samples = BookBlocks("+++++.........." "+++" "++++++" "..........");
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  ASSERT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B}));
  ASSERT_EQ(engine->phrase.Split_Phrase(17 * B), kRcOk);
  InOut(2, 3);
  ASSERT_EQ(m.m_InPos, -1);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeOverwriteInOut), kRcOk);
  ASSERT_EQ(m.m_OutPos - m.m_InPos, 3 * int32_t(B));
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(5);  // skipped, three written, then the budget is used up
  EXPECT_EQ(m.m_State, base::kStateLimitedPostRoll);
  EXPECT_EQ(engine->recorder.m_WrittenBytes, 3 * B);
  sim->clearPlayed();
  RunToEnd();
  ASSERT_TRUE(ended);
  // The OUT phrase without its last 0.1 s.
  uint32_t outLength = 0;
  ASSERT_EQ(engine->phrase.Get_InPhrase_BuffCount(17 * B, outLength), kRcOk);
  EXPECT_EQ(sim->played().size(), outLength - B);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(recorded, 1);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 3 * S) + Bytes(samples, 17 * S)));
}

TEST_F(ManageTest, TheFirstBufferAfterEveryResumeIsNotWritten) {
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(BookBlocks(std::string(50, '.')), mic);
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(0, base::kModeOverwrite), kRcOk);
  Steps(5);  // blocks 0..3 written
  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_EQ(m.Pause(m.m_CurPos, 1, base::kModeOverwrite), kRcOk);
    Steps(5);  // captured, not written
    ASSERT_EQ(m.Restart(), kRcOk);
    Steps(5);  // one skipped, four written
  }
  ASSERT_EQ(Stop(), kRcOk);
  std::string expect = Bytes(mic, 0, 4 * S) + Bytes(mic, 10 * S, 4 * S) + Bytes(mic, 20 * S, 4 * S);
  expect += Bytes(BookBlocks(std::string(50, '.')), 12 * S);
  EXPECT_TRUE(Same(DataOnDisk(), expect));
}

TEST_F(ManageTest, RecordStandbyThenStopWritesNothing) {
  Open(BookBlocks("+++++....."));
  auto& m = engine->manager;
  ASSERT_EQ(m.Pause(B, 1, base::kModeOverwrite), kRcOk);
  EXPECT_EQ(m.m_State, base::kStateCapture);
  EXPECT_EQ(m.m_Paused, 1);
  Steps(8);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(recorded, 0);
  EXPECT_TRUE(Same(ReadFile(book), original));
  EXPECT_FALSE(std::filesystem::exists(book + ".bak")) << "no update ran";
  // The book is open again and plays.
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  RunToEnd();
  EXPECT_TRUE(ended);
}

TEST_F(ManageTest, StandbyInAPreRollModeStartsThePreRollOnResume) {
  const std::vector<int16_t> mic = MicBlocks(200);
  const std::vector<int16_t> samples = BookBlocks("+++++.........." "++++++++++");
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(2, 0xFFFF);
  ASSERT_EQ(m.Pause(0, 1, base::kModeOverwriteIn), kRcOk);
  Steps(3);
  ASSERT_EQ(m.Restart(), kRcOk);
  EXPECT_EQ(m.m_State, base::kStateSilentLead);
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(6);
  ASSERT_EQ(Stop(), kRcOk);
  // The capture started again at the end of the pre-roll: its first buffer is the
  // input from then on.
  const std::string data = DataOnDisk();
  EXPECT_TRUE(Same(data.substr(0, 14 * B), Bytes(samples, 0, 14 * S)));
  EXPECT_EQ(data.size(), 25 * B);
}

TEST_F(ManageTest, RefusedCommandsChangeNothing) {
  Open(BookBlocks("+++++....."));
  auto& m = engine->manager;
  services.prompter.expect("モード指定ＮＧ", platform::Answer::Ok);
  EXPECT_EQ(m.Play_Preparation(0, base::kModeOverwrite), base::kRcMode);
  services.prompter.expect("モード指定ＮＧ", platform::Answer::Ok);
  EXPECT_EQ(m.Rec_Preparation(0, base::kModeReplaceInOut), base::kRcMode);
  services.prompter.expect("制御ＮＧ", platform::Answer::Ok);
  EXPECT_EQ(m.Pause(0, 0, 0), base::kRcControl);
  services.prompter.expect("制御ＮＧ", platform::Answer::Ok);
  EXPECT_EQ(m.Restart(), base::kRcControl);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  services.prompter.expect("シーケンスＮＧ", platform::Answer::Ok);
  EXPECT_EQ(m.Play_Preparation(0, base::kModePlay), base::kRcSequence);
  EXPECT_EQ(m.m_State, base::kStatePlayback);
  EXPECT_EQ(services.prompter.pending(), 0u);
  EXPECT_NE(services.logText().find("Module：Rec_Preparation\r\nError ：録音モードエラー1"), std::string::npos);
}

TEST_F(ManageTest, OnePhrasePlaysWithoutItsLastTenth) {
  const std::vector<int16_t> samples = BookBlocks("+++++....." "++++......");
  Open(samples);
  auto& m = engine->manager;
  ASSERT_EQ(m.Play_Phrase(2), kRcOk);
  EXPECT_EQ(m.m_CurPos, 9 * B);
  RunToEnd();
  const std::vector<uint8_t> played = sim->played();
  EXPECT_TRUE(Same(std::string(played.begin(), played.end()), Bytes(samples, 9 * S, 10 * S)));
}

}  // namespace

namespace {

using namespace manage_testing;
using base::kRcOk;

// Phrases [0, 0.1 s, 1.3 s, 2.7 s]; the file is 3.8 s.
const std::string kFour = "..+++++......." "+++++........." "++++++++++";

TEST_F(ManageTest, PlayingToOutGoesOnWithTheWholeOutPhrase) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  Open(samples);
  ASSERT_EQ(Phrases(), (std::vector<uint32_t>{0, B, 13 * B, 27 * B}));
  auto& m = engine->manager;
  InOut(0xFFFF, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlayToOut), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStatePostRoll), 0);
  RunToEnd();
  ASSERT_TRUE(ended);
  const std::vector<uint8_t> played = sim->played();
  EXPECT_TRUE(Same(std::string(played.begin(), played.end()), Bytes(samples)));
}

TEST_F(ManageTest, ARehearsalPlaysTheOutPhraseWithoutItsLastTenthAfterTheSilence) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  Open(samples);
  auto& m = engine->manager;
  InOut(1, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeRehearseInOut), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateRehearsal), 0);
  ASSERT_GE(StepsUntilState(base::kStatePostRoll), 0);
  RunToEnd();
  ASSERT_TRUE(ended);
  const std::vector<uint8_t> played = sim->played();
  // 5 s of lead, the silence from IN to OUT, then OUT to its end less 0.1 s.
  ASSERT_EQ(played.size(), (50 + 26 + 10) * B);
  EXPECT_TRUE(Same(std::string(played.begin() + 50 * B, played.begin() + 76 * B), std::string(26 * B, '\0')));
  EXPECT_TRUE(Same(std::string(played.begin() + 76 * B, played.end()), Bytes(samples, 27 * S, 10 * S)));
}

TEST_F(ManageTest, AnOverwriteFromThePositionToOutStopsThere) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(0xFFFF, 2);
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeOverwriteToOut), kRcOk);
  Steps(10);  // one skipped, eight written, then the budget is used up
  EXPECT_EQ(m.m_State, base::kStateLimitedPostRoll);
  RunToEnd();
  ASSERT_TRUE(ended);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 8 * S) + Bytes(samples, 13 * S)));
}

TEST_F(ManageTest, ATakeFromThePositionReplacesUpToOut) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(0xFFFF, 2);
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeReplaceToOut), kRcOk);
  Steps(5);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_DOUBLE_EQ(shift, -4.0 * B);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 4 * S) + Bytes(samples, 13 * S)));
}

}  // namespace
