// The mark file: every line rule of the reader, its line ends, the header, the name
// check, and the writer's text and its safe replacement of the file.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <filesystem>

#include "desk.h"

using phrase::MarkFile;
using phrase_testing::Desk;
using phrase_testing::Marks;
using phrase_testing::Phrases;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// What one read leaves behind, copied out of the manager so that a test can compare it after
// further calls.
struct Read {
  base::ResultCode code;
  std::vector<uint32_t> marks, table;
  // 1 when the samples still have to be analysed, 0 when the table from the file is to be used.
  int32_t needAnalysis;
  // Whether the manager remembers the file, which is what a later write needs to find its target.
  bool pathKept;
};

// Every position up to this one is inside the data of the tests' book file.
constexpr uint32_t kLongData = 4294967294u;

// Reads text as book.mrk with separation 3 after Clear_Phrase_info, over a book file
// of dataLength bytes.
Read ReadText(Desk& d, const std::string& text, bool expectBox = false,
              phrase::DamagedMarkFile damaged = phrase::DamagedMarkFile::SetAside,
              uint32_t dataLength = kLongData) {
  const std::string path = d.dir.file("book.mrk");
  WriteFile(path, text);
  // The length is in place before the read because each position is checked against it. The clear
  // then drops what an earlier read on the same desk left, so ReadText can be called twice in one
  // test.
  d.lengthOnly.length = dataLength;
  d.onLength.Clear_Phrase_info();
  if (expectBox) d.WillShowBox();
  base::ResultCode r = d.onLength.Read_MarkFile(path, damaged);
  return {r, Marks(d.onLength), Phrases(d.onLength), d.onLength.Info().need_analysis,
          d.onLength.Info().mark_file_path == path};
}

// The files beside the mark file that a damaged one was moved to.
std::vector<std::string> SetAsideFiles(Desk& d) {
  std::vector<std::string> found;
  // Matches on the start of the name only, since the ending depends on when the file was moved.
  for (auto& e : std::filesystem::directory_iterator(d.dir.path()))
    if (e.path().filename().string().rfind("book.mrk.damaged-", 0) == 0) found.push_back(e.path());
  return found;
}

// The number in the message tells which check failed: 1 for more than ten characters, 2 for a
// sign, point or operator, 4 for a line that gives 0 but isn't exactly "0", 5 for 4294967295 and 6
// for an odd position. Values are kept in 32 bits, so 8589934591, which is 2^33 - 1, also ends up
// as 4294967295 and gives 5.
TEST(MarkFileRead, EachLineRule) {
  struct {
    std::string line;
    int error;  // 0: read as value
    uint32_t value;
  } cases[] = {
      {"0", 0, 0},
      {"8", 0, 8},
      {" 8", 0, 8},
      {"\t8", 0, 8},
      {"8x", 0, 8},
      {"12ab", 0, 12},
      {"4294967294", 0, 4294967294u},
      {"0000000008", 0, 8},
      {"00", 4, 0},
      {" ", 4, 0},
      {"ab12", 4, 0},
      {"0 ", 4, 0},
      {"4294967296", 4, 0},  // wraps to 0
      {"\xEF\xBB\xBF"
       "8",
       4, 0},  // a UTF-8 BOM
      {"bad", 4, 0},
      {"12345678901", 1, 0},
      {"-5", 2, 0},
      {"1.5", 2, 0},
      {"+1", 2, 0},
      {"2*3", 2, 0},
      {"6/2", 2, 0},
      {"4294967295", 5, 0},
      {"8589934591", 5, 0},
      {"-12345678901", 1, 0},  // the length is tested before the characters
      {"17641", 6, 0},         // half a sample frame
      {"7", 6, 0},
  };
  for (auto& c : cases) {
    Desk d;
    // The line under test stands between two good ones. The 200 after it shows whether reading
    // went on, and the 100 before it shows whether earlier marks survive.
    Read r = ReadText(d, "100\r\n" + c.line + "\r\n200\r\n", c.error != 0);
    if (c.error == 0) {
      EXPECT_EQ(r.code, base::kRcOk) << '"' << c.line << '"';
      std::vector<uint32_t> want{100, c.value, 200};
      // Marks are held in ascending order, so a value of 8 is expected before 100 although it was
      // read after it.
      std::sort(want.begin(), want.end());
      EXPECT_EQ(r.marks, want) << '"' << c.line << '"';
      EXPECT_TRUE(r.pathKept);
      d.ExpectNoFailure();
    } else {
      // Kept: what came before the bad line; the file is moved aside.
      EXPECT_EQ(r.code, base::kRcOk) << '"' << c.line << '"';
      EXPECT_EQ(r.marks, std::vector<uint32_t>{100}) << '"' << c.line << '"';
      // The text has no header, so the table is just the phrase at 0 that a read puts in.
      EXPECT_EQ(r.table, std::vector<uint32_t>{0});
      EXPECT_TRUE(r.pathKept);
      d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー" + std::to_string(c.error),
                      base::kRcMarkFileData);
      EXPECT_EQ(SetAsideFiles(d).size(), 1u) << '"' << c.line << '"';
    }
  }
}

// A position equal to the data length is still accepted, so 8820 passes in a book of 8820 bytes
// while 8822 gives error 7. Phrase starts may repeat but not go back: 4410 after 9000 gives error
// 8. Marks may come in any order because they are sorted afterwards. In each failing case the
// entries before the bad line stay in use.
TEST(MarkFileRead, PositionsArePlacesInTheData) {
  struct {
    const char* name;
    std::string text;
    uint32_t dataLength;
    int error;
    std::vector<uint32_t> marks, table;
  } cases[] = {
      {"all inside",
       "8820\r\nphrase information3\r\n0\r\n4410\r\n8820\r\n",
       8820,
       0,
       {8820},
       {0, 4410, 8820}},
      {"a mark beyond the data",
       "4410\r\n8822\r\nphrase information3\r\n0\r\n",
       8820,
       7,
       {4410},
       {0}},
      {"a mark at 4294967294 of a short book", "4294967294\r\n", 132300, 7, {}, {0}},
      {"a start beyond the data",
       "phrase information3\r\n0\r\n4410\r\n13230\r\n",
       8820,
       7,
       {},
       {0, 4410}},
      {"an odd start", "phrase information3\r\n0\r\n17641\r\n", 132300, 6, {}, {0}},
      {"a start below the one before",
       "phrase information3\r\n0\r\n9000\r\n4410\r\n",
       132300,
       8,
       {},
       {0, 9000}},
      {"equal starts are kept",
       "phrase information3\r\n0\r\n0\r\n4410\r\n4410\r\n",
       132300,
       0,
       {},
       {0, 0, 4410, 4410}},
      {"marks are sorted, duplicates dropped",
       "8820\r\n0\r\n8820\r\n2\r\n",
       8820,
       0,
       {0, 2, 8820},
       {0}},
      {"a book without data takes only 0",
       "0\r\nphrase information3\r\n0\r\n4410\r\n",
       0,
       7,
       {0},
       {0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    // The box is scripted only for the failing cases; the others must pass without a log record or
    // a box.
    Read r = ReadText(d, c.text, c.error != 0, phrase::DamagedMarkFile::SetAside, c.dataLength);
    EXPECT_EQ(r.code, base::kRcOk);
    EXPECT_EQ(r.marks, c.marks);
    EXPECT_EQ(r.table, c.table);
    if (c.error == 0)
      d.ExpectNoFailure();
    else
      d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー" + std::to_string(c.error),
                      base::kRcMarkFileData);
  }
}

// CR and LF each end a line by themselves, and the empty lines that pairs such as CR LF or LF CR
// produce are skipped. That is why the order and number of these characters make no difference.
// The fourth text also ends without a line end, so its last number has to be taken when the input
// stops.
TEST(MarkFileRead, EveryLineEndReadsTheSame) {
  const std::vector<std::string> texts{
      "88200\r\nphrase information3\r\n0\r\n4410\r\n132300\r\n",
      "88200\nphrase information3\n0\n4410\n132300\n",
      "88200\rphrase information3\r0\r4410\r132300\r",  // a lone CR ends a line too
      "88200\r\nphrase information3\n0\r4410\r\n132300",
      "88200\r\r\nphrase information3\r\r\n0\r\r\r\n4410\r\r\n132300\r\r\n",            // CR CR LF
      "88200\n\rphrase information3\n\r0\n\r4410\n\r132300\n\r",                        // LF CR
      "\r\n88200\r\n\r\n\r\nphrase information3\r\n\n0\r\n4410\r\n\r\n132300\r\n\r\n",  // empty
                                                                                        // lines
  };
  for (const std::string& text : texts) {
    Desk d;
    Read r = ReadText(d, text);
    EXPECT_EQ(r.code, base::kRcOk);
    EXPECT_EQ(r.marks, std::vector<uint32_t>{88200});
    EXPECT_EQ(r.table, (std::vector<uint32_t>{0, 4410, 132300}));
    EXPECT_EQ(r.needAnalysis, 0);
    d.ExpectNoFailure();
  }
}

// A header is the fixed words followed by a number, with spaces before it, leading zeros and later
// text allowed. Only a header with the current separation, 3, opens the table. Under a 4 the rows
// "xx" and "-1" are skipped along with the rest, and the table is left for the analysis. A second
// header with 3 carries on the same table, while one with 5 ends it, so the 8820 after it is
// dropped.
TEST(MarkFileRead, TheHeaderDecidesWhetherTheTableIsUsed) {
  struct {
    std::string text;
    std::vector<uint32_t> marks, table;
    int32_t needAnalysis;
  } cases[] = {
      {"", {}, {0}, 1},
      {"6\r\n4\r\n", {4, 6}, {0}, 1},                                  // no header
      {"6\r\nphrase information4\r\n0\r\nxx\r\n-1\r\n", {6}, {0}, 1},  // another separation
      {"phrase information3\r\n0\r\n8820\r\n", {}, {0, 8820}, 0},
      {"phrase information 3\r\n0\r\n", {}, {0}, 0},
      {"phrase information3 and more\r\n0\r\n", {}, {0}, 0},
      {"phrase information" + std::string(40, ' ') + "3\r\n0\r\n", {}, {0}, 0},  // no length limit
      {"phrase information03\r\n0\r\n", {}, {0}, 0},
      {"phrase information3\r\n", {}, {0}, 0},
      {"phrase information3\r\n0\r\nphrase information3\r\n4410\r\n", {}, {0, 4410}, 0},
      {"phrase information3\r\n0\r\n4410\r\nphrase information5\r\n8820\r\n", {}, {0, 4410}, 0},
      {"phrase informatio3\r\n", {}, {0}, -1},  // not a header: too long for a number
      {"phrase information3\r\n4410\r\n8820\r\n", {}, {0, 4410, 8820}, 0},  // phrase 0 put back
      {"2\r\n2\r\n0\r\nphrase information3\r\n0\r\n", {0, 2}, {0}, 0},      // marks ascending, once
  };
  for (auto& c : cases) {
    Desk d;
    // -1 is no state of the manager here: it marks the case with bad content, where the failure is
    // checked and need_analysis is not compared.
    const bool bad = c.needAnalysis < 0;
    Read r = ReadText(d, c.text, bad);
    EXPECT_EQ(r.code, base::kRcOk) << c.text;
    EXPECT_EQ(r.marks, c.marks) << c.text;
    EXPECT_EQ(r.table, c.table) << c.text;
    EXPECT_TRUE(r.pathKept) << c.text;
    if (bad) {
      d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー1", base::kRcMarkFileData);
      continue;
    }
    EXPECT_EQ(r.needAnalysis, c.needAnalysis) << c.text;
  }
}

// Bad content no longer locks the user out of the book: what was read before the bad
// line is used, the file is kept aside, and the next write makes a fresh one.
TEST(MarkFileRead, ADamagedFileIsSetAsideAndTheNextWriteIsFresh) {
  Desk d;
  // The bad line is in the middle of the table, so 4410 before it is kept and 8820 after it is
  // lost.
  const std::string text = "44100\r\nphrase information3\r\n0\r\n4410\r\n1.5\r\n8820\r\n";
  Read r = ReadText(d, text, true);
  EXPECT_EQ(r.code, base::kRcOk);
  EXPECT_EQ(r.marks, std::vector<uint32_t>{44100});
  EXPECT_EQ(r.table, (std::vector<uint32_t>{0, 4410}));
  // The shortened table still counts as taken from the file, so the samples are not analysed
  // again.
  EXPECT_EQ(r.needAnalysis, 0);
  EXPECT_TRUE(r.pathKept);
  d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー2", base::kRcMarkFileData);
  EXPECT_NE(d.services.logText().find("Markファイルを退避しました"), std::string::npos);

  const std::vector<std::string> aside = SetAsideFiles(d);
  // ASSERT guards the accesses to aside[0] below.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), text) << "kept as it was";
  // The file was moved and not copied, which leaves the name free for the next write.
  EXPECT_FALSE(std::filesystem::exists(d.dir.file("book.mrk")));
  EXPECT_NE(aside[0].find("book.mrk.damaged-2"), std::string::npos) << aside[0];  // a date

  bool written = false;
  // The write goes to the path that was kept, although no file is there any more. It holds only
  // what was read before the bad line, and the copy set aside is not touched.
  EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")), "44100\r\nphrase information3\r\n0\r\n4410\r\n");
  EXPECT_EQ(ReadFile(aside[0]), text);
  EXPECT_EQ(d.services.prompter.prompts().size(), 1u) << "message 10057 once";
}

// With Leave the same kind of content is an error for the caller: the code is returned instead of
// kRcOk, the path is not kept and the file stays under its own name.
TEST(MarkFileRead, ADamagedFileIsLeftWhereItIsWhenAsked) {
  Desk d;
  const std::string text = "44100\r\nbad\r\n";
  Read r = ReadText(d, text, true, phrase::DamagedMarkFile::Leave);
  EXPECT_EQ(r.code, base::kRcMarkFileData);
  EXPECT_FALSE(r.pathKept);
  d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー4", base::kRcMarkFileData);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")), text);
  EXPECT_TRUE(SetAsideFiles(d).empty());
}

TEST(MarkFileRead, SetAsideNeverReplacesAFile) {
  testing_support::TempDir dir;
  const std::string path = dir.file("book.mrk");
  WriteFile(path, "first");
  // Takes the first name that SetAside would choose, so it has to move on to the ending -2.
  WriteFile(path + ".damaged-X", "older");
  EXPECT_EQ(MarkFile::SetAside(path, "X"), path + ".damaged-X-2");
  EXPECT_EQ(ReadFile(path + ".damaged-X"), "older");
  EXPECT_EQ(ReadFile(path + ".damaged-X-2"), "first");
  // The first call moved the file away, so there is no source left and the result is an empty
  // name.
  EXPECT_EQ(MarkFile::SetAside(path, "X"), "") << "nothing left to move";
}

// A file that could not be set aside is still the user's only copy of the unread lines, so the
// write has to refuse to replace it. The folder's permissions block the move during the read, and
// later the read-only file and folder are both in place for the write.
TEST(MarkFileRead, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
  // Root passes permission checks, so the move would succeed and the test would not reach its
  // case.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Desk d;
  const std::string folder = d.dir.file("book");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/book.mrk";
  WriteFile(path, "4410\r\nbad\r\n");
  ::chmod(folder.c_str(), 0555);
  d.lengthOnly.length = 132300;
  d.onLength.Clear_Phrase_info();
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
  // The failed move does not cost the marks: 4410, read before the bad line, is in use.
  EXPECT_EQ(Marks(d.onLength), std::vector<uint32_t>{4410});
  ::chmod(folder.c_str(), 0755);  // writable again, but the file is still in place
  ::chmod(path.c_str(), 0444);
  ::chmod(folder.c_str(), 0555);
  // Clears the box of the read and scripts a second one, because the refused write may report too.
  d.services.prompter.clear();
  d.WillShowBox();
  // Starts as true so that the false below proves the call set it. The code alone doesn't tell,
  // since it is kRcOk whether or not a file was written.
  bool written = true;
  EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk);
  EXPECT_FALSE(written);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadFile(path), "4410\r\nbad\r\n");
}

// Reads the first bytes of the file, then fails as a disk would.
long FailingRead(int fd, void* buffer, unsigned long n) {
  // The count lives across calls because the manager calls this as an ordinary read function. It
  // also lives across tests on the same thread, so it has to be reset before use.
  static thread_local int calls = 0;
  // A negative descriptor is the signal to start again from zero; nothing is read.
  if (fd < 0) return calls = 0;
  if (calls++ > 0) {
    errno = EIO;
    return -1;
  }
  // At most 24 bytes, which end inside the header line of the text below: six for "8820" and its
  // line end, and eighteen for "phrase information" without the 3. So a mark has already been read
  // when the next call fails.
  return ::read(fd, buffer, std::min<unsigned long>(n, 24));
}

// A failed read differs from bad content: what came before the error is dropped and not kept,
// because the rest of the file may be good. The manager also remembers that the file was not read
// whole, so a write without a change leaves it alone.
TEST(MarkFileRead, AReadErrorDropsWhatWasReadAndLeavesTheFileAlone) {
  Desk d;
  const std::string path = d.dir.file("book.mrk");
  const std::string text = "8820\r\nphrase information3\r\n0\r\n4410\r\n8820\r\n";
  WriteFile(path, text);
  d.lengthOnly.length = 132300;
  FailingRead(-1, nullptr, 0);
  d.onLength.Set_MarkFileRead(FailingRead);
  d.onLength.Clear_Phrase_info();
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
  d.ExpectFailure("Read_MarkFile", "Markファイル読み込みエラー", base::kRcMarkFileOpen);
  // The mark 8820 was complete in the first piece and is still dropped.
  EXPECT_TRUE(Marks(d.onLength).empty());
  EXPECT_EQ(Phrases(d.onLength), std::vector<uint32_t>{0});
  EXPECT_EQ(d.onLength.Info().need_analysis, 1) << "analysed as if there were no mark file";

  // Closing or switching leaves the file as it is ...
  bool written = true;
  EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(path), text);
  // The skipped write is silent: the only box is still the one from the read.
  EXPECT_EQ(d.services.prompter.prompts().size(), 1u);
  // ... until the user changes something.
  d.onLength.Set_Mark(4410, 1);
  EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk);
  EXPECT_TRUE(written);
  // The change makes the write go ahead, and it replaces the whole file. The old mark 8820 and the
  // old starts are gone, because they were not in memory.
  EXPECT_EQ(ReadFile(path), "4410\r\nphrase information3\r\n0\r\n");
}

// A book opened for the first time gets its mark file at once, as an empty one. The result is the
// same as for a file without a header: no marks, one phrase at 0 and an analysis still to be done.
TEST(MarkFileRead, AMissingFileIsCreatedEmpty) {
  Desk d;
  const std::string path = d.dir.file("new.mrk");
  d.onLength.Clear_Phrase_info();
  EXPECT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(Phrases(d.onLength), std::vector<uint32_t>{0});
  EXPECT_TRUE(Marks(d.onLength).empty());
  EXPECT_EQ(d.onLength.Info().need_analysis, 1);
  EXPECT_EQ(d.onLength.Info().mark_file_path, path);
}

TEST(MarkFileRead, NameAndOpenFailures) {
  // The name must end in lower-case ".mrk" with something before it. The check comes before the
  // file is opened, so a refused name does not leave a new file behind.
  for (std::string name : {"book.wav", ".mrk", "book.MRK", "book.mrk/", "book.mrk.bak"}) {
    Desk d;
    d.WillShowBox();
    EXPECT_EQ(d.onLength.Read_MarkFile(d.dir.file(name)), base::kRcFilePath) << name;
    d.ExpectFailure("Read_MarkFile", "Markファイルパスエラー", base::kRcFilePath);
    EXPECT_FALSE(std::filesystem::exists(d.dir.file(name))) << name;
  }
  Desk d;
  // A folder passes the name check and fails only when it is opened. That is reported but not
  // returned as an error.
  std::filesystem::create_directory(d.dir.file("folder.mrk"));
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Read_MarkFile(d.dir.file("folder.mrk")),
            base::kRcOk);  // the book opens without marks
  d.ExpectFailure("Read_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
  EXPECT_EQ(d.onLength.Info().mark_file_path, "");
  // After a failed open the table stays as the clear left it, without even the phrase at 0 that a
  // failed read puts in.
  EXPECT_TRUE(Phrases(d.onLength).empty());
}

TEST(MarkFileWrite, WritesMarksHeaderAndTableWithCrLf) {
  Desk d;
  ReadText(d, "", false, phrase::DamagedMarkFile::SetAside, 200000);
  auto& pm = d.onLength;
  d.lengthOnly.length = 200000;
  pm.Set_Mark(88200, 1);
  // The empty file gave the table one phrase at 0, and each split adds a start, so the written
  // table is 0, 4410, 132300.
  pm.Split_Phrase(4410);
  pm.Split_Phrase(132300);
  EXPECT_EQ(pm.Write_MarkFile(), base::kRcOk);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")),
            "88200\r\nphrase information3\r\n0\r\n4410\r\n132300\r\n");
  // Folders are passed over because the desk's services may keep their own in the same place. Any
  // other file would be a leftover from the write.
  for (auto& e : std::filesystem::directory_iterator(d.dir.path()))
    EXPECT_TRUE(e.path().filename() == "book.mrk" || std::filesystem::is_directory(e.path()))
        << e.path();
  d.ExpectNoFailure();
}

TEST(MarkFileWrite, RecordsTheReanalysedSeparationAndIsReusedWithIt) {
  Desk d;
  const std::string wav = d.OpenWav(phrase_testing::PatternSamples("+..+...+"));
  const std::string mrk = d.dir.file("book.mrk");
  auto& pm = d.onFile;
  pm.Clear_Phrase_info();
  // Creates the empty book.mrk and keeps its path, which the write below depends on.
  ASSERT_EQ(pm.Read_MarkFile(mrk), base::kRcOk);
  ASSERT_EQ(pm.Change_SilentZone(1, wav), base::kRcOk);
  ASSERT_EQ(pm.Write_MarkFile(), base::kRcOk);
  // The header carries the 1 the table was made with, not the 3 the desk started with. The starts
  // are 2 * 4410 = 8820 and 6 * 4410 = 26460.
  EXPECT_EQ(ReadFile(mrk), "phrase information1\r\n0\r\n0\r\n8820\r\n26460\r\n");
  // Opened again with that separation: the table is taken, the analysis skipped.
  pm.Clear_Phrase_info();
  ASSERT_EQ(pm.Read_MarkFile(mrk), base::kRcOk);
  EXPECT_EQ(pm.Info().need_analysis, 0);
  // With another separation the marks stay and the table is analysed anew.
  pm.Set_SilentZone(3);
  pm.Clear_Phrase_info();
  ASSERT_EQ(pm.Read_MarkFile(mrk), base::kRcOk);
  EXPECT_EQ(pm.Info().need_analysis, 1);
}

// 2147483648 is 2^31, the first value a signed 32-bit number can't hold, and 4294967294 is the
// largest the reader accepts. Both must pass through reading and writing as unsigned.
TEST(MarkFileWrite, PositionsOfAnyValueReadBack) {
  Desk d;
  Read r = ReadText(d, "3000000000\r\n4294967294\r\nphrase information3\r\n0\r\n2147483648\r\n");
  ASSERT_EQ(r.code, base::kRcOk);
  ASSERT_EQ(d.onLength.Write_MarkFile(), base::kRcOk);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")),
            "3000000000\r\n4294967294\r\nphrase information3\r\n0\r\n2147483648\r\n");
  Read again = ReadText(d, ReadFile(d.dir.file("book.mrk")));
  EXPECT_EQ(again.marks, r.marks);
  EXPECT_EQ(again.table, r.table);
}

// No mark file has been read on this desk, so there is no path to write to. Unlike a file that
// can't be replaced, this is returned as an error.
TEST(MarkFileWrite, WithoutAPathItFails) {
  Desk d;
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Write_MarkFile(), base::kRcMarkFileOpen);
  d.ExpectFailure("Write_MarkFile", "Markファイルパスエラー", base::kRcMarkFileOpen);
}

TEST(MarkFileWrite, AFileThatCannotBeReplacedIsLeftWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  struct {
    const char* what;
    // One case locks only the file and the other only the folder; each by itself must be enough to
    // stop the write.
    bool lockFile, lockFolder;
  } cases[] = {{"read-only file", true, false}, {"read-only folder", false, true}};
  for (auto& c : cases) {
    Desk d;
    const std::string folder = d.dir.file("book");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/book.mrk";
    WriteFile(path, "6\r\nphrase information3\r\n0\r\n");
    d.lengthOnly.length = 132300;
    d.onLength.Clear_Phrase_info();
    ASSERT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
    // Gives the manager a change to save, so that the write is really tried.
    d.onLength.Set_Mark(9, 1);
    if (c.lockFile) ::chmod(path.c_str(), 0444);
    if (c.lockFolder) ::chmod(folder.c_str(), 0555);
    d.WillShowBox();
    bool written = true;
    EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk)
        << c.what;  // shown; the work goes on
    EXPECT_FALSE(written);
    d.ExpectFailure("Write_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
    ::chmod(folder.c_str(), 0755);
    // The old text must be there complete, without the new mark, so the failure may not leave a
    // half-written file.
    EXPECT_EQ(ReadFile(path), "6\r\nphrase information3\r\n0\r\n") << c.what;
    // The book's folder holds one entry, the mark file itself: a failed attempt leaves no
    // temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.what;
  }
}

// The read succeeds first, so the path is known and good, and the place is spoiled only
// afterwards. The write then has to cope with a target that changed while the book was open.
TEST(MarkFileWrite, APlaceThatCannotTakeTheFileIsReportedAndTheWorkGoesOn) {
  struct {
    const char* what;
    bool folderGone;
  } cases[] = {{"a folder in the file's place", false}, {"the folder removed", true}};
  for (auto& c : cases) {
    Desk d;
    const std::string folder = d.dir.file("book");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/book.mrk";
    d.onLength.Clear_Phrase_info();
    ASSERT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
    std::filesystem::remove_all(folder);
    // Creates the folder again and, inside it, a folder that bears the mark file's own name.
    if (!c.folderGone) std::filesystem::create_directories(path);
    d.WillShowBox();
    bool written = true;
    EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk) << c.what;
    EXPECT_FALSE(written) << c.what;
    d.ExpectFailure("Write_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
    // The folder in the file's place must survive the write, and a removed folder must not be
    // filled with a new one of that name.
    EXPECT_EQ(std::filesystem::is_directory(path), !c.folderGone) << c.what;
  }
}

// Replacing a file by a new one would normally give it the default permissions, so the old ones
// have to be carried over. 0640 is chosen because it differs from the usual default of 0644.
TEST(MarkFileWrite, TheReplacedFileKeepsItsPermissions) {
  Desk d;
  ReadText(d, "2\r\n");
  const std::string path = d.dir.file("book.mrk");
  ::chmod(path.c_str(), 0640);
  d.onLength.Set_Mark(4, 1);
  ASSERT_EQ(d.onLength.Write_MarkFile(), base::kRcOk);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask takes the file type out of st_mode and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(path), "2\r\n4\r\nphrase information3\r\n0\r\n");
}

// The reader gets the file in pieces whose borders can fall inside a number, the header or a CR LF
// pair, so it must carry its state from one Feed to the next.
TEST(MarkFileText, ReadInPiecesOfAnySize) {
  const std::string text = "12\r\n\t8x\r\r\n\nphrase information3\r0\n\r4410\r\n8820";
  std::vector<uint32_t> wholeMarks, wholeTable;
  MarkFile whole(3, 8820, wholeMarks, wholeTable);
  whole.Feed(text.data(), text.size());
  // The last line, 8820, has no line end, so it is only complete when Finish says that no more
  // text follows.
  whole.Finish();
  // At this level the marks are in the order of the file, 12 before 8; they are sorted later by
  // the manager.
  ASSERT_EQ(wholeMarks, (std::vector<uint32_t>{12, 8}));
  ASSERT_EQ(wholeTable, (std::vector<uint32_t>{0, 4410, 8820}));
  // The text has 44 bytes, so pieces of 1 to 43 bytes are tried. A piece of 3 ends between the
  // first CR and its LF.
  for (size_t piece = 1; piece < text.size(); ++piece) {
    std::vector<uint32_t> marks, table;
    // A new reader for each size, as it holds the half-read line and whether the table has begun.
    MarkFile reader(3, 8820, marks, table);
    for (size_t at = 0; at < text.size(); at += piece)
      reader.Feed(text.data() + at, std::min(piece, text.size() - at));
    reader.Finish();
    EXPECT_EQ(marks, wholeMarks) << piece;
    EXPECT_EQ(table, wholeTable) << piece;
  }
}

}  // namespace
