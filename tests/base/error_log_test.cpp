/*
 * Checks what lands on disk and on screen when an error is reported. The log tests write records
 * through c_error_log, which takes its folder from a FileShell and its encoding from a text
 * converter, then read the file back from a temporary directory. The Reporter tests go one level
 * up: Fail takes a result code, and the scripted prompter and the same log show whether that code
 * produced a message box and a record. An expected box has to be queued on the prompter before the
 * call that raises it.
 */
#include "base/error_log.h"

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "base/reporter.h"
#include "support/test_support.h"

using namespace base;
using testing_support::ReadFile;
using testing_support::Services;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(ErrorLog, RecordIsFiveCrLfLinesInCodePage932) {
  TempDir dir;
  Services s(dir.path());
  s.log.Write_ErrorLog("c_rec_wave_file_operation", "WaveFile_Open", "Waveファイルオープンエラー");
  const std::string path = dir.file("data/ORV/Moriva/Error.log");
  ASSERT_EQ(s.logPath(), path);
  const std::string bytes = ReadFile(path);
  // Line 1 is the local time; the rest is fixed, in code page 932.
  std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\r\n)");
  ASSERT_TRUE(std::regex_search(bytes, stamp)) << bytes;
  // The stamp line takes 21 bytes: 10 for the date, a space, 8 for the time and 2 for CR LF.
  const std::string rest = bytes.substr(21);
  // 81 46 is the full-width colon in code page 932. The literal is split after it because a hex
  // escape takes in every hex digit that follows, so the c of the class name would become part of
  // \x46.
  EXPECT_EQ(rest, std::string("Class \x81\x46"
                              "c_rec_wave_file_operation\r\n"
                              "Module\x81\x46"
                              "WaveFile_Open\r\n"
                              "Error \x81\x46") +
                      s.text.toCp932("Waveファイルオープンエラー") + "\r\n\r\n");
}

TEST(ErrorLog, RecordsAreAppendedNeverTruncated) {
  TempDir dir;
  Services s(dir.path());
  std::filesystem::create_directories(dir.file("data/ORV/Moriva"));
  WriteFile(dir.file("data/ORV/Moriva/Error.log"), "older record\r\n\r\n");
  s.log.Write_ErrorLog("A", "one", "first");
  s.log.Write_ErrorLog("B", "two", "second");
  // This text matches UTF-8 literals, while ReadFile gives the raw code page 932 bytes.
  const std::string text = s.logText();
  EXPECT_EQ(text.rfind("older record\r\n\r\n", 0), 0u);
  size_t first = text.find("Error ：first\r\n\r\n");
  size_t second = text.find("Error ：second\r\n\r\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  // The second record must end exactly at the end of the file, so nothing trails its blank line.
  EXPECT_EQ(text.size(), second + std::string("Error ：second\r\n\r\n").size());
}

TEST(ErrorLog, WithoutAnApplicationDataFolderTheLogGoesBesideTheProgram) {
  TempDir dir;
  // "data" is a file: the ORV folder cannot be made inside it.
  platform::FileShell shell(
      {dir.file("docs"), dir.file("data"), dir.file("tmp"), dir.file("prog"), ""});
  std::filesystem::create_directories(dir.file("prog"));
  WriteFile(dir.file("data"), "not a folder");
  platform::IconvText text;
  c_error_log log(shell, text);
  EXPECT_EQ(log.LogFilePath(), dir.file("prog/Error.log"));
  log.Write_ErrorLog("C", "M", "T");
  EXPECT_NE(ReadFile(dir.file("prog/Error.log")).find("Module\x81\x46M\r\n"), std::string::npos);

  platform::FileShell noData({"", "", "", dir.file("prog"), ""});
  EXPECT_EQ(c_error_log(noData, text).LogFilePath(), dir.file("prog/Error.log"));
}

// Five nested folders are needed here, from home down to Moriva.
TEST(ErrorLog, OnAFreshAccountTheWholeDataPathIsMade) {
  TempDir dir;
  // $XDG_DATA_HOME (and its parent) do not exist yet.
  platform::FileShell shell({"", dir.file("home/.local/share"), "", dir.file("prog"), ""});
  platform::IconvText text;
  c_error_log log(shell, text);
  EXPECT_EQ(log.LogFilePath(), dir.file("home/.local/share/ORV/Moriva/Error.log"));
  log.Write_ErrorLog("C", "M", "T");
  EXPECT_NE(
      ReadFile(dir.file("home/.local/share/ORV/Moriva/Error.log")).find("Module\x81\x46M\r\n"),
      std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("prog/Error.log")));
}

TEST(ErrorLog, AnUnwritableLogIsSkipped) {
  TempDir dir;
  platform::FileShell shell({"", "", "", dir.file("missing/prog"), ""});
  platform::IconvText text;
  c_error_log log(shell, text);
  log.Write_ErrorLog("C", "M", "T");  // nowhere to write: no crash, no throw
  // The program folder is only used if it exists: unlike the data path, it is not created for the
  // log.
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(Reporter, FailLogsShowsTheWarningBoxAndGivesTheCode) {
  TempDir dir;
  Services s(dir.path());
  s.prompter.expect("ＷａｖｅファイルオープンＮＧ", platform::Answer::Ok);
  EXPECT_EQ(s.reporter.Fail("c_rec_wave_file_operation", "WaveFile_Open",
                            "Waveファイルオープンエラー", kRcWaveOpen),
            kRcWaveOpen);
  ASSERT_EQ(s.prompter.prompts().size(), 1u);
  const platform::Prompt& p = s.prompter.prompts()[0];
  // The box text follows from the code, in full-width letters; the text passed to Fail goes only
  // to the log.
  EXPECT_EQ(p.text, "ＷａｖｅファイルオープンＮＧ");
  EXPECT_EQ(p.caption, "Moriva");
  EXPECT_EQ(p.icon, platform::Icon::Warning);
  EXPECT_EQ(p.buttons, platform::Buttons::Ok);
  EXPECT_NE(s.logText().find("Module：WaveFile_Open\r\nError ：Waveファイルオープンエラー\r\n"),
            std::string::npos);
}

TEST(Reporter, StatusCodesNeitherShowNorLog) {
  TempDir dir;
  Services s(dir.path());
  for (ResultCode code : {13, 19, 24, 27, 29, 42, 43, 46, 47, 52}) {
    EXPECT_EQ(s.reporter.Fail("C", "M", "T", code), code);
    EXPECT_EQ(s.reporter.Box(code), code);
    s.reporter.ShowResultMessage(code);
  }
  // Ten codes through three calls each leave no box and no record, even though Fail was given a
  // text to log.
  EXPECT_TRUE(s.prompter.prompts().empty());
  EXPECT_EQ(s.logText(), "");
  // 28 is not a status: the player shows it when pausing a closed device.
  s.prompter.expect("再生デバイス未割り当て", platform::Answer::Ok);
  // 28 lies between the silent codes 27 and 29, so silence goes by single codes and not by a
  // range.
  EXPECT_EQ(s.reporter.Box(28), 28);
  EXPECT_EQ(s.prompter.prompts().size(), 1u);
}

}  // namespace
