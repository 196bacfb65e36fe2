// The queries and commands of the stopped desk: lookup, phrase length, pre-roll point,
// stepping with and without mark search, IN and OUT, recall, marks and split.

#include "desk.h"

using phrase::kNoPhrase;
using phrase_testing::Desk;
using phrase_testing::Marks;
using phrase_testing::Phrases;

namespace {

constexpr uint32_t B = 4410;
const std::vector<uint32_t> kTable{0, B, 44100, 88200};  // data length 132300

TEST(Lookup, PhraseNumberAndMarkOfAPosition) {
  Desk d;
  auto& pm = d.Table(kTable, {50000, 132300});
  struct {
    uint32_t x;
    uint16_t no;
    int32_t mark;
  } cases[] = {
      {0, 0, 0},     {B - 1, 0, 0}, {B, 1, 0},      {44099, 1, 0},  {44100, 2, 1},
      {88199, 2, 1}, {88200, 3, 1}, {132300, 3, 1}, {200000, 3, 1},
  };
  for (auto& c : cases) {
    uint16_t no = 0;
    int32_t mark = -1;
    EXPECT_EQ(pm.Get_PhraseNo(c.x, no, mark), base::kRcOk);
    EXPECT_EQ(no, c.no) << c.x;
    EXPECT_EQ(mark, c.mark) << c.x;
  }
}

TEST(Lookup, RunStateShapesTheAnswer) {
  Desk d;
  auto& pm = d.Table(kTable, {50000});
  uint16_t no = 0;
  int32_t mark = 0;
  d.run.m_State = base::kStateSilentLead;  // the silent lead of a pre-roll is phrase 0
  pm.Get_PhraseNo(50000, no, mark);
  EXPECT_EQ(no, 0);
  EXPECT_EQ(mark, 1);
  // A recording from IN that has just begun reports no mark.
  d.run = {};
  d.run.m_Mode = base::kModeReplaceInOut;
  d.run.m_State = base::kStateCapture;
  d.run.m_InPos = 44100;
  d.run.m_CurPos = 44100;
  pm.Get_PhraseNo(50000, no, mark);
  EXPECT_EQ(no, 2);
  EXPECT_EQ(mark, 0);
  d.run.m_CurPos = 48510;
  pm.Get_PhraseNo(50000, no, mark);
  EXPECT_EQ(mark, 1);
  d.run.m_Mode = base::kModeOverwrite;
  d.run.m_CurPos = 44100;
  pm.Get_PhraseNo(50000, no, mark);
  EXPECT_EQ(mark, 1);
}

TEST(Lookup, AnEmptyTableHasNoPhrase) {
  Desk d;
  uint16_t no = 0;
  int32_t mark = 5;
  EXPECT_EQ(d.onLength.Get_PhraseNo(0, no, mark), base::kRcOk);
  EXPECT_EQ(no, kNoPhrase);
  EXPECT_EQ(mark, 0);
  uint32_t start = 0;
  EXPECT_EQ(d.onLength.Get_Phrase_Point(0, start), base::kRcParameter);
  d.ExpectNoFailure();
}

TEST(Lookup, PhraseLength) {
  struct {
    std::vector<uint32_t> table;
    uint32_t x, length;
  } cases[] = {
      {{0, B, 44100}, 0, B},
      {{0, B, 44100}, B, 44100 - B},
      {{0, B, 44100}, 44100, 100000 - 44100},
      {{0, B, 44100}, 5000, 95000},  // not a start: measured to the end of the data
      {{0, 0, 8820}, 0, 8820},
      {{0, 0}, 0, 100000},
      {{0}, 0, 100000},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table(c.table, {}, 100000);
    uint32_t length = 0;
    EXPECT_EQ(pm.Get_InPhrase_BuffCount(c.x, length), base::kRcOk);
    EXPECT_EQ(length, c.length) << c.x;
  }
  Desk d;
  d.WillShowBox();
  uint32_t length = 0;
  EXPECT_EQ(d.onLength.Get_InPhrase_BuffCount(0, length), base::kRcParameter);
  d.ExpectFailure("Get_InPhrase_BuffCount", "パラメタ異常", base::kRcParameter);
}

TEST(Lookup, PhraseCountAndPoints) {
  Desk d;
  auto& pm = d.Table(kTable);
  uint32_t count = 0, start = 0;
  EXPECT_EQ(pm.Get_Phrase_Count(count), base::kRcOk);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(pm.Get_Phrase_Point(3, start), base::kRcOk);
  EXPECT_EQ(start, 88200u);
  EXPECT_EQ(pm.Get_Phrase_Point(4, start), base::kRcParameter);
  EXPECT_EQ(start, 88200u);
}

TEST(PreRoll, StartOfThePhraseHolding5sBeforeIn) {
  const std::vector<uint32_t> table{0, 0, B, 44100, 264600, 529200};
  struct {
    uint16_t in;
    base::ResultCode code;
    uint32_t start;
    const char* text;
  } cases[] = {
      {5, base::kRcOk, 264600, nullptr},  // IN at 12 s: the phrase holding 7 s starts at 6 s
      {4, base::kRcOk, 44100, nullptr},   // IN at 6 s: a phrase starts right at 1 s
      {kNoPhrase, base::kRcPhraseNotFound, 0, "フレーズ取得エラー1"},
      {1, base::kRcPhraseNotFound, 0, "フレーズ取得エラー2"},
      {3, base::kRcPhraseNotFound, 0, "フレーズ取得エラー3"},  // IN at 1 s: no 5 s before it
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table(table, {}, 600000);
    ASSERT_EQ(pm.Set_InOut_PhraseNo(c.in, kNoPhrase), base::kRcOk);
    if (c.text) d.WillShowBox();
    uint32_t start = 0;
    EXPECT_EQ(pm.Get_Aft5S_Phrase_Point(start), c.code) << c.in;
    if (c.text)
      d.ExpectFailure("Get_Aft5S_Phrase_Point", c.text, base::kRcPhraseNotFound);
    else
      EXPECT_EQ(start, c.start) << c.in;
  }
}

TEST(Stepping, BackAndNextWithAndWithoutMarkSearch) {
  // Marks are whole frames: one on the last frame of phrase 1 counts for a plain step
  // and for a mark search alike.
  const std::vector<uint32_t> marks{44098, 100000};
  struct {
    uint16_t from;
    int32_t search, back;
    base::ResultCode code;
    uint16_t to;
    int32_t mark;
  } cases[] = {
      {0, 0, 0, base::kRcOk, 1, 1},
      {1, 0, 0, base::kRcOk, 2, 0},
      {3, 0, 1, base::kRcOk, 2, 0},
      {2, 0, 1, base::kRcOk, 1, 1},
      {0, 1, 0, base::kRcOk, 1, 1},
      {3, 1, 1, base::kRcOk, 1, 1},
      {1, 1, 1, base::kRcPhraseNotFound, 99, 99},
      {0, 0, 1, base::kRcParameter, 99, 99},
      {3, 0, 0, base::kRcParameter, 99, 99},
      {3, 1, 0, base::kRcParameter, 99, 99},
      {4, 0, 1, base::kRcParameter, 99, 99},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table(kTable, marks);
    uint16_t to = 99;
    int32_t mark = 99;
    EXPECT_EQ(pm.Get_Next_PhraseNo(c.from, c.search, c.back, to, mark), c.code)
        << c.from << " search " << c.search << " back " << c.back;
    EXPECT_EQ(to, c.to) << c.from << " search " << c.search << " back " << c.back;
    EXPECT_EQ(mark, c.mark) << c.from << " search " << c.search << " back " << c.back;
  }
}

TEST(Stepping, MarkSearchFindsTheNearestMarkedPhraseEachWay) {
  Desk d;
  auto& pm = d.Table({0, B, 44100, 88200, 100000}, {5000, 132300});
  uint16_t to = 0;
  int32_t mark = 0;
  EXPECT_EQ(pm.Get_Next_PhraseNo(1, 1, 0, to, mark), base::kRcOk);
  EXPECT_EQ(to, 4);  // a mark on the last byte of the data counts for the last phrase
  EXPECT_EQ(pm.Get_Next_PhraseNo(4, 1, 1, to, mark), base::kRcOk);
  EXPECT_EQ(to, 1);
}

TEST(Stepping, AnEmptyPhraseZeroIsNeverEntered) {
  Desk d;
  auto& pm = d.Table({0, 0, 44100}, {0});
  uint16_t to = 99;
  int32_t mark = 99;
  EXPECT_EQ(pm.Get_Next_PhraseNo(1, 0, 1, to, mark), base::kRcParameter);
  EXPECT_EQ(pm.Get_Next_PhraseNo(1, 1, 1, to, mark), base::kRcParameter);
  EXPECT_EQ(pm.Get_Next_PhraseNo(2, 1, 1, to, mark), base::kRcOk);
  EXPECT_EQ(to, 1);
  EXPECT_EQ(mark, 1);
}

TEST(InOut, StoresValidSelectionsOnly) {
  Desk d;
  auto& pm = d.Table(kTable);
  struct {
    uint16_t in, out;
    base::ResultCode code;
  } cases[] = {
      {1, 3, base::kRcOk},
      {2, 2, base::kRcOk},
      {kNoPhrase, 3, base::kRcOk},
      {1, kNoPhrase, base::kRcOk},
      {kNoPhrase, kNoPhrase, base::kRcOk},
      {1, 4, base::kRcParameter},
      {3, 2, base::kRcParameter},
      {kNoPhrase, 4, base::kRcParameter},
  };
  for (auto& c : cases) {
    ASSERT_EQ(pm.Set_InOut_PhraseNo(0, 0), base::kRcOk);
    EXPECT_EQ(pm.Set_InOut_PhraseNo(c.in, c.out), c.code) << c.in << " " << c.out;
    int32_t inStart = 0, outStart = 0;
    uint16_t in = 0, out = 0;
    EXPECT_EQ(pm.Get_InOut_Point(inStart, in, outStart, out), base::kRcOk);
    const bool stored = c.code == base::kRcOk;
    EXPECT_EQ(in, stored ? c.in : 0);
    EXPECT_EQ(out, stored ? c.out : 0);
    EXPECT_EQ(inStart, in == kNoPhrase ? -1 : int32_t(kTable[in]));
    EXPECT_EQ(outStart, out == kNoPhrase ? -1 : int32_t(kTable[out]));
  }
  d.ExpectNoFailure();
}

TEST(InOut, ANumberBeyondTheTableReadsAsUnset) {
  Desk d;
  auto& pm = d.Table(kTable);
  ASSERT_EQ(pm.Set_InOut_PhraseNo(40, kNoPhrase), base::kRcOk);
  int32_t inStart = 0, outStart = 0;
  uint16_t in = 0, out = 0;
  pm.Get_InOut_Point(inStart, in, outStart, out);
  EXPECT_EQ(in, kNoPhrase);
  EXPECT_EQ(inStart, -1);
}

TEST(Recall, LastEditRestoresInAndOut) {
  Desk d;
  auto& pm = d.Table({0, 0, 44100, 88200});
  uint16_t in = 7, out = 7;
  int32_t inStart = 7, outStart = 7;
  EXPECT_EQ(pm.Get_Last_InOut(in, inStart, out, outStart), base::kRcOk);  // nothing edited yet
  EXPECT_EQ(in, kNoPhrase);
  EXPECT_EQ(inStart, -1);
  EXPECT_EQ(out, kNoPhrase);
  EXPECT_EQ(outStart, -1);

  // An edit from IN 0 with phrase 0 empty is recalled as IN 1.
  ASSERT_EQ(pm.Set_InOut_PhraseNo(0, 3), base::kRcOk);
  ASSERT_EQ(pm.Update_Phrase_info(88200, 88200, base::kModeOverwriteInOut), base::kRcOk);
  ASSERT_EQ(Phrases(pm), (std::vector<uint32_t>{0, 0, 44100, 88200}));
  ASSERT_EQ(pm.Set_InOut_PhraseNo(kNoPhrase, kNoPhrase), base::kRcOk);
  EXPECT_EQ(pm.Get_Last_InOut(in, inStart, out, outStart), base::kRcOk);
  EXPECT_EQ(in, 1);
  EXPECT_EQ(inStart, 0);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(outStart, 88200);
  EXPECT_EQ(pm.Info().in_phrase_no, 0);
  EXPECT_EQ(pm.Info().out_phrase_no, 3);
}

TEST(Recall, ALastInBeyondTheTableChangesNothing) {
  Desk d;
  const std::string path = d.OpenWav(phrase_testing::PatternSamples("+....+....+....+"));
  auto& pm = d.onFile;
  pm.Clear_Phrase_info();
  uint16_t initial = 0;
  ASSERT_EQ(pm.Set_AllPhrase_info(path, initial), base::kRcOk);
  ASSERT_EQ(Phrases(pm).size(), 5u);
  ASSERT_EQ(pm.Set_InOut_PhraseNo(4, 4), base::kRcOk);
  ASSERT_EQ(pm.Update_Phrase_info(14 * B, 14 * B, base::kModeOverwriteInOut), base::kRcOk);
  // A new analysis leaves fewer phrases than the last edit's IN.
  pm.Set_SilentZone(29);
  ASSERT_EQ(pm.Set_AllPhrase_info(path, initial), base::kRcOk);
  ASSERT_EQ(Phrases(pm), (std::vector<uint32_t>{0, 0}));
  uint16_t in = 7, out = 7;
  int32_t inStart = 7, outStart = 7;
  EXPECT_EQ(pm.Get_Last_InOut(in, inStart, out, outStart), base::kRcPhraseNotFound);
  EXPECT_EQ(in, 7);
  EXPECT_EQ(outStart, 7);
  EXPECT_EQ(pm.Info().in_phrase_no, 4);
  d.ExpectNoFailure();
}

TEST(Marks, SetAddsOnceAndClearRemovesThePhrasesMarks) {
  Desk d;
  auto& pm = d.Table(kTable);
  for (uint32_t m : {50000u, 10000u, 50000u, 44098u, 60000u, 88200u, 132300u}) pm.Set_Mark(m, 1);
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{10000, 44098, 50000, 60000, 88200, 132300}));
  // Off in phrase 1 [4410, 44100) takes every mark of it, not only the one at the position.
  EXPECT_EQ(pm.Set_Mark(20000, 0), base::kRcOk);
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{50000, 60000, 88200, 132300}));
  pm.Set_Mark(50000, 0);
  EXPECT_EQ(Marks(pm), (std::vector<uint32_t>{88200, 132300}));
  // Off in the last phrase: its marks up to and with the end of the data.
  pm.Set_Mark(90000, 0);
  EXPECT_TRUE(Marks(pm).empty());
  pm.Set_Mark(10000, 1);
  EXPECT_EQ(pm.Clear_AllMark(), base::kRcOk);
  EXPECT_TRUE(Marks(pm).empty());
  d.ExpectNoFailure();
}

// Marks and phrase starts are whole frames inside the data: an odd position is the
// frame it lies in, one beyond the data is refused and nothing is stored.
TEST(Marks, PositionsAreWholeFramesInsideTheData) {
  struct {
    uint32_t x;
    base::ResultCode code;
    std::vector<uint32_t> marks;
  } cases[] = {
      {17641, base::kRcOk, {17640}},         {1, base::kRcOk, {0}},
      {132300, base::kRcOk, {132300}},  // the end of the data
      {132301, base::kRcParameter, {}},      {132302, base::kRcParameter, {}},
      {4294967295u, base::kRcParameter, {}},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table(kTable);
    if (c.code != base::kRcOk) d.WillShowBox();
    EXPECT_EQ(pm.Set_Mark(c.x, 1), c.code) << c.x;
    EXPECT_EQ(Marks(pm), c.marks) << c.x;
    if (c.code != base::kRcOk)
      d.ExpectFailure("Set_Mark", "パラメタ異常", base::kRcParameter);
    else
      d.ExpectNoFailure();
  }
}

TEST(Split, InsertsAtTheSortedPlaceOnce) {
  struct {
    uint32_t x;
    base::ResultCode code;
    std::vector<uint32_t> table;
  } cases[] = {
      {20000, base::kRcOk, {0, B, 20000, 44100, 88200}},
      {100000, base::kRcOk, {0, B, 44100, 88200, 100000}},
      {44100, base::kRcAlreadyPhraseStart, kTable},
      {0, base::kRcAlreadyPhraseStart, kTable},
      // Whole frames only: an odd position splits at the start of its frame.
      {20001, base::kRcOk, {0, B, 20000, 44100, 88200}},
      {44101, base::kRcAlreadyPhraseStart, kTable},
      {132300, base::kRcOk, {0, B, 44100, 88200, 132300}},
      // Beyond the data: refused, the table unchanged.
      {132302, base::kRcParameter, kTable},
      {99999999, base::kRcParameter, kTable},
      {4294967295u, base::kRcParameter, kTable},
  };
  for (auto& c : cases) {
    Desk d;
    auto& pm = d.Table(kTable);
    if (c.code == base::kRcParameter) d.WillShowBox();
    EXPECT_EQ(pm.Split_Phrase(c.x), c.code) << c.x;
    EXPECT_EQ(Phrases(pm), c.table) << c.x;
    if (c.code == base::kRcParameter)
      d.ExpectFailure("Split_Phrase", "パラメタ異常", base::kRcParameter);
    else
      d.ExpectNoFailure();
  }
  Desk d;
  EXPECT_EQ(d.onLength.Split_Phrase(100), base::kRcParameter);  // no table at all
  EXPECT_TRUE(Phrases(d.onLength).empty());
}

}  // namespace
