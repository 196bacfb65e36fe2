// The whole-file analysis: phrase starts one block before the first loud block after a
// long enough pause, the progress window, the skip after a mark file, and its failures.

#include <filesystem>
#include <random>

#include "desk.h"

using phrase::kNoPhrase;
using phrase_testing::Desk;
using phrase_testing::PatternSamples;
using phrase_testing::Phrases;

namespace {

// Positions in a phrase table are byte offsets into the sample data, and one 0.1 s block is 2205
// samples of two bytes. So 4 * B is byte 17640, where block 4 begins.
constexpr uint32_t B = 4410;

struct Analysed {
  base::ResultCode code;
  // The number of the first phrase that holds sound: 1 when the table starts 0, 0 because phrase 0
  // is empty, otherwise 0.
  uint16_t initial;
  std::vector<uint32_t> table;
};

// Runs one whole analysis on a fresh book.wav without reading a mark file, so the table comes from
// the samples alone. The separation is set before the run because a pause must last separation + 1
// silent blocks to split.
Analysed Analyse(Desk& d, const std::vector<int16_t>& samples, int32_t separation = 3) {
  const std::string path = d.OpenWav(samples);
  d.onFile.Set_SilentZone(separation);
  d.onFile.Clear_Phrase_info();
  // A value that no case expects, so a call that forgets to set the number cannot pass by chance.
  uint16_t initial = 0x1234;
  base::ResultCode r = d.onFile.Set_AllPhrase_info(path, initial);
  return {r, initial, Phrases(d.onFile)};
}

// In "+....-" with separation 3, blocks 1 to 4 are silent, which makes the four needed. Block 5 is
// loud, so the new phrase starts one block earlier, at 4 * B = 17640. With one silent block fewer
// the table stays 0, 0.
TEST(Analysis, PhraseStartsFromBlockPatterns) {
  struct {
    std::string pattern;
    int32_t separation;
    std::vector<uint32_t> table;
    uint16_t initial;
  } cases[] = {
      {"......", 3, {0}, 0},            // never loud: one phrase 0
      {"+", 3, {0, 0}, 1},              // sound at once: phrase 0 is empty
      {".+...+", 3, {0, 0}, 1},         // sound in block 1; a pause of 3 is too short
      {"..+", 3, {0, B}, 0},            // 0.1 s of silence leads the phrase
      {"+....-", 3, {0, 0, 4 * B}, 1},  // a pause of exactly c + 1 blocks splits
      {"-...+", 3, {0, 0}, 1},
      {"+..+", 1, {0, 0, 2 * B}, 1},
      {"+.+", 1, {0, 0}, 1},
      {"+.......+", 6, {0, 0, 7 * B}, 1},
      {"+......+", 6, {0, 0}, 1},
      {"++++++++....+...++", 3, {0, 0, 11 * B}, 1},  // a pause across the 1 s chunks
      {std::string(30, '+') + std::string(29, '.') + "+", 29, {0, 0}, 1},
      {std::string(30, '+') + std::string(30, '.') + "+", 29, {0, 0, 59 * B}, 1},
  };
  for (auto& c : cases) {
    // Each case gets its own desk, so no table, log record or box carries over from the case
    // before.
    Desk d;
    Analysed a = Analyse(d, PatternSamples(c.pattern), c.separation);
    EXPECT_EQ(a.code, base::kRcOk) << c.pattern;
    EXPECT_EQ(a.table, c.table) << c.pattern;
    EXPECT_EQ(a.initial, c.initial) << c.pattern;
    d.ExpectNoFailure();
  }
}

TEST(Analysis, AShortLastBlockIsMeasuredOverItsWholeSamples) {
  // Three silent blocks are enough with separation 2, so the four samples after them decide the
  // result alone. At 293 they are loud and start a phrase at 3 * B; at 292 they are silent and the
  // table stays 0, 0.
  for (bool loudLast : {true, false}) {
    Desk d;
    std::vector<int16_t> s = PatternSamples("+...");
    s.insert(s.end(), {0, 0, 0, int16_t(loudLast ? 293 : 292)});
    std::string wav = testing_support::RecordingWav(s);
    // An odd trailing byte is no sample.
    wav += '\x7F';
    // The header was made for even data, so both lengths are rebuilt by hand after the extra byte.
    // The RIFF length counts what follows its own eight bytes, and the data length sits at offset
    // 40. Here the data is 8824 * 2 + 1 = 17649 bytes.
    std::string riff = wav.substr(0, 4), rest = wav.substr(8);
    uint32_t riffLength = uint32_t(wav.size() - 8), dataLength = uint32_t(s.size() * 2 + 1);
    testing_support::Bytes len, dlen;
    len.u32(riffLength);
    dlen.u32(dataLength);
    wav = riff + len.str() + rest;
    wav.replace(40, 4, dlen.str());
    const std::string path = d.dir.file("odd.wav");
    testing_support::WriteFile(path, wav);
    ASSERT_EQ(d.wave.Open(path), base::kRcOk);
    ASSERT_EQ(d.wave.Get_DataLength(), dataLength);
    d.onFile.Set_SilentZone(2);
    d.onFile.Clear_Phrase_info();
    uint16_t initial = 0;
    ASSERT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcOk);
    const std::vector<uint32_t> expected =
        loudLast ? std::vector<uint32_t>{0, 0, 3 * B} : std::vector<uint32_t>{0, 0};
    EXPECT_EQ(Phrases(d.onFile), expected);
  }
}

TEST(Analysis, AgreesWithTheBlockRuleOnALongRandomFile) {
  // 100 s of random blocks, loud or silent by a random sample anywhere in the block.
  std::mt19937 rng(11);
  std::string pattern;
  for (int i = 0; i < 1000; ++i) pattern += rng() % 3 == 0 ? '+' : '.';
  std::vector<int16_t> s;
  for (char c : pattern) {
    // The background runs from -292 to 292, so noise by itself can't make a block loud.
    for (int i = 0; i < 2205; ++i) s.push_back(int16_t(int(rng() % 585) - 292));
    // One sample at a random place in the block just added goes over the limit, to at least 293 or
    // at most -293. The arithmetic is unsigned, so the negative branch relies on the cast to
    // int16_t to become negative again.
    if (c == '+')
      s[s.size() - 1 - rng() % 2205] =
          int16_t(rng() % 2 ? 293 + rng() % 30000 : -293 - rng() % 30000);
  }
  for (int32_t separation : {1, 3, 6, 29}) {
    // An independent model of the rule: table entry 0 is there from the start, and each loud block
    // after a long enough pause adds the start of the block before it.
    std::vector<uint32_t> expected{0};
    // Starts as if a full pause had already passed, so the first loud block opens a phrase however
    // early it comes.
    int silent = separation + 1;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '.') {
        ++silent;
        continue;
      }
      // A loud block 0 has no block before it, and i - 1 would wrap on an unsigned index, so its
      // phrase starts at 0. With separation 3 and "+....+", the loud block 5 adds 4 * 4410 =
      // 17640.
      if (silent >= separation + 1) expected.push_back(i == 0 ? 0 : uint32_t(i - 1) * B);
      silent = 0;
    }
    Desk d;
    Analysed a = Analyse(d, s, separation);
    ASSERT_EQ(a.code, base::kRcOk);
    EXPECT_EQ(a.table, expected) << "separation " << separation;
  }
}

// 25 blocks are 2.5 s: the range is the two whole seconds, and the third, partial chunk steps to 2
// again rather than past the end. Three blocks hold no whole second, yet the range is still 0 to 1
// so that the bar has a step to take.
TEST(Analysis, ReportsProgressOncePerSecondOfData) {
  struct {
    size_t blocks;
    std::vector<std::string> calls;
  } cases[] = {
      {25,
       {"create", "caption フレーズ情報取得中...", "range 0 2", "stepTo 1", "stepTo 2", "stepTo 2",
        "close"}},
      {3, {"create", "caption フレーズ情報取得中...", "range 0 1", "stepTo 1", "close"}},
  };
  for (auto& c : cases) {
    Desk d;
    Analyse(d, PatternSamples(std::string(c.blocks, '.')));
    EXPECT_EQ(d.progress.calls, c.calls);
  }
}

TEST(Analysis, AWindowThatCannotBeShownDoesNotStopTheAnalysis) {
  Desk d;
  d.progress.failCreate = true;
  Analysed a = Analyse(d, PatternSamples("..+"));
  EXPECT_EQ(a.code, base::kRcOk);
  EXPECT_EQ(a.table, (std::vector<uint32_t>{0, B}));
  // After the failed create the window gets no caption, step or close.
  EXPECT_EQ(d.progress.calls, std::vector<std::string>{"create"});
}

TEST(Analysis, EmptyDataLeavesTheTableAsItWas) {
  Desk d;
  const std::string path = d.OpenWav({});
  d.onFile.Clear_Phrase_info();
  // The mark file doesn't exist yet, so reading it creates an empty one and gives the table its
  // single phrase. Without this the table would be empty and the test could not tell "left alone"
  // from "cleared".
  ASSERT_EQ(d.onFile.Read_MarkFile(d.dir.file("book.mrk")), base::kRcOk);  // table [0]
  uint16_t initial = 0;
  EXPECT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcOk);
  // With no data there is no phrase to start on, although the table still holds one.
  EXPECT_EQ(initial, kNoPhrase);
  EXPECT_EQ(Phrases(d.onFile), std::vector<uint32_t>{0});
  EXPECT_TRUE(d.progress.calls.empty());
}

TEST(Analysis, ATableFromTheMarkFileIsKeptOnce) {
  Desk d;
  const std::string path = d.OpenWav(PatternSamples("+....+"));
  d.onFile.Clear_Phrase_info();
  // The start 8820 is deliberately not the one the samples give, 4 * B = 17640, so the table shows
  // whether it came from the file or from an analysis.
  testing_support::WriteFile(d.dir.file("book.mrk"), "phrase information3\r\n0\r\n0\r\n8820\r\n");
  ASSERT_EQ(d.onFile.Read_MarkFile(d.dir.file("book.mrk")), base::kRcOk);
  EXPECT_EQ(d.onFile.Info().need_analysis, 0);
  uint16_t initial = 0;
  ASSERT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcOk);
  EXPECT_EQ(initial, 1);
  EXPECT_EQ(Phrases(d.onFile), (std::vector<uint32_t>{0, 0, 8820}));
  // Taking over the table uses up the skip: need_analysis returns to 1, and the second call below
  // analyses the samples.
  EXPECT_EQ(d.onFile.Info().need_analysis, 1);
  EXPECT_TRUE(d.progress.calls.empty());
  ASSERT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcOk);
  EXPECT_EQ(Phrases(d.onFile), (std::vector<uint32_t>{0, 0, 4 * B}));
}

// The pauses of two and three blocks are too short for separation 3, which needs four. Separation
// 1 needs two, so both split: the loud blocks 3 and 7 give starts at 2 * B and 6 * B.
TEST(Analysis, ASeparationChangeReanalysesAndForgetsTheLastEdit) {
  Desk d;
  const std::string path = d.OpenWav(PatternSamples("+..+...+"));
  d.onFile.Clear_Phrase_info();
  uint16_t initial = 0;
  ASSERT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcOk);
  ASSERT_EQ(Phrases(d.onFile), (std::vector<uint32_t>{0, 0}));
  ASSERT_EQ(d.onFile.Set_InOut_PhraseNo(0, 1), base::kRcOk);
  // Makes an edit so that there is a last phrase number to forget. The number refers to the old
  // table and would point at a different phrase in the new one.
  ASSERT_EQ(d.onFile.Update_Phrase_info(0, 0, base::kModeOverwriteInOut), base::kRcOk);
  ASSERT_EQ(d.onFile.Info().last_in_phrase_no, 0);
  EXPECT_EQ(d.onFile.Change_SilentZone(1, path), base::kRcOk);
  EXPECT_EQ(Phrases(d.onFile), (std::vector<uint32_t>{0, 0, 2 * B, 6 * B}));
  EXPECT_EQ(d.onFile.Info().silent_zone_count, 1);
  EXPECT_EQ(d.onFile.Info().analysed_zone_count, 1);
  EXPECT_EQ(d.onFile.Info().silent_block_count, 2u);
  EXPECT_EQ(d.onFile.Info().last_in_phrase_no, kNoPhrase);
}

TEST(Analysis, FailuresAreLoggedShownAndReturned) {
  {
    Desk d;
    d.OpenWav(PatternSamples("+"));
    // The box has to be scripted before the call that shows it.
    d.WillShowBox();
    uint16_t initial = 7;
    EXPECT_EQ(d.onFile.Set_AllPhrase_info("", initial), base::kRcFilePath);
    d.ExpectFailure("Set_AllPhrase_info", "引数エラー", base::kRcFilePath);
  }
  {
    Desk d;
    const std::string path = d.OpenWav(PatternSamples("+"));
    d.onFile.Clear_Phrase_info();
    // The view already has the file open and knows its length, but the analysis opens the path
    // itself and fails there. It returns kRcWaveOpen, while the box shows the message of
    // kRcFilePath.
    std::filesystem::remove(path);
    d.WillShowBox();
    uint16_t initial = 7;
    EXPECT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcWaveOpen);
    d.ExpectFailure("Set_AllPhrase_info", "Waveファイルオープンエラー", base::kRcFilePath);
    EXPECT_TRUE(Phrases(d.onFile).empty());
  }
}

TEST(Analysis, AShortReadKeepsThePhrasesFoundSoFar) {
  Desk d;
  const std::string path = d.OpenWav(PatternSamples("+....+....+....+....+"));
  // The file loses its second second after the view has taken its length.
  std::filesystem::resize_file(path, 44 + 44100 + 1000);
  d.onFile.Clear_Phrase_info();
  d.WillShowBox();
  uint16_t initial = 0;
  EXPECT_EQ(d.onFile.Set_AllPhrase_info(path, initial), base::kRcWaveRead);
  d.ExpectFailure("Set_AllPhrase_info", "Waveファイル読み込みエラー", base::kRcWaveRead);
  // The first second holds blocks 0 to 9, with sound in blocks 0 and 5, which gives 0, 0 and 4 *
  // B. The loud block 10 lies in the second that could not be read, so its start at 9 * B is
  // missing.
  EXPECT_EQ(Phrases(d.onFile), (std::vector<uint32_t>{0, 0, 4 * B}));
  // The window is closed on the failing path too.
  EXPECT_EQ(d.progress.calls.back(), "close");
}

}  // namespace
