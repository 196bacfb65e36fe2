// The recording side: silence before a record start, phrase detection and MARK while
// capturing, and the table and mark updates after a recording, a cut or a range edit.

#include <cmath>

#include "desk.h"
#include "platform/riff_file.h"

using phrase::kNoPhrase;
using phrase_testing::Desk;
using phrase_testing::Marks;
using phrase_testing::PatternSamples;
using phrase_testing::Phrases;

namespace {

// Positions are bytes of data. 10 blocks of 4410 bytes make the 1 s that the cases below speak of,
// so one block is 0.1 s.
constexpr uint32_t B = 4410;
// Neighbouring levels on either side of the detection threshold: -40 still counts as sound and -41
// already counts as silence, so a threshold moved by one breaks the detection cases.
constexpr int32_t kLoud = -40, kSilent = -41;

void Capture(base::RunState& run, int32_t mode, uint32_t start) {
  // The whole state is reset first, so a pause flag, IN position or current position left from an
  // earlier step cannot leak into the new capture.
  run = {};
  run.m_Mode = mode;
  run.m_State = base::kStateCapture;
  run.m_StartPos = start;
}

// The window is the 30 blocks before the start. With a sound in it, the count is the silent blocks
// after the last sound: a sound in block 47 and a start at block 50 leave blocks 48 and 49, so 2.
// With no sound in it, 30 is added to the silent blocks found: 0 gives 30, 10 gives 40 and 30
// gives 60.
TEST(SilenceBeforeStart, CountsTheSilentBlocksOfUpTo3sBeforeTheStart) {
  struct {
    // One character stands for one block. A '.' block counts as silent, while '+' and '-' both end
    // the run of silence.
    std::string pattern;
    uint32_t startBlock;
    // Expected silent_block_count. The sound in block 19 lies just outside the window of blocks 20
    // to 49 and gives 60, while the one in block 20 lies just inside and gives 29.
    uint32_t counter;
  } cases[] = {
      {std::string(60, '.'), 0, 30},   // nothing before the start: a phrase starts at once
      {std::string(60, '.'), 10, 40},  // 1 s of silence
      {std::string(60, '.'), 50, 60},  // 3 s of silence
      {std::string(47, '.') + "+" + std::string(12, '.'), 50, 2},
      {std::string(49, '.') + "-" + std::string(10, '.'), 50, 0},
      {std::string(19, '.') + "+" + std::string(40, '.'), 50, 60},  // beyond the window
      {std::string(20, '.') + "+" + std::string(39, '.'), 50, 29},
  };
  for (auto& c : cases) {
    Desk d;
    d.OpenWav(PatternSamples(c.pattern));
    auto& pm = d.onFile;
    pm.Clear_Phrase_info();
    // Phrase starts of an earlier recording are dropped.
    Capture(d.run, base::kModeOverwrite, 0);
    int32_t added = 0;
    // One loud block right after the clear opens a phrase, which puts an old start into the list.
    // Without it the check for an empty list further down would pass without proving anything.
    pm.Get_OnRec_PhraseNo(B, kLoud, added);
    ASSERT_FALSE(pm.Info().rec_phrase_point.empty());
    EXPECT_EQ(pm.Set_SilentZone_Count(c.startBlock * B), base::kRcOk);
    EXPECT_EQ(pm.Info().silent_block_count, c.counter) << c.pattern << " @" << c.startBlock;
    EXPECT_TRUE(pm.Info().rec_phrase_point.empty());
    d.ExpectNoFailure();
  }
}

TEST(SilenceBeforeStart, ReadsTheSharedFileWithoutMovingItsPosition) {
  // The file is the player's: the count must not move the position the player reads
  // its next buffer from.
  Desk d;
  d.OpenWav(PatternSamples(std::string(47, '.') + "+" + std::string(12, '.')));
  platform::RiffFile* file = nullptr;
  ASSERT_EQ(d.wave.Get_FileHandle(file), base::kRcOk);
  ASSERT_NE(file, nullptr);
  // The data begins at byte 44 of the file. The three positions are the start of the data, a place
  // inside a block, and the end of the 60 blocks, where a read would get nothing.
  for (int64_t at : {int64_t(44), int64_t(44 + 7 * B + 2), int64_t(44 + 60 * B)}) {
    ASSERT_EQ(file->seek(at, SEEK_SET), at);
    EXPECT_EQ(d.onFile.Set_SilentZone_Count(50 * B), base::kRcOk);
    // The count is the same 2 from each position, so it depends on the start passed in and not on
    // where the file happened to stand.
    EXPECT_EQ(d.onFile.Info().silent_block_count, 2u);
    EXPECT_EQ(file->tell(), at);
  }
  d.ExpectNoFailure();
}

TEST(SilenceBeforeStart, Failures) {
  {
    Desk d;  // no file open in the player: its message, then 1
    d.WillShowBox();
    EXPECT_EQ(d.onFile.Set_SilentZone_Count(44100), base::kRcFailed);
    ASSERT_EQ(d.services.prompter.prompts().size(), 1u);
    EXPECT_EQ(d.services.prompter.prompts()[0].text,
              std::string(base::ResultMessage(base::kRcNoWaveFile)));
    // This failure is shown in a box but leaves no log entry, unlike the read error below, which
    // is checked with ExpectFailure.
    EXPECT_EQ(d.services.logText(), "");
  }
  {
    Desk d;  // a start past the data: the window runs out of file
    d.OpenWav(PatternSamples(std::string(20, '.')));
    d.onFile.Set_SilentZone(3);
    d.WillShowBox();
    // The start at block 40 asks for blocks 10 to 39, but the file ends after block 19.
    EXPECT_EQ(d.onFile.Set_SilentZone_Count(40 * B), base::kRcWaveRead);
    d.ExpectFailure("Set_SilentZone_Count", "Waveファイル読み込みエラー", base::kRcWaveRead);
    // After the failed read the count stands at the silent zone plus one, here 3 + 1, which is
    // enough for the next sound to open a phrase.
    EXPECT_EQ(d.onFile.Info().silent_block_count, 4u);
  }
}

// One step of a capture. p is the position just after the block, so the block covers p - B to p,
// and newPhrase is the flag expected back from the call for it.
struct Block {
  uint32_t p;
  int32_t level;
  int32_t newPhrase;
};

// A sound opens a phrase after at least 4 silent blocks, and the start is put at p - 2 * B but not
// before the record start. A sound at p = 6 * B gives 4 * B, one block ahead of the sounding
// block. At p = 48510 the result would be 39690, so the record start 44100 is used instead.
TEST(Detection, PhraseStartsWhileCapturing) {
  struct {
    const char* what;
    int32_t mode;
    uint32_t start;
    uint16_t in;
    std::vector<Block> blocks;
    // Expected rec_phrase_point. In a recording from IN the IN start is listed here although the
    // returned flag stays 0, so the flag alone does not tell whether the list has grown.
    std::vector<uint32_t> starts;
  } cases[] = {
      {"speech at the record start starts the phrase there",
       base::kModeOverwrite,
       44100,
       kNoPhrase,
       {{48510, kLoud, 1}, {52920, kLoud, 0}},
       {44100}},
      {"a pause of c + 1 blocks starts a phrase one block before the sound",
       base::kModeOverwrite,
       0,
       kNoPhrase,
       {{B, kLoud, 1},
        {2 * B, kSilent, 0},
        {3 * B, kSilent, 0},
        {4 * B, kSilent, 0},
        {5 * B, kSilent, 0},
        {6 * B, kLoud, 1},
        {7 * B, kSilent, 0},
        {8 * B, kSilent, 0},
        {9 * B, kSilent, 0},
        {10 * B, kLoud, 0}},
       {0, 4 * B}},
      {"a recording from IN keeps the IN start, even when it begins with speech",
       base::kModeReplaceInOut,
       0,
       2,
       {{44100 + B, kLoud, 0}, {44100 + 2 * B, kLoud, 0}},
       {44100}},
      {"so does an insertion", base::kModeInsert, 0, 3, {{88200 + B, kSilent, 0}}, {88200}},
      {"but not from phrase 0", base::kModeInsert, 0, 0, {{B, kLoud, 1}}, {0}},
      {"an overwrite in place from the position has no IN rule",
       base::kModeOverwrite,
       44100,
       2,
       {{44100 + B, kSilent, 0}},
       {}},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table({0, B, 44100, 88200});
    // OUT may not lie before IN and must be in the table, so the last phrase, 3, fits each IN used
    // here.
    ASSERT_EQ(pm.Set_InOut_PhraseNo(c.in, c.in == kNoPhrase ? kNoPhrase : 3), base::kRcOk);
    Capture(d.run, c.mode, c.start);
    for (const Block& b : c.blocks) {
      d.run.m_CurPos = b.p;
      int32_t added = -1;
      EXPECT_EQ(pm.Get_OnRec_PhraseNo(b.p, b.level, added), base::kRcOk);
      EXPECT_EQ(added, b.newPhrase) << c.what << " @" << b.p;
    }
    EXPECT_EQ(pm.Info().rec_phrase_point, c.starts) << c.what;
    // Starts found while capturing are kept in their own list. The stored table stays as it was
    // until an update merges them.
    EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 44100, 88200})) << c.what;
  }
}

// Each variant fails one condition for detection: the capture is paused, still in its lead, or
// stopped.
TEST(Detection, NothingWhilePausedOrBeforeTheCapture) {
  for (int variant = 0; variant < 3; ++variant) {
    Desk d;
    auto& pm = d.Table({0});
    Capture(d.run, base::kModeOverwrite, 0);
    if (variant == 0) d.run.m_Paused = 1;  // record standby
    if (variant == 1) d.run.m_State = base::kStateLead;
    if (variant == 2) d.run.m_State = base::kStateStopped;
    int32_t added = -1;
    for (uint32_t p = B; p <= 10 * B; p += B)
      pm.Get_OnRec_PhraseNo(p, p % (3 * B) ? kSilent : kLoud, added);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(pm.Info().rec_phrase_point.empty());
    // Still the initial 4: the silent blocks were not counted either, so silence heard outside a
    // capture cannot influence the first phrase of the next one.
    EXPECT_EQ(pm.Info().silent_block_count, 4u);
  }
}

// Phrase starts and marks of a recording, put in through the capture path.
void Record(Desk& d, const std::vector<uint32_t>& starts, const std::vector<uint32_t>& marks) {
  auto& pm = d.onLength;
  base::RunState saved = d.run;
  // The overwrite mode matters: the modes that record from IN would add the IN start to the list
  // by themselves if the caller has already set a selection. The caller's run state is saved
  // before and put back at the end.
  Capture(d.run, base::kModeOverwrite, 1);
  int32_t added = 0;
  for (uint32_t s : starts) {
    // Four silent blocks reach the pause length, so the loud block that follows opens a phrase.
    for (int i = 0; i < 4; ++i) pm.Get_OnRec_PhraseNo(0, kSilent, added);
    // Detection puts the start two blocks before the given position, so adding 2 * B makes it land
    // on s exactly.
    pm.Get_OnRec_PhraseNo(s + 2 * B, kLoud, added);
  }
  // A mark is stored one block before the given position, and adding B cancels that. This has to
  // run in the capture state, since in the lead the marks would go to the stored file.
  for (uint32_t m : marks) pm.Set_OnRec_Mark(m + B, 1);
  // Makes sure the starts arrived unchanged, so a later mismatch in a caller points to the update
  // and not to this setup.
  ASSERT_EQ(pm.Info().rec_phrase_point, starts);
  d.run = saved;
}

TEST(OnRecMark, PreRollMarksTheStoredFileAndCaptureMarksTheTake) {
  Desk d;
  auto& pm = d.Table({0, B, 44100, 88200}, {50000});
  d.run.m_State = base::kStateLead;
  // A mark is set one block back: 20000 becomes 15590. For 3000 the result would be negative, so
  // it is held at 0.
  pm.Set_OnRec_Mark(20000, 1);
  pm.Set_OnRec_Mark(3000, 1);
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{0, 15590, 50000}));
  pm.Set_OnRec_Mark(60000, 0);  // clears the phrase of 55590
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{0, 15590}));

  Capture(d.run, base::kModeOverwrite, 0);
  pm.Set_OnRec_Mark(30000, 1);
  pm.Set_OnRec_Mark(20000, 1);
  pm.Set_OnRec_Mark(20000, 1);
  // The recorded marks are kept sorted, but the same position may appear twice, while Set_Mark
  // stores a position in the file only once.
  EXPECT_EQ(pm.Info().rec_mark_point, (std::vector<uint32_t>{15590, 15590, 25590}));
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{0, 15590}));
  // Off before any new phrase start: every recorded mark up to the position goes.
  pm.Set_OnRec_Mark(20000, 0);
  // Off at 20000 reaches back to 15590 inclusive, so both copies go and 25590 stays.
  EXPECT_EQ(pm.Info().rec_mark_point, std::vector<uint32_t>{25590});
  pm.Set_OnRec_Mark(30000, 0);
  EXPECT_TRUE(pm.Info().rec_mark_point.empty());
}

TEST(OnRecMark, OffWithNothingRecordedClearsTheStoredPhraseBeforeTheStart) {
  struct {
    uint16_t in;
    uint32_t startPos;
    std::vector<uint32_t> left;
  } cases[] = {
      {2, 0, {0, 50000, 100000}},              // IN at 44100: the phrase of 44099 loses 10000
      {kNoPhrase, 50000, {0, 10000, 100000}},  // no IN: the phrase of the record start
      {0, 0, {10000, 50000, 100000}},          // IN at 0: phrase 0, never the last phrase
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table({0, B, 44100, 88200}, {0, 10000, 50000, 100000});
    ASSERT_EQ(pm.Set_InOut_PhraseNo(c.in, c.in == kNoPhrase ? kNoPhrase : 3), base::kRcOk);
    Capture(d.run, base::kModeReplaceInOut, c.startPos);
    // The position passed here does not choose the phrase. 60000 less one block is 55590, in
    // phrase 2, yet the mark at 50000 in that phrase goes only in the case whose recording starts
    // there. Otherwise the phrase just before IN is cleared, and IN at 0 must not step back below
    // zero.
    pm.Set_OnRec_Mark(60000, 0);
    EXPECT_EQ(Marks(pm), c.left) << c.in;
  }
}

TEST(OnRecMark, OffAfterNewPhrasesClearsTheRecordedPhrase) {
  Desk d;
  auto& pm = d.Table({0});
  Record(d, {44100, 88200}, {30000, 50000, 60000, 88199, 90000});
  // Record put the old run state back, so a capture has to be started again. The recorded starts
  // and marks belong to the phrase object and outlast the change.
  Capture(d.run, base::kModeOverwrite, 0);
  pm.Set_OnRec_Mark(70000, 0);  // recorded phrase [44100, 88200): its last byte's mark stays
  // 70000 less one block is 65590, in the recorded phrase from 44100, so 50000 and 60000 go. The
  // end of the range lies below 88199.
  EXPECT_EQ(pm.Info().rec_mark_point, (std::vector<uint32_t>{30000, 88199, 90000}));
  pm.Set_OnRec_Mark(95000, 0);  // the last recorded phrase
  EXPECT_EQ(pm.Info().rec_mark_point, (std::vector<uint32_t>{30000, 88199}));
}

TEST(LimitedUpdate, MergesThePhrasesOfTheOverwriteWhenItReachesOut) {
  Desk d;
  auto& pm = d.Table({0, B, 44100, 88200, 132300}, {}, 200000);
  ASSERT_EQ(pm.Set_InOut_PhraseNo(2, 4), base::kRcOk);
  Record(d, {44100, 61740, 100000}, {});
  EXPECT_EQ(pm.Update_Phrase_info(44100, 132300, base::kModeOverwriteInOut), base::kRcOk);
  // The old start 88200 lies inside the overwritten stretch and is dropped, and the three recorded
  // starts take its place. The OUT start 132300 stays but moves from index 4 to 5, which is why
  // last_out_phrase_no is 5 below.
  EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 44100, 61740, 100000, 132300}));
  EXPECT_EQ(pm.Info().last_in_phrase_no, 2);
  EXPECT_EQ(pm.Info().last_out_phrase_no, 5);
  EXPECT_EQ(pm.Info().in_phrase_no,
            2);  // IN, OUT and the recorded starts wait for the general update
  EXPECT_EQ(pm.Info().rec_phrase_point.size(), 3u);

  // Then the file update: the run ended at OUT (state 7), so the table stays.
  d.run.m_State = base::kStateLimitedPostRoll;
  double shift = 1;
  // The overload with five arguments also takes the recorded length, here 132300 - 44100 = 88200,
  // and returns how far the data after the change has moved. An overwrite in place moves nothing,
  // so the 1 put in beforehand must become 0.
  EXPECT_EQ(pm.Update_Phrase_info(44100, 132300, 88200, base::kModeOverwriteInOut, shift),
            base::kRcOk);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 44100, 61740, 100000, 132300}));
  EXPECT_EQ(pm.Info().last_out_phrase_no, 5);
  EXPECT_TRUE(pm.Info().rec_phrase_point.empty());
  EXPECT_EQ(pm.Info().in_phrase_no, kNoPhrase);
}

TEST(LimitedUpdate, WithoutNewPhrasesOutFollowsTheKeptStarts) {
  Desk d;
  auto& pm = d.Table({0, B, 44100, 88200, 132300});
  ASSERT_EQ(pm.Set_InOut_PhraseNo(kNoPhrase, 4), base::kRcOk);
  EXPECT_EQ(pm.Update_Phrase_info(30000, 132300, base::kModeOverwriteToOut), base::kRcOk);
  // The starts 44100 and 88200 lie between 30000 and OUT and disappear with nothing to replace
  // them, so OUT at 132300 slides from index 4 to 2.
  EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 132300}));
  EXPECT_EQ(pm.Info().last_out_phrase_no, 2);
}

TEST(LimitedUpdate, RefusesBadArgumentsAndIgnoresOtherModes) {
  struct {
    uint32_t a, b;
    int32_t mode;
    // Expected failure text. A null pointer marks a call that succeeds but leaves the table alone,
    // as for the replace mode, which this overload accepts without acting on.
    const char* text;
  } cases[] = {
      {50000, 40000, base::kModeOverwriteInOut, "パラメタ異常1"},
      {0, 40000, base::kModePlay, "パラメタ異常2"},
      {0, 40000, base::kModeFilterRange, "パラメタ異常2"},
      {0, 40000, base::kModeReplaceInOut, nullptr},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table({0, B, 44100});
    ASSERT_EQ(pm.Set_InOut_PhraseNo(1, 2), base::kRcOk);
    if (c.text) d.WillShowBox();
    EXPECT_EQ(pm.Update_Phrase_info(c.a, c.b, c.mode), c.text ? base::kRcParameter : base::kRcOk);
    if (c.text) d.ExpectFailure("Update_Phrase_info", c.text, base::kRcParameter);
    EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 44100}));
    // Neither a refused nor an ignored call may count as an edit, otherwise recalling the last IN
    // and OUT would bring back a selection that was never used.
    EXPECT_EQ(pm.Info().last_in_phrase_no, kNoPhrase);
  }
}

// The starts and marks before the change stay, those inside it give way to the recorded ones, and
// those behind it move by the shift. In the first case 88200 becomes 66150 and the mark at 100000
// becomes 77950.
TEST(GeneralUpdate, TableAndMarksFollowTheChangeInEveryMode) {
  struct {
    const char* what;
    int32_t mode, state;
    std::vector<uint32_t> table, marks;
    uint16_t in, out;
    // Recorded starts and marks are given as positions in the resulting file, so they are merged
    // without being moved.
    std::vector<uint32_t> recStarts, recMarks;
    // The stretch a to b is replaced by r recorded bytes. An insertion has a equal to b, and a cut
    // or delete has r at 0.
    uint32_t a, b, r;
    // Entry 0 stays at 0 whatever moves. Deleting 0 to 4410 therefore brings the start 4410 down
    // to 0 as well and gives {0, 0, 39690}, with an empty phrase 0.
    std::vector<uint32_t> newTable, newMarks;
    // Equal to r - (b - a) in each case: the first take gives 22050 - 44100 = -22050, an insertion
    // gives r, and an overwrite gives 0.
    double shift;
    // Expected numbers of the last edit, counted in the new table. In the first case OUT was
    // phrase 3 and becomes 4, because the take brought in one extra start.
    uint16_t lastIn, lastOut;
  } cases[] = {
      {"a take replaces IN..OUT",
       base::kModeReplaceInOut,
       base::kStateCapture,
       {0, B, 44100, 88200, 132300},
       {10000, 44100, 50000, 88200, 100000},
       2,
       3,
       {44100, 52920},
       {60000},
       44100,
       88200,
       22050,
       {0, B, 44100, 52920, 66150, 110250},
       {10000, 60000, 66150, 77950},
       -22050,
       2,
       4},
      {"a take replaces the position..OUT",
       base::kModeReplaceToOut,
       base::kStateCapture,
       {0, B, 44100, 88200},
       {30000, 88200},
       kNoPhrase,
       3,
       {30870},
       {},
       30870,
       88200,
       88200,
       {0, B, 30870, 119070},
       {30000, 119070},
       30870,
       kNoPhrase,
       3},
      {"an insertion before phrase 0 keeps the old file start",
       base::kModeInsert,
       base::kStateCapture,
       {0, 44100, 88200},
       {0, 50000},
       0,
       0,
       {},
       {},
       0,
       0,
       22050,
       {0, 22050, 66150, 110250},
       {22050, 72050},
       22050,
       0,
       1},
      {"an insertion before phrase 1",
       base::kModeInsert,
       base::kStateCapture,
       {0, 44100, 88200},
       {44100, 20000},
       1,
       1,
       {44100, 52920},
       {},
       44100,
       44100,
       22050,
       {0, 44100, 52920, 66150, 110250},
       {20000, 66150},
       22050,
       1,
       3},
      {"a cut moves the later starts and marks back",
       base::kModeCutPhrase,
       base::kStateStopped,
       {0, B, 44100, 88200, 132300},
       {10000, 44100, 60000, 88200, 100000},
       2,
       3,
       {},
       {},
       44100,
       88200,
       0,
       {0, B, 44100, 88200},
       {10000, 44100, 55900},
       -44100,
       2,
       2},
      {"a cut to the end drops a mark at the old end",
       base::kModeCutPhrase,
       base::kStateStopped,
       {0, B, 44100, 88200},
       {50000, 132300},
       3,
       kNoPhrase,
       {},
       {},
       88200,
       132300,
       0,
       {0, B, 44100},
       {50000},
       -44100,
       3,
       kNoPhrase},
      {"a range delete",
       base::kModeDeleteRange,
       base::kStateStopped,
       {0, B, 44100, 88200},
       {55000, 70000},
       kNoPhrase,
       kNoPhrase,
       {},
       {},
       50000,
       60000,
       0,
       {0, B, 44100, 78200},
       {60000},
       -10000,
       kNoPhrase,
       2},
      {"a range delete from the start",
       base::kModeDeleteRange,
       base::kStateStopped,
       {0, B, 44100},
       {},
       kNoPhrase,
       kNoPhrase,
       {},
       {},
       0,
       4410,
       0,
       {0, 0, 39690},
       {},
       -4410,
       kNoPhrase,
       kNoPhrase},
      {"an overwrite in place merges the new starts",
       base::kModeOverwrite,
       base::kStateCapture,
       {0, 44100, 88200, 132300},
       {44100, 50000, 90000},
       kNoPhrase,
       kNoPhrase,
       {44100, 66150},
       {70000},
       44100,
       88200,
       44100,
       {0, 44100, 66150, 88200, 132300},
       {70000, 90000},
       0,
       kNoPhrase,
       kNoPhrase},
      {"a mark at the start that is no phrase start stays",
       base::kModeOverwrite,
       base::kStateCapture,
       {0, 44100},
       {30000},
       kNoPhrase,
       kNoPhrase,
       {},
       {},
       30000,
       40000,
       10000,
       {0, 44100},
       {30000},
       0,
       kNoPhrase,
       kNoPhrase},
      {"a limited overwrite stopped by the user before OUT",
       base::kModeOverwriteInOut,
       base::kStateCapture,
       {0, B, 44100, 88200, 132300},
       {},
       2,
       4,
       {44100, 61740},
       {},
       44100,
       88200,
       44100,
       {0, B, 44100, 61740, 88200, 132300},
       {},
       0,
       2,
       5},
      {"a limited overwrite without new starts",
       base::kModeOverwriteToOut,
       base::kStateCapture,
       {0, B, 44100, 88200},
       {},
       kNoPhrase,
       3,
       {},
       {},
       30000,
       60000,
       30000,
       {0, B, 88200},
       {},
       0,
       kNoPhrase,
       2},
      {"a new file gets its phrase 0",
       base::kModeOverwrite,
       base::kStateCapture,
       {},
       {},
       kNoPhrase,
       kNoPhrase,
       {13230},
       {},
       0,
       44100,
       44100,
       {0, 13230},
       {},
       0,
       kNoPhrase,
       kNoPhrase},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.onLength;
    if (c.table.empty())
      pm.Clear_Phrase_info();
    else
      d.Table(c.table, c.marks, 200000);
    // The selection is set after the table because OUT is checked against it, and before the
    // update, which works from it and then clears it.
    ASSERT_EQ(pm.Set_InOut_PhraseNo(c.in, c.out), base::kRcOk) << c.what;
    Record(d, c.recStarts, c.recMarks);
    d.run = {};
    // The state takes part in the result: after a limited overwrite that ran on to OUT the update
    // leaves the table as it is, so each case names its own state.
    d.run.m_State = c.state;
    // A value that no case expects, so an update that failed to write the shift would show.
    double shift = 12345;
    EXPECT_EQ(pm.Update_Phrase_info(c.a, c.b, c.r, c.mode, shift), base::kRcOk) << c.what;
    EXPECT_EQ(shift, c.shift) << c.what;
    EXPECT_EQ(Phrases(pm), c.newTable) << c.what;
    EXPECT_EQ(Marks(pm), c.newMarks) << c.what;
    EXPECT_EQ(pm.Info().last_in_phrase_no, c.lastIn) << c.what;
    EXPECT_EQ(pm.Info().last_out_phrase_no, c.lastOut) << c.what;
    EXPECT_EQ(pm.Info().in_phrase_no, kNoPhrase) << c.what;
    EXPECT_EQ(pm.Info().out_phrase_no, kNoPhrase) << c.what;
    EXPECT_TRUE(pm.Info().rec_phrase_point.empty()) << c.what;
    EXPECT_TRUE(pm.Info().rec_mark_point.empty()) << c.what;
    // Back to 4, so that a sound at the very start of the next recording opens a phrase at once.
    EXPECT_EQ(pm.Info().silent_block_count, 4u) << c.what;
    d.ExpectNoFailure();
  }
}

TEST(GeneralUpdate, RefusesAModeItDoesNotKnow) {
  for (int32_t mode : {0, 1, 3, 20, 15}) {
    Desk d;
    auto& pm = d.Table({0, B, 44100}, {5000});
    ASSERT_EQ(pm.Set_InOut_PhraseNo(1, 2), base::kRcOk);
    d.WillShowBox();
    double shift = 7;
    EXPECT_EQ(pm.Update_Phrase_info(0, B, 100, mode, shift), base::kRcParameter) << mode;
    // The text has no number at its end, which tells this overload's refusal apart from the two
    // numbered ones of the limited update.
    d.ExpectFailure("Update_Phrase_info", "パラメタ異常", base::kRcParameter);
    // A refusal leaves everything as it was: the caller's shift keeps its 7, and the table, the
    // marks and the selection are unchanged.
    EXPECT_EQ(shift, 7);
    EXPECT_EQ(Phrases(pm), (std::vector<uint32_t>{0, B, 44100}));
    EXPECT_EQ(Marks(pm), std::vector<uint32_t>{5000});
    EXPECT_EQ(pm.Info().in_phrase_no, 1);
  }
}

}  // namespace
