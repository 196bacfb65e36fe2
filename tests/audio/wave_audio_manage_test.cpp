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
  EXPECT_EQ(m.State().m_Mode, base::kModeNone);
  EXPECT_EQ(m.State().m_State, base::kStateIdle);
  EXPECT_EQ(m.State().m_InPos, -1);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  EXPECT_EQ(m.State().m_State, base::kStatePlayback);
  RunToEnd();
  ASSERT_TRUE(ended);
  const std::vector<uint8_t> played = sim->played();
  EXPECT_TRUE(Same(std::string(played.begin(), played.end()), Bytes(samples)));
  EXPECT_EQ(m.State().m_CurPos, 17 * B) << "one step of 4410 per buffer heard";
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(m.State().m_State, base::kStateStopped);
  EXPECT_EQ(m.State().m_Mode, base::kModeNone);
  // A notification now is not expected: it changes nothing.
  int32_t peak = 0, keep = 0;
  platform::WaveHeader h;
  EXPECT_EQ(m.Reception_WinProc_Play(nullptr, &h, peak, keep), base::kRcUnexpectedMessage);
  EXPECT_EQ(m.State().m_State, base::kStateStopped);
}

TEST_F(ManageTest, ThePreRollCountsDownThreeTwoOneSecondsBeforeIn) {
  // The book holds phrases at 7 s and 12 s and one at IN (a phrase starts one block
  // before its first loud block; sound from the first block gives an empty phrase 0).
  struct Case {
    uint32_t in;           // in blocks
    uint32_t leadBuffers;  // what the pre-roll plays before IN
    uint32_t audioFrom;    // the audio part starts here in the book (blocks)
  } cases[] = {
      {0, 50, 0},     // 5 s of silence
      {30, 50, 0},    // 2 s of silence, then the audio from 0
      {39, 50, 0},    // 1.1 s of silence: still ten buffers queued
      {45, 50, 0},    // 0.5 s of silence: only five buffers queued
      {47, 50, 0},    // 0.3 s of silence: three
      {49, 49, 0},    // no silence: the audio from 0 to 4.9 s
      {120, 50, 70},  // from the phrase that holds 7 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string pattern(200, '.');
    for (uint32_t loud : {0u, 71u, 121u, c.in + 1}) pattern.replace(size_t(loud), 8, "++++++++");
    const std::vector<int16_t> samples = BookBlocks(pattern);
    if (engine) engine->manager.Term();
    engine.reset();
    std::filesystem::remove(dir.file("book/001.mrk"));  // the table of the case before
    Open(samples);
    auto& m = engine->manager;
    const std::vector<uint32_t> phrases = Phrases();
    const auto at = std::find(phrases.rbegin(), phrases.rend(), c.in * B);
    ASSERT_NE(at, phrases.rend()) << ::testing::PrintToString(phrases);
    InOut(uint16_t(phrases.rend() - at - 1), 0xFFFF);
    ASSERT_EQ(m.Play_Preparation(0, base::kModeRehearseIn), kRcOk);
    uint32_t curDuringSilence = 0;
    for (int i = 0; i < 400 && m.State().m_State != base::kStateRehearsal; ++i) {
      if (m.State().m_State == base::kStateSilentLead) curDuringSilence |= m.State().m_CurPos;
      ASSERT_EQ(Step(), 1);
    }
    ASSERT_EQ(m.State().m_State, base::kStateRehearsal);
    EXPECT_EQ(curDuringSilence, 0u) << "the position stays at 0 in the silent lead";
    EXPECT_EQ(m.State().m_CurPos, c.in * B) << "the rehearsal starts at IN";
    const std::vector<uint8_t> played = sim->played();
    const size_t lead = c.leadBuffers;
    ASSERT_GE(played.size(), lead * B);
    // IN sounds after `lead` buffers: the beeps start 3, 2 and 1 s before it.
    EXPECT_EQ(BeepIndices(played), (std::vector<size_t>{lead - 30, lead - 20, lead - 10}));
    // The silence, then the book from audioFrom up to IN (the beeps blanked).
    std::string want = std::string((lead - (c.in - c.audioFrom)) * B, '\0') +
                       Bytes(samples, c.audioFrom * S, (c.in - c.audioFrom) * S);
    for (size_t beep : {lead - 30, lead - 20, lead - 10}) want.replace(beep * B, B, BeepBytes());
    EXPECT_TRUE(Same(std::string(played.begin(), played.begin() + long(lead * B)), want));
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
  EXPECT_EQ(m.State().m_Paused, 1);
  sim->clearPlayed();
  ASSERT_EQ(m.Restart(), kRcOk);
  EXPECT_EQ(m.State().m_State, base::kStateSilentLead);
  EXPECT_EQ(m.State().m_CurPos, 0u);
  ASSERT_GE(StepsUntilState(base::kStateRehearsal), 0);
  EXPECT_EQ(BeepIndices(sim->played()), (std::vector<size_t>{20, 30, 40}));
}

TEST_F(ManageTest, AnInPlaceRecordingOverwritesFromThePositionAndGrowsTheFile) {
  const std::vector<int16_t> samples = BookBlocks("+++++.....++++++++++");  // 2 s
  const std::vector<int16_t> mic = MicBlocks(60);
  Open(samples, mic);
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(10 * B + 100, base::kModeOverwrite), kRcOk);
  EXPECT_EQ(m.State().m_StartPos, 10 * B) << "rounded down to a whole buffer";
  EXPECT_EQ(m.State().m_State, base::kStateCapture);
  Steps(25);  // the first buffer is never stored: 24 are
  EXPECT_EQ(m.State().m_CurPos, 34 * B);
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
  const std::vector<int16_t> samples = BookBlocks(
      "+++++.........."
      "+++++.........."
      "++++++++++");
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
  EXPECT_TRUE(Same(DataOnDisk(),
                   Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 10 * S) + Bytes(samples, 29 * S)));
  EXPECT_EQ(engine->player.Get_DataLength(), 35 * B);
  EXPECT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B, 24 * B}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("book/001.MorivaWork")));
}

TEST_F(ManageTest, ATakeIsInsertedBeforeTheInPhrase) {
  const std::vector<int16_t> samples = BookBlocks(
      "+++++.........."
      "++++++++++");
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(2, 2);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeInsert), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(11);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_DOUBLE_EQ(shift, 10.0 * B);
  EXPECT_TRUE(Same(DataOnDisk(),
                   Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 10 * S) + Bytes(samples, 14 * S)));
}

TEST_F(ManageTest, ALimitedOverwriteStopsAtOutAndPlaysTheOutPhrase) {
  // IN at 1.5 s, OUT 13230 bytes (3 buffers) later.
  const std::vector<int16_t> samples = BookBlocks(
      "+++++.........."
      "+++"
      "++++++"
      "..........");
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  ASSERT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B}));
  ASSERT_EQ(engine->phrase.Split_Phrase(17 * B), kRcOk);
  InOut(2, 3);
  ASSERT_EQ(m.State().m_InPos, -1);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeOverwriteInOut), kRcOk);
  ASSERT_EQ(m.OutPos() - m.State().m_InPos, 3 * int32_t(B));
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  Steps(5);  // skipped, three written, then the budget is used up
  EXPECT_EQ(m.State().m_State, base::kStateLimitedPostRoll);
  EXPECT_EQ(engine->recorder.Get_WrittenBytes(), 3 * B);
  sim->clearPlayed();
  RunToEnd();
  ASSERT_TRUE(ended);
  // The OUT phrase without its last 0.1 s.
  uint32_t outLength = 0;
  ASSERT_EQ(engine->phrase.Get_InPhrase_BuffCount(17 * B, outLength), kRcOk);
  EXPECT_EQ(sim->played().size(), outLength - B);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(recorded, 1);
  EXPECT_TRUE(Same(DataOnDisk(),
                   Bytes(samples, 0, 14 * S) + Bytes(mic, 0, 3 * S) + Bytes(samples, 17 * S)));
}

TEST_F(ManageTest, TheFirstBufferAfterEveryResumeIsNotWritten) {
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(BookBlocks(std::string(50, '.')), mic);
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(0, base::kModeOverwrite), kRcOk);
  Steps(5);  // blocks 0..3 written
  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_EQ(m.Pause(m.State().m_CurPos, 1, base::kModeOverwrite), kRcOk);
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
  EXPECT_EQ(m.State().m_State, base::kStateCapture);
  EXPECT_EQ(m.State().m_Paused, 1);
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
  const std::vector<int16_t> samples = BookBlocks(
      "+++++.........."
      "++++++++++");
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(2, 0xFFFF);
  ASSERT_EQ(m.Pause(0, 1, base::kModeOverwriteIn), kRcOk);
  Steps(3);
  ASSERT_EQ(m.Restart(), kRcOk);
  EXPECT_EQ(m.State().m_State, base::kStateSilentLead);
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
  EXPECT_EQ(m.State().m_State, base::kStatePlayback);
  EXPECT_EQ(services.prompter.pending(), 0u);
  EXPECT_NE(services.logText().find("Module：Rec_Preparation\r\nError ：録音モードエラー1"),
            std::string::npos);
}

TEST_F(ManageTest, OnePhrasePlaysWithoutItsLastTenth) {
  const std::vector<int16_t> samples = BookBlocks(
      "+++++....."
      "++++......");
  Open(samples);
  auto& m = engine->manager;
  ASSERT_EQ(m.Play_Phrase(2), kRcOk);
  EXPECT_EQ(m.State().m_CurPos, 9 * B);
  RunToEnd();
  const std::vector<uint8_t> played = sim->played();
  EXPECT_TRUE(Same(std::string(played.begin(), played.end()), Bytes(samples, 9 * S, 10 * S)));
}

}  // namespace

namespace {

using namespace manage_testing;
using base::kRcOk;

// Phrases [0, 0.1 s, 1.3 s, 2.7 s]; the file is 3.8 s.
const std::string kFour =
    "..+++++......."
    "+++++........."
    "++++++++++";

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
  EXPECT_TRUE(Same(std::string(played.begin() + 50 * B, played.begin() + 76 * B),
                   std::string(26 * B, '\0')));
  EXPECT_TRUE(
      Same(std::string(played.begin() + 76 * B, played.end()), Bytes(samples, 27 * S, 10 * S)));
}

TEST_F(ManageTest, AnOverwriteFromThePositionToOutStopsThere) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(0xFFFF, 2);
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeOverwriteToOut), kRcOk);
  Steps(10);  // one skipped, eight written, then the budget is used up
  EXPECT_EQ(m.State().m_State, base::kStateLimitedPostRoll);
  RunToEnd();
  ASSERT_TRUE(ended);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_TRUE(
      Same(DataOnDisk(), Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 8 * S) + Bytes(samples, 13 * S)));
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
  EXPECT_TRUE(
      Same(DataOnDisk(), Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 4 * S) + Bytes(samples, 13 * S)));
}

}  // namespace

namespace {

using namespace manage_testing;
using base::kRcOk;

TEST_F(ManageTest, ARecordPreparationDuringARunIsRefusedAndChangesNothing) {
  // Each run is started, stepped a little, then asked for a recording twice: directly
  // and with a pre-roll. Both are refused and the run goes on untouched.
  struct Case {
    const char* what;
    int32_t mode;
    bool standby;  // record standby instead of a start
  } cases[] = {
      {"playback", base::kModePlay, false},
      {"rehearsal", base::kModeRehearseIn, false},
      {"in-place recording", base::kModeOverwrite, false},
      {"record standby", base::kModeOverwrite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(BookBlocks(kFour));
    auto& m = engine->manager;
    InOut(2, 0xFFFF);
    if (c.standby)
      ASSERT_EQ(m.Pause(B, 1, c.mode), kRcOk);
    else if (c.mode == base::kModeOverwrite)
      ASSERT_EQ(m.Rec_Preparation(B, c.mode), kRcOk);
    else
      ASSERT_EQ(m.Play_Preparation(B, c.mode), kRcOk);
    Steps(3);
    const int32_t mode = m.State().m_Mode, state = m.State().m_State, in = m.State().m_InPos,
                  out = m.OutPos();
    const uint32_t start = m.State().m_StartPos, cur = m.State().m_CurPos;
    InOut(3, 0xFFFF);  // another IN: a refused start must not take it over
    services.prompter.expect("シーケンスＮＧ", platform::Answer::Ok);
    EXPECT_EQ(m.Rec_Preparation(5 * B, base::kModeOverwrite), base::kRcSequence);
    services.prompter.expect("シーケンスＮＧ", platform::Answer::Ok);
    EXPECT_EQ(m.Play_Preparation(5 * B, base::kModeOverwriteIn), base::kRcSequence);
    EXPECT_EQ(services.prompter.pending(), 0u);
    EXPECT_EQ(m.State().m_Mode, mode);
    EXPECT_EQ(m.State().m_State, state);
    EXPECT_EQ(m.State().m_InPos, in);
    EXPECT_EQ(m.OutPos(), out);
    EXPECT_EQ(m.State().m_StartPos, start);
    EXPECT_EQ(m.State().m_CurPos, cur);
    EXPECT_NE(services.logText().find("Module：Rec_Preparation\r\nError ：シーケンスエラー"),
              std::string::npos);
    if (c.mode != base::kModeOverwrite) {
      // Nothing was recorded: the book and its backups are as they were.
      Steps(5);
      ASSERT_EQ(Stop(), kRcOk);
      EXPECT_EQ(recorded, 0);
      EXPECT_TRUE(Same(ReadFile(book), original));
      EXPECT_FALSE(std::filesystem::exists(book + ".bak"));
    } else {
      ASSERT_EQ(Stop(), kRcOk);
    }
  }
}

TEST_F(ManageTest, ARehearsalWithAOneBufferOutPhraseEndsInThePostRoll) {
  const std::vector<int16_t> samples = BookBlocks(kFour);
  Open(samples);
  ASSERT_EQ(engine->phrase.Split_Phrase(28 * B), kRcOk);  // OUT phrase 27..28: one buffer
  auto& m = engine->manager;
  InOut(1, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeRehearseInOut), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateRehearsal), 0);
  // The notifications by hand, to see what the last one of the rehearsal returns.
  base::ResultCode last = -1;
  int32_t keep = 1;
  for (int i = 0; i < 1000 && keep == 1; ++i) {
    platform::DeviceEvent e;
    if (!queue.pop(e)) {
      ASSERT_EQ(sim->deliver(1), 1);
      ASSERT_TRUE(queue.pop(e));
    }
    if (e.kind == platform::DeviceEventKind::PlaybackDone) {
      int32_t peak = 0;
      last = m.Reception_WinProc_Play(e.device, e.header, peak, keep);
    } else {
      ASSERT_EQ(engine->Handle(e, 0, keep), kRcOk);
    }
  }
  ASSERT_EQ(keep, 0);
  EXPECT_EQ(last, kRcOk) << "not the rehearsal's 59";
  EXPECT_EQ(m.State().m_State, base::kStatePostRoll);
  EXPECT_EQ(engine->recorder.Get_RecWave_Status(), base::kRcRecEnd) << "the capture is stopped";
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_EQ(m.State().m_State, base::kStateStopped);
  const std::vector<uint8_t> played = sim->played();
  EXPECT_EQ(played.size(), (50 + 26) * B) << "the lead and the silence, no OUT phrase";
}

TEST_F(ManageTest, LostInputIsFilledInWholeBuffersWithinTheBudget) {
  struct Case {
    const char* what;
    int32_t mode;
    uint16_t out;     // OUT phrase (0xFFFF: none)
    uint32_t lost;    // bytes the capture loses after block 2
    uint32_t filled;  // silence stored for them
    uint32_t behind;  // blocks of input stored after the silence
  } cases[] = {
      {"part of a buffer", base::kModeOverwrite, 0xFFFF, 1000, B, 2},
      {"a buffer and a bit", base::kModeOverwrite, 0xFFFF, B + 2, 2 * B, 2},
      {"two whole buffers", base::kModeOverwrite, 0xFFFF, 2 * B, 2 * B, 2},
      // Overwrite 5..13 (8 blocks): 3 blocks stored, 6 to fill, room for 5.
      {"up to the limit", base::kModeOverwriteToOut, 2, 5 * B + 2206, 5 * B, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int16_t> mic = MicBlocks(100);
    const std::vector<int16_t> samples = BookBlocks(kFour);
    Open(samples, mic);
    auto& m = engine->manager;
    if (c.out != 0xFFFF) InOut(0xFFFF, c.out);
    ASSERT_EQ(m.Rec_Preparation(5 * B, c.mode), kRcOk);
    Steps(3);  // mic blocks 0 and 1 stored, block 2 in the filter
    sim->capture()->dropNext(c.lost);
    Steps(int(1 + c.behind));
    EXPECT_EQ(m.State().m_CurPos % B, 0u) << "on the 0.1 s grid";
    EXPECT_EQ(m.State().m_CurPos, 5 * B + 3 * B + c.filled + c.behind * B);
    const uint32_t end = m.State().m_CurPos;
    if (c.mode == base::kModeOverwriteToOut) {
      Steps(1);  // the budget is used up
      EXPECT_EQ(m.State().m_State, base::kStateLimitedPostRoll);
      RunToEnd();
    }
    ASSERT_EQ(Stop(), kRcOk);
    // The book is overwritten in place from 0.5 s; what follows the take stays.
    const std::string want = Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 3 * S) +
                             std::string(c.filled, '\0') +
                             Bytes(mic, 3 * S + c.lost / 2, c.behind * S) + Bytes(samples, end / 2);
    EXPECT_TRUE(Same(DataOnDisk(), want));
    char logged[128];
    std::snprintf(logged, sizeof logged,
                  "録音データ欠落: %u バイトを無音で補完（0.1秒単位で %u バイト）", c.lost,
                  c.filled);
    EXPECT_NE(services.logText().find(logged), std::string::npos) << logged;
  }
}

TEST_F(ManageTest, ALimitedOverwriteThatStoppedItselfLeavesNoStaleMark) {
  // IN at 1.4 s, OUT at 2.4 s (10 blocks); marks inside (overwritten) and outside.
  const std::vector<int16_t> samples = BookBlocks(
      "+++++........."
      "++++++++++"
      "++++++++++"
      "..........");
  // The take: two loud blocks, four silent, four loud: a phrase starts inside it.
  std::vector<int16_t> mic = MicBlocks(100);
  std::fill(mic.begin() + 2 * S, mic.begin() + 6 * S, int16_t(0));
  Open(samples, mic, 1);
  ASSERT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 13 * B}));
  ASSERT_EQ(engine->phrase.Split_Phrase(24 * B), kRcOk);
  auto& pm = engine->phrase;
  for (uint32_t mark : {3 * B, 15 * B, 19 * B, 22 * B, 30 * B})
    ASSERT_EQ(pm.Set_Mark(mark, 1), kRcOk);
  auto& m = engine->manager;
  InOut(2, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeOverwriteInOut), kRcOk);
  ASSERT_EQ(m.OutPos() - m.State().m_InPos, 11 * int32_t(B));
  RunToEnd();
  ASSERT_TRUE(ended);
  ASSERT_EQ(m.State().m_State, base::kStateLimitedPostRoll);
  ASSERT_EQ(Stop(), kRcOk);
  std::vector<uint32_t> marks;
  pm.Get_Mark_List(marks);
  EXPECT_EQ(marks, (std::vector<uint32_t>{3 * B, 30 * B}))
      << "the marks of the overwritten audio are gone";
  const std::vector<uint32_t> phrases = Phrases();
  EXPECT_GT(phrases.size(), 4u) << "the take started a phrase of its own";
  EXPECT_EQ(phrases.back(), 24 * B) << "OUT stays where it was";
}

}  // namespace

namespace {

TEST_F(ManageTest, ANotificationOfAnotherDeviceIsRefusedBeforeItsBufferIsRead) {
  // A device closed since (a calibration's own recorder, the devices before a reopen)
  // may still have notifications queued; their buffers are gone. Each is refused
  // whatever its header says, and nothing is written or moved.
  Open(BookBlocks(kFour));
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(B, base::kModeOverwrite), kRcOk);
  Steps(3);
  const uint32_t cur = m.State().m_CurPos;
  std::vector<uint8_t> loud(B, 0x40);
  platform::WaveHeader h;
  h.data = loud.data();
  h.bufferLength = h.bytesRecorded = B;
  h.flags = platform::kWhdrPrepared | platform::kWhdrDone;
  const int foreignDevice = 0;
  int32_t filtered = 0, keep = 0, grew = 0, raw = 0, peak = 0;
  EXPECT_EQ(m.Reception_WinProc_Rec(&foreignDevice, &h, filtered, keep, grew, raw, 0),
            base::kRcUnexpectedMessage);
  EXPECT_EQ(m.Reception_WinProc_Rec(nullptr, &h, filtered, keep, grew, raw, 0),
            base::kRcUnexpectedMessage);
  EXPECT_EQ(m.State().m_CurPos, cur);
  ASSERT_EQ(Stop(), kRcOk);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  Steps(2);
  const uint32_t playing = m.State().m_CurPos;
  EXPECT_EQ(m.Reception_WinProc_Play(&foreignDevice, &h, peak, keep), base::kRcUnexpectedMessage);
  EXPECT_EQ(m.State().m_CurPos, playing);
}

}  // namespace
