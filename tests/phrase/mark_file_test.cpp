// The mark file: every line rule of the reader, its line ends, the header, the name
// check, and the writer's text and its safe replacement of the file.

#include <sys/stat.h>

#include <filesystem>

#include "desk.h"

using phrase::MarkFile;
using phrase_testing::Desk;
using phrase_testing::Marks;
using phrase_testing::Phrases;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

struct Read {
  base::ResultCode code;
  std::vector<uint32_t> marks, table;
  int32_t needAnalysis;
  bool pathKept;
};

// Reads text as book.mrk with separation 3 after Clear_Phrase_info.
Read ReadText(Desk& d, const std::string& text, bool expectBox = false) {
  const std::string path = d.dir.file("book.mrk");
  WriteFile(path, text);
  d.onLength.Clear_Phrase_info();
  if (expectBox) d.WillShowBox();
  base::ResultCode r = d.onLength.Read_MarkFile(path);
  return {r, Marks(d.onLength), Phrases(d.onLength), d.onLength.Info().need_analysis,
          d.onLength.Info().mark_file_path == path};
}

TEST(MarkFileRead, EachLineRule) {
  struct {
    std::string line;
    int error;  // 0: read as value
    uint32_t value;
  } cases[] = {
      {"0", 0, 0},           {"7", 0, 7},          {" 7", 0, 7},        {"\t7", 0, 7},
      {"7x", 0, 7},          {"12ab", 0, 12},      {"4294967294", 0, 4294967294u},
      {"0000000009", 0, 9},  {"00", 4, 0},         {" ", 4, 0},         {"", 4, 0},
      {"ab12", 4, 0},        {"0 ", 4, 0},         {"4294967296", 4, 0},  // wraps to 0
      {"12345678901", 1, 0}, {"-5", 2, 0},         {"1.5", 2, 0},       {"+1", 2, 0},
      {"2*3", 2, 0},         {"6/2", 2, 0},        {"4294967295", 5, 0},  {"8589934591", 5, 0},
      {"-12345678901", 1, 0},  // the length is tested before the characters
  };
  for (auto& c : cases) {
    Desk d;
    Read r = ReadText(d, "100\r\n" + c.line + "\r\n200\r\n", c.error != 0);
    if (c.error == 0) {
      EXPECT_EQ(r.code, base::kRcOk) << '"' << c.line << '"';
      EXPECT_EQ(r.marks, (std::vector<uint32_t>{100, c.value, 200})) << '"' << c.line << '"';
      EXPECT_TRUE(r.pathKept);
      d.ExpectNoFailure();
    } else {
      EXPECT_EQ(r.code, base::kRcMarkFileData) << '"' << c.line << '"';
      EXPECT_EQ(r.marks, std::vector<uint32_t>{100}) << '"' << c.line << '"';
      EXPECT_TRUE(r.table.empty());
      EXPECT_FALSE(r.pathKept);
      d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー" + std::to_string(c.error),
                      base::kRcMarkFileData);
    }
  }
}

TEST(MarkFileRead, EveryLineEndReadsTheSame) {
  const std::vector<std::string> texts{
      "88200\r\nphrase information3\r\n0\r\n4410\r\n132300\r\n",
      "88200\nphrase information3\n0\n4410\n132300\n",
      "88200\rphrase information3\r0\r4410\r132300\r",  // a lone CR ends a line too
      "88200\r\nphrase information3\n0\r4410\r\n132300",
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
  Desk d;
  EXPECT_EQ(ReadText(d, "5\r\r\n", true).code, base::kRcMarkFileData);  // CR, then an empty line
}

TEST(MarkFileRead, TheHeaderDecidesWhetherTheTableIsUsed) {
  struct {
    std::string text;
    std::vector<uint32_t> marks, table;
    int32_t needAnalysis;
  } cases[] = {
      {"", {}, {0}, 1},
      {"5\r\n6\r\n", {5, 6}, {0}, 1},                                      // no header
      {"5\r\nphrase information4\r\n0\r\nxx\r\n-1\r\n", {5}, {0}, 1},      // another separation
      {"phrase information3\r\n0\r\n8820\r\n", {}, {0, 8820}, 0},
      {"phrase information 3\r\n0\r\n", {}, {0}, 0},
      {"phrase information3 and more\r\n0\r\n", {}, {0}, 0},
      {"phrase information" + std::string(40, ' ') + "3\r\n0\r\n", {}, {0}, 0},  // no length limit
      {"phrase information03\r\n0\r\n", {}, {0}, 0},
      {"phrase information3\r\n", {}, {0}, 0},
      {"phrase information3\r\n0\r\nphrase information3\r\n4410\r\n", {}, {0, 4410}, 0},
      {"phrase information3\r\n0\r\n4410\r\nphrase information5\r\n8820\r\n", {}, {0, 4410}, 0},
      {"phrase informatio3\r\n", {}, {}, -1},  // not a header: too long for a number
      {"phrase information3\r\n4410\r\n8820\r\n", {}, {0, 4410, 8820}, 0},  // phrase 0 put back
      {"phrase information3\r\n0\r\n0\r\n9000\r\n4410\r\n", {}, {0, 0, 9000, 4410}, 0},
      {"1\r\n1\r\n0\r\nphrase information3\r\n0\r\n", {1, 1, 0}, {0}, 0},  // marks as stored
  };
  for (auto& c : cases) {
    Desk d;
    const bool bad = c.needAnalysis < 0;
    Read r = ReadText(d, c.text, bad);
    if (bad) {
      EXPECT_EQ(r.code, base::kRcMarkFileData);
      d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー1", base::kRcMarkFileData);
      continue;
    }
    EXPECT_EQ(r.code, base::kRcOk) << c.text;
    EXPECT_EQ(r.marks, c.marks) << c.text;
    EXPECT_EQ(r.table, c.table) << c.text;
    EXPECT_EQ(r.needAnalysis, c.needAnalysis) << c.text;
    EXPECT_TRUE(r.pathKept) << c.text;
  }
}

TEST(MarkFileRead, ADataErrorKeepsWhatWasReadAndForgetsThePath) {
  Desk d;
  Read r = ReadText(d, "44100\r\nphrase information3\r\n0\r\n4410\r\n1.5\r\n8820\r\n", true);
  EXPECT_EQ(r.code, base::kRcMarkFileData);
  EXPECT_EQ(r.marks, std::vector<uint32_t>{44100});
  EXPECT_EQ(r.table, (std::vector<uint32_t>{0, 4410}));
  EXPECT_EQ(r.needAnalysis, 0);
  EXPECT_FALSE(r.pathKept);
  d.ExpectFailure("Read_MarkFile", "Markファイルデータエラー2", base::kRcMarkFileData);
  // So the file in error is never written over.
  d.services.prompter.clear();
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Write_MarkFile(), base::kRcMarkFileOpen);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")), "44100\r\nphrase information3\r\n0\r\n4410\r\n1.5\r\n8820\r\n");
}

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
  for (std::string name : {"book.wav", ".mrk", "book.MRK", "book.mrk/", "book.mrk.bak"}) {
    Desk d;
    d.WillShowBox();
    EXPECT_EQ(d.onLength.Read_MarkFile(d.dir.file(name)), base::kRcFilePath) << name;
    d.ExpectFailure("Read_MarkFile", "Markファイルパスエラー", base::kRcFilePath);
    EXPECT_FALSE(std::filesystem::exists(d.dir.file(name))) << name;
  }
  Desk d;
  std::filesystem::create_directory(d.dir.file("folder.mrk"));
  d.WillShowBox();
  EXPECT_EQ(d.onLength.Read_MarkFile(d.dir.file("folder.mrk")), base::kRcOk);  // the book opens without marks
  d.ExpectFailure("Read_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
  EXPECT_EQ(d.onLength.Info().mark_file_path, "");
  EXPECT_TRUE(Phrases(d.onLength).empty());
}

TEST(MarkFileWrite, WritesMarksHeaderAndTableWithCrLf) {
  Desk d;
  ReadText(d, "");
  auto& pm = d.onLength;
  d.lengthOnly.length = 200000;
  pm.Set_Mark(88200, 1);
  pm.Split_Phrase(4410);
  pm.Split_Phrase(132300);
  EXPECT_EQ(pm.Write_MarkFile(), base::kRcOk);
  EXPECT_EQ(ReadFile(d.dir.file("book.mrk")), "88200\r\nphrase information3\r\n0\r\n4410\r\n132300\r\n");
  for (auto& e : std::filesystem::directory_iterator(d.dir.path()))
    EXPECT_TRUE(e.path().filename() == "book.mrk" || std::filesystem::is_directory(e.path())) << e.path();
  d.ExpectNoFailure();
}

TEST(MarkFileWrite, RecordsTheReanalysedSeparationAndIsReusedWithIt) {
  Desk d;
  const std::string wav = d.OpenWav(phrase_testing::PatternSamples("+..+...+"));
  const std::string mrk = d.dir.file("book.mrk");
  auto& pm = d.onFile;
  pm.Clear_Phrase_info();
  ASSERT_EQ(pm.Read_MarkFile(mrk), base::kRcOk);
  ASSERT_EQ(pm.Change_SilentZone(1, wav), base::kRcOk);
  ASSERT_EQ(pm.Write_MarkFile(), base::kRcOk);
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
    bool lockFile, lockFolder;
  } cases[] = {{"read-only file", true, false}, {"read-only folder", false, true}};
  for (auto& c : cases) {
    Desk d;
    const std::string folder = d.dir.file("book");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/book.mrk";
    WriteFile(path, "5\r\nphrase information3\r\n0\r\n");
    d.onLength.Clear_Phrase_info();
    ASSERT_EQ(d.onLength.Read_MarkFile(path), base::kRcOk);
    d.onLength.Set_Mark(9, 1);
    if (c.lockFile) ::chmod(path.c_str(), 0444);
    if (c.lockFolder) ::chmod(folder.c_str(), 0555);
    d.WillShowBox();
    bool written = true;
    EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk) << c.what;  // shown; the work goes on
    EXPECT_FALSE(written);
    d.ExpectFailure("Write_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFile(path), "5\r\nphrase information3\r\n0\r\n") << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.what;
  }
}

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
    if (!c.folderGone) std::filesystem::create_directories(path);
    d.WillShowBox();
    bool written = true;
    EXPECT_EQ(d.onLength.Write_MarkFile(written), base::kRcOk) << c.what;
    EXPECT_FALSE(written) << c.what;
    d.ExpectFailure("Write_MarkFile", "Markファイルオープンエラー", base::kRcMarkFileOpen);
    EXPECT_EQ(std::filesystem::is_directory(path), !c.folderGone) << c.what;
  }
}

TEST(MarkFileWrite, TheReplacedFileKeepsItsPermissions) {
  Desk d;
  ReadText(d, "1\r\n");
  const std::string path = d.dir.file("book.mrk");
  ::chmod(path.c_str(), 0640);
  d.onLength.Set_Mark(2, 1);
  ASSERT_EQ(d.onLength.Write_MarkFile(), base::kRcOk);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(path), "1\r\n2\r\nphrase information3\r\n0\r\n");
}

TEST(MarkFileText, ReadInPiecesOfAnySize) {
  const std::string text = "12\r\n\t7x\r\nphrase information3\r0\n4410\r\n8820";
  std::vector<uint32_t> wholeMarks, wholeTable;
  MarkFile whole(3, wholeMarks, wholeTable);
  whole.Feed(text.data(), text.size());
  whole.Finish();
  ASSERT_EQ(wholeTable, (std::vector<uint32_t>{0, 4410, 8820}));
  for (size_t piece = 1; piece < text.size(); ++piece) {
    std::vector<uint32_t> marks, table;
    MarkFile reader(3, marks, table);
    for (size_t at = 0; at < text.size(); at += piece)
      reader.Feed(text.data() + at, std::min(piece, text.size() - at));
    reader.Finish();
    EXPECT_EQ(marks, wholeMarks) << piece;
    EXPECT_EQ(table, wholeTable) << piece;
  }
}

}  // namespace
