// The .prof file: its text, escapes, the defensive reader, the notes model (saves,
// damaged files kept aside, read-only files) and the range changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "proofread/proof_notes.h"
#include "proofread/prof_file.h"
#include "support/test_support.h"

namespace {

using proofread::ProfFile;
using proofread::ProofEntry;
using proofread::ProofNotes;

// Directory order is unspecified; sorting makes the result comparable with a fixed list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfFileTest, WritesTheDocumentedTextAndReadsItBack) {
  // Given out of time order, with two entries at 3.0, so that both the sorting and the order among
  // equal times are tested.
  const std::vector<ProofEntry> entries = {
      {12.5, "読み誤り", "「は」を「わ」と\n読んだ\tタブ \\ 終", false, false},
      {3.0, "ノイズ", "", true, true},
      {3.0, "独自の種別", "same time, after", false, false},
  };
  const std::string text = ProfFile::Format(entries);
  // The columns are time, kind, status, range flag and note. Newline, tab and backslash in the
  // note are escaped, so an entry stays on one line with exactly four tabs.
  EXPECT_EQ(text,
            "MorivaProof\t1\n"
            "3.000000\tノイズ\t修正済\t範囲変更\t\n"
            "3.000000\t独自の種別\t未修正\t\tsame time, after\n"
            "12.500000\t読み誤り\t未修正\t\t「は」を「わ」と\\n読んだ\\tタブ \\\\ 終\n");
  const proofread::ProfParse back = ProfFile::Parse(text);
  EXPECT_FALSE(back.damaged());
  ASSERT_EQ(back.entries.size(), 3u);
  // Entries come back in the order of the file: the two at 3.0 as they were given, then the one at
  // 12.5.
  EXPECT_EQ(back.entries[0], entries[1]);
  EXPECT_EQ(back.entries[1], entries[2]);
  EXPECT_EQ(back.entries[2], entries[0]);
  // CR LF line ends read the same.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ProfFile::Parse(crlf).entries, back.entries);
}

TEST(ProfFileTest, BadLinesAreReportedAndTheGoodOnesKept) {
  // The bad line goes between these two, so the reader has to recover after it and not merely stop
  // there.
  const std::string good1 = "1.000000\tノイズ\t未修正\t\tone\n";
  const std::string good2 = "2.000000\t間\t修正済\t\ttwo\n";
  struct Case {
    const char* what;
    std::string bad;
  } cases[] = {
      {"too few fields", "3.0\tノイズ\t未修正\n"},
      {"too many fields", "3.0\tノイズ\t未修正\t\tx\ty\n"},
      {"negative time", "-3.0\tノイズ\t未修正\t\tx\n"},
      {"time not a number", "3,5\tノイズ\t未修正\t\tx\n"},
      {"unknown status", "3.0\tノイズ\tdone\t\tx\n"},
      {"unknown flag", "3.0\tノイズ\t未修正\tX\tx\n"},
      {"bad escape", "3.0\tノイズ\t未修正\t\ta\\qb\n"},
      {"trailing backslash", "3.0\tノイズ\t未修正\t\tab\\\n"},
      {"not UTF-8", "3.0\t\xff\xfe\t未修正\t\tx\n"},
      {"truncated UTF-8", "3.0\tノイズ\t未修正\t\t\xe3\x81\n"},
      {"a lone CR inside", "3.0\tノイズ\t未修正\t\ta\rb\n"},
      {"binary", std::string("\0\0\0\n", 4)},
  };
  for (const Case& c : cases) {
    const proofread::ProfParse p = ProfFile::Parse("MorivaProof\t1\n" + good1 + c.bad + good2);
    EXPECT_TRUE(p.damaged()) << c.what;
    EXPECT_EQ(p.badLines, std::vector<int>{3}) << c.what;
    ASSERT_EQ(p.entries.size(), 2u) << c.what;
    EXPECT_EQ(p.entries[0].note, "one");
    EXPECT_EQ(p.entries[1].note, "two");
  }
  // A wrong header (another version, a byte-order mark, none) is line 1; the entries still load.
  for (std::string header : {"MorivaProof\t2\n", "\xef\xbb\xbfMorivaProof\t1\n", ""}) {
    const proofread::ProfParse p = ProfFile::Parse(header + good1 + good2);
    EXPECT_TRUE(p.damaged());
    EXPECT_EQ(p.badLines.front(), 1);
    EXPECT_EQ(p.entries.size(), header.empty() ? 1u : 2u);
  }
  // Empty text is a file without notes, not one with a missing header.
  EXPECT_FALSE(ProfFile::Parse("").damaged());
}

TEST(ProofNotesTest, EveryChangeIsOnDiskAndADamagedFileIsKeptAside) {
  testing_support::TempDir dir;
  const std::string prof = dir.file("ch1.prof");
  ProofNotes notes;
  // The file does not exist yet, and loading it still succeeds.
  EXPECT_TRUE(notes.Load(prof).ok);
  EXPECT_TRUE(notes.Save());
  EXPECT_FALSE(std::filesystem::exists(prof)) << "no notes, no file";
  ASSERT_TRUE(notes.Add({5.0, "間", "long pause", false, false}));
  ASSERT_TRUE(notes.Add({1.0, "ノイズ", "click", false, false}));
  // The entries are kept sorted by time, so the one at 5.0 has index 1 although it was added
  // first.
  ASSERT_TRUE(notes.Update(1, {5.0, "間", "long pause", true, false}));
  // Save is not called after the changes: Add, Update and Remove each write the file themselves.
  EXPECT_EQ(ProfFile::Parse(testing_support::ReadFile(prof)).entries, notes.Entries());
  ASSERT_TRUE(notes.Remove(0));
  EXPECT_EQ(ProfFile::Parse(testing_support::ReadFile(prof)).entries.size(), 1u);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"ch1.prof"}) << "no temporary file left";

  // A damaged file: the original is kept whole aside, the good lines load and are written.
  const std::string damaged = "MorivaProof\t1\n1.000000\tノイズ\t未修正\t\tone\ngarbage\n";
  testing_support::WriteFile(prof, damaged);
  ProofNotes again;
  const ProofNotes::LoadResult r = again.Load(prof);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.badLines, std::vector<int>{3});
  ASSERT_FALSE(r.damagedAs.empty());
  // rfind with position 0 can match only at the start, so this tests for the prefix; what follows
  // it is left open.
  EXPECT_EQ(r.damagedAs.rfind(prof + ".damaged-", 0), 0u);
  EXPECT_EQ(testing_support::ReadFile(r.damagedAs), damaged);
  ASSERT_EQ(again.Entries().size(), 1u);
  // Load itself has already rewritten the file with the good lines, before any change is made.
  EXPECT_EQ(ProfFile::Parse(testing_support::ReadFile(prof)).entries, again.Entries());

  // A read-only file is not replaced: the change stays in memory and the file as it was.
  const std::string before = testing_support::ReadFile(prof);
  ASSERT_EQ(::chmod(prof.c_str(), 0444), 0);
  // Permission bits do not stop root, so the rest is checked only where the file really cannot be
  // written.
  if (::access(prof.c_str(), W_OK) != 0) {  // (root writes anything)
    EXPECT_FALSE(again.Add({9.0, "その他", "x", false, false}));
    EXPECT_EQ(again.Entries().size(), 2u);
    // Add returned false because the save failed, not because the entry was turned down: it is in
    // memory, and Dirty tells that the file lags behind.
    EXPECT_TRUE(again.Dirty());
    EXPECT_EQ(testing_support::ReadFile(prof), before);
  }
}

// Entries from the end of the range on move by the shift. Those inside are flagged and stay put,
// unless that would leave them past the new end of the range. Cutting 4..7 by -3 puts the new end
// at 4, so 5 and 6 both become 4 and 12 becomes 9. With -2 the new end is 5, so 5 stays and 6
// becomes 5.
TEST(ProofNotesTest, RangeChangesMoveLaterEntriesAndFlagThoseInside) {
  struct Case {
    const char* what;
    // Start and end are times before the change. When they are equal, as in the insert at 5,
    // nothing lies inside: the entry at 5 counts as after the range and moves to 8.5 without a
    // flag.
    double start, end, shift;
    std::vector<double> times;  // after the change, for entries at 1, 5, 6, 12
    std::vector<bool> flagged;
  } cases[] = {
      {"a cut of 4..7 (-3 s)", 4, 7, -3, {1, 4, 4, 9}, {false, true, true, false}},
      {"a replace of 4..7 by 1 s (-2 s)", 4, 7, -2, {1, 5, 5, 10}, {false, true, true, false}},
      {"a replace of 4..7 by 5 s (+2 s)", 4, 7, 2, {1, 5, 6, 14}, {false, true, true, false}},
      {"an insert at 5 of 3.5 s", 5, 5, 3.5, {1, 8.5, 9.5, 15.5}, {false, false, false, false}},
      {"an overwrite 4.5..5.5 in place", 4.5, 5.5, 0, {1, 5, 6, 12}, {false, true, false, false}},
      {"a cut at the end 10..12.5", 10, 12.5, -2.5, {1, 5, 6, 10}, {false, false, false, true}},
      {"a shift of -3.5 after 8..11.5",
       8,
       11.5,
       -3.5,
       {1, 5, 6, 8.5},
       {false, false, false, false}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder and model, since the changes are saved and would otherwise add
    // up.
    testing_support::TempDir dir;
    ProofNotes notes;
    notes.Load(dir.file("b.prof"));
    for (double t : {1.0, 5.0, 6.0, 12.0})
      notes.Add({t, "ノイズ", std::to_string(t), false, false});
    bool saved = false;
    // The outcome of the save comes back through the pointer; saved starts as false, so a call
    // that leaves it alone fails the check.
    notes.ApplyRangeChange(c.start, c.end, c.shift, &saved);
    EXPECT_TRUE(saved) << c.what;
    ASSERT_EQ(notes.Entries().size(), 4u) << c.what << ": no entry is ever lost";
    // Comparing by index relies on the change keeping the order: entries pulled back to the new
    // end may share a time but do not pass each other.
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(notes.Entries()[i].time, c.times[i], 1e-9) << c.what << " #" << i;
      EXPECT_EQ(notes.Entries()[i].rangeChanged, c.flagged[i]) << c.what << " #" << i;
    }
    // The file has to match the model, flags included, without a separate Save.
    EXPECT_EQ(ProfFile::Parse(testing_support::ReadFile(dir.file("b.prof"))).entries,
              notes.Entries());
  }
}

}  // namespace
