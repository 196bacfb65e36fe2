// The book folder operations on real files: the file list, the write probe, the name
// rules and the take proposal, the empty new file, split and join (data, progress,
// a full disk) and delete to the trash.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/wave_layout.h"
#include "files/book_delete.h"
#include "files/book_folder.h"
#include "files/book_names.h"
#include "files/file_join.h"
#include "files/file_split.h"
#include "files/new_book_file.h"
#include "platform/riff_file.h"
#include "platform/sim/recording_progress.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// n samples counting up from start (wrapping), so every part of a file is distinct.
std::vector<int16_t> Ramp(size_t n, int start = 0) {
  // The step of 7 does not divide 30000, so each pass through the range is shifted: sample 4285 is
  // 29995 and sample 4286 is 2. The values repeat only after 30000 samples.
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t((start + int(i) * 7) % 30000);
  return s;
}

// The samples as they lie in memory, which equals a WAV data chunk on a little-endian machine.
// Offsets into the result are bytes, two for each sample, like the split points below.
std::string Data(const std::vector<int16_t>& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// The data chunk of a WAV file, found by descent, and its format.
struct Read {
  // Each step runs only if the one before it succeeded, and a short read also clears ok. If the
  // file cannot be opened or its layout is refused, data stays empty, so a comparison with
  // expected samples fails even where ok is not checked.
  explicit Read(const std::string& path) {
    platform::RiffFile f;
    ok = f.open(path, platform::OpenMode::Read) == 0 && base::ReadWaveLayout(f, layout) == 0 &&
         layout.canonical;
    if (ok) {
      data.resize(layout.dataLength);
      ok = f.readAt(layout.dataOffset, data.data(), int32_t(data.size())) == int32_t(data.size());
    }
  }
  bool ok = false;
  base::WaveLayout layout;
  std::string data;
};

// Directory iteration has no defined order, hence the sort. It compares bytes, so capitals come
// before small letters, and it lists every kind of entry, so forgotten temporary files show up
// too.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Files above limit bytes cannot grow (a full disk) while it lives.
struct FileSizeLimit {
  // By default a write past the limit raises SIGXFSZ and ends the process. With the signal
  // ignored, the write fails with an error that the code under test can handle. The signal stays
  // ignored after the object is gone.
  explicit FileSizeLimit(rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. Lowering the hard one could not be undone by an ordinary
    // user, and the destructor would fail to restore it.
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
  rlimit old{};
};

// Every test gets its own object and so its own folder. The order of the members matters: services
// and book are initialised from dir, which therefore has to come first.
struct Fixture : ::testing::Test {
  TempDir dir;
  testing_support::Services services{dir.path()};
  platform::RecordingProgress progress;
  std::string book = dir.file("book");
  void SetUp() override { fs::create_directories(book); }
  std::string at(const std::string& name) const { return book + "/" + name; }
  // Counts recorded calls by prefix, whatever their argument; rfind with position 0 matches at the
  // start of the string only.
  int stepCount() const {
    return int(std::count_if(progress.calls.begin(), progress.calls.end(),
                             [](const std::string& c) { return c.rfind("stepTo", 0) == 0; }));
  }
};

}  // namespace

// The list ------------------------------------------------------------------------

TEST_F(Fixture, ListTakesWavFilesInAnyCaseSorted) {
  // The near misses are a longer extension, a bare extension without a name, and a WAV extension
  // that is not the last one.
  for (const char* name : {"b.wav", "A.WAV", "Ch1.Wav", "c.txt", "d.wave", ".wav", "notes.wav.bak"})
    WriteFile(at(name), "x");
  // A folder does not count even with a matching name. A link counts when it leads to a file, and
  // is left out when its target is missing.
  fs::create_directory(at("folder.wav"));
  fs::create_symlink(at("b.wav"), at("link.wav"));
  fs::create_symlink(at("missing"), at("dangling.wav"));
  // Sorted without regard to case: in byte order Ch1.Wav would come before b.wav.
  EXPECT_EQ(files::BookFolder(book).ListWavFiles(),
            (std::vector<std::string>{"A.WAV", "b.wav", "Ch1.Wav", "link.wav"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(files::BookFolder(dir.file("empty-missing")).ListWavFiles().empty());
}

// The write probe -----------------------------------------------------------------

TEST_F(Fixture, ProbeLeavesNothingAndKeepsAFileOfItsName) {
  files::BookFolder folder(book);
  EXPECT_EQ(folder.ProbeWrite(), files::BookFolder::Probe::Writable);
  EXPECT_TRUE(Names(book).empty());
  // This is the name the probe would use for its own file, so a careless probe would overwrite or
  // delete the user's.
  WriteFile(at("test.orv"), "the user's");
  EXPECT_EQ(folder.ProbeWrite(), files::BookFolder::Probe::Writable);
  EXPECT_EQ(Names(book), std::vector<std::string>{"test.orv"});
  EXPECT_EQ(ReadFile(at("test.orv")), "the user's");
  // Permission bits do not stop root, so the refusal cannot be provoked. The skip also leaves the
  // test here, before the check of the missing folder.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Replaces all permission bits: the folder can still be read and entered, but no file can be
  // created in it.
  fs::permissions(book, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(folder.ProbeWrite(), files::BookFolder::Probe::Refused);
  EXPECT_EQ(files::BookFolder(dir.file("missing")).ProbeWrite(), files::BookFolder::Probe::Refused);
}

// Names ----------------------------------------------------------------------------

TEST_F(Fixture, NameRules) {
  using files::NameProblem;
  // The name column is the expected result of an accepted entry, with the suffix added when it was
  // not typed.
  struct Case {
    std::string typed;
    NameProblem problem;
    std::string name;
  } cases[] = {
      {"", NameProblem::Empty, ""},
      {"Chapter 1", NameProblem::None, "Chapter 1.wav"},
      {"Ch1.WAV", NameProblem::None, "Ch1.WAV"},  // no second suffix
      {"第一章", NameProblem::None, "第一章.wav"},
      {"a/b", NameProblem::Forbidden, ""},
      {"a|b", NameProblem::Forbidden, ""},
      {"a\\b", NameProblem::Forbidden, ""},
      {[] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "章";
         return s;
       }(),
       NameProblem::TooLong, ""},  // 240 bytes: no room for the side files' names
      {std::string(216, 'x'), NameProblem::TooLong, ""},
      {std::string(60, 'x'), NameProblem::None, std::string(60, 'x') + ".wav"},
  };
  files::BookFolder folder(book);
  for (const Case& c : cases) {
    files::NameCheck check = files::CheckNewName(c.typed, folder, 258);
    EXPECT_EQ(check.problem, c.problem) << c.typed;
    // After a refusal the name is compared with itself, so its content is left open; the path,
    // however, must be empty.
    EXPECT_EQ(check.name, c.problem == NameProblem::None ? c.name : check.name) << c.typed;
    EXPECT_EQ(check.path, c.problem == NameProblem::None ? book + "/" + c.name : "") << c.typed;
  }
  // A path over the limit, counted in characters, in a folder of 200 characters.
  const files::BookFolder deep(book + "/" + std::string(200 - book.size() - 1, 'd'));
  // 53 characters, which together with the folder of 200, the slash and the 4 of .wav make exactly
  // 258. One more character gives 259 and is refused. The folder is never created, so the check
  // works on the text of the path.
  const std::string name(258 - 200 - 5, 'y');
  EXPECT_EQ(files::CheckNewName(name, deep, 258).problem, NameProblem::None);
  EXPECT_EQ(files::CheckNewName(name + "y", deep, 258).problem, NameProblem::PathTooLong);
}

TEST_F(Fixture, TakeProposal) {
  // The proposal is the lowest free number, so a gap is filled before the count goes on. Names are
  // compared without regard to case.
  struct Case {
    std::vector<std::string> present;
    std::string proposal;
  } cases[] = {
      {{}, "Take01"},
      {{"Take01.wav", "Take02.wav"}, "Take03"},
      {{"Take01.wav", "Take02.wav", "Take03.wav", "Take04.wav", "Take05.wav", "Take06.wav",
        "Take07.wav", "Take08.wav", "Take09.wav"},
       "Take10"},
      {{"Take01.wav", "Take03.wav"}, "Take02"},
      {{"Take01.WAV"}, "Take02"},  // Take01.wav would share Take01.mrk
      {{"Take01"}, "Take01"},      // only the WAV name counts
  };
  for (const Case& c : cases) {
    // A folder for each row, so that the files of one row do not occupy numbers in the next.
    TempDir folder;
    for (const std::string& n : c.present) WriteFile(folder.file(n), "x");
    EXPECT_EQ(files::ProposeTakeName(files::BookFolder(folder.path())), c.proposal) << c.proposal;
  }
  // With all 99 numbers taken there is no free name left, and the proposal is the last one with
  // its suffix, unlike in the rows above.
  for (int n = 1; n <= 99; ++n) WriteFile(at(files::TakeName(n) + ".wav"), "x");
  EXPECT_EQ(files::ProposeTakeName(files::BookFolder(book)), "Take99.wav");
}

// New file ---------------------------------------------------------------------------

TEST_F(Fixture, NewFileIsEmptyRecordingFormatAndNeverReplaces) {
  ASSERT_TRUE(files::CreateNewBookFile(at("Take01.wav")));
  // Compared byte for byte with a recording of no samples, so the header has to be complete and
  // its lengths right from the start.
  EXPECT_EQ(ReadFile(at("Take01.wav")), testing_support::RecordingWav({}));
  EXPECT_EQ(fs::status(at("Take01.wav")).permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
  // An existing file makes the call fail and keeps its content, even though that content is not a
  // WAV file.
  WriteFile(at("Take02.wav"), "keep");
  EXPECT_FALSE(files::CreateNewBookFile(at("Take02.wav")));
  EXPECT_EQ(ReadFile(at("Take02.wav")), "keep");
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Take01.wav", "Take02.wav"}));
}

// Split ---------------------------------------------------------------------------------

TEST_F(Fixture, SplitGivesThePartsOfTheSource) {
  struct Case {
    size_t samples;
    uint32_t point;
    // One second is 22050 samples of 2 bytes, 44100 bytes, and the range is the whole seconds of
    // the source. The second row has 132500 bytes, so range 3: its first part of 4410 bytes is a
    // single block without a step, and the other 128090 bytes are three blocks with two steps.
    int range, steps;
  } cases[] = {
      {22050 * 10, 44100 * 5, 10, 8},  // 5 s + 5 s: a step after each block but the last of each
      {22050 * 3 + 100, 4410, 3, 2},
      {2205 * 5, 4410, 0, 0},  // under a second: range 0 to 0, no steps
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> s = Ramp(c.samples);
    WriteFile(at("Ch1.wav"), testing_support::RecordingWav(s));
    const std::string before = ReadFile(at("Ch1.wav"));
    // The record of calls grows over the whole test, while the first entry and the step count
    // below are meant for one run.
    progress.calls.clear();
    ASSERT_EQ(files::SplitBookFile(at("Ch1.wav"), c.point, at("Ch1_1.wav"), at("Ch1_2.wav"),
                                   progress, services.reporter),
              0);
    Read one(at("Ch1_1.wav")), two(at("Ch1_2.wav"));
    ASSERT_TRUE(one.ok && two.ok);
    // The point is a byte offset into the data, not into the file and not a sample number.
    EXPECT_EQ(one.data, Data(s).substr(0, c.point));
    EXPECT_EQ(two.data, Data(s).substr(c.point));
    EXPECT_EQ(ReadFile(at("Ch1.wav")), before) << "the source never changes";
    EXPECT_EQ(progress.calls.front(), "create");
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "caption ファイル分割中..."),
              progress.calls.end());
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(),
                        "range 0 " + std::to_string(c.range)),
              progress.calls.end());
    // No step follows the last block of a part, so the count stays below the range: 5 s + 5 s
    // gives 4 + 4 steps for a range of 10.
    EXPECT_EQ(stepCount(), c.steps);
    EXPECT_EQ(progress.calls.back(), "close");
    EXPECT_EQ(Names(book), (std::vector<std::string>{"Ch1.wav", "Ch1_1.wav", "Ch1_2.wav"}));
    // The targets must be gone before the next row, because a split does not replace existing
    // files.
    fs::remove(at("Ch1_1.wav"));
    fs::remove(at("Ch1_2.wav"));
  }
}

TEST_F(Fixture, SplitFindsTheDataByDescent) {
  // A LIST chunk before the data and an 18-byte format block.
  const std::vector<int16_t> s = Ramp(22050);
  testing_support::Bytes fmt = testing_support::FormatBlock(1, 1, 22050, 16);
  // The 2-byte extension size turns the 16-byte format block into one of 18 bytes.
  fmt.u16(0);
  testing_support::Bytes body;
  body.chunk("fmt ", fmt)
      .chunk("LIST", testing_support::Bytes().tag("INFO").zeros(10))
      .chunk("data", testing_support::Bytes().samples(s))
      .chunk("junk", testing_support::Bytes().zeros(6));
  // The samples begin at byte 68 here: 12 for the RIFF header, 26 for the format chunk, 22 for
  // LIST and 8 for the data header. Code that assumed the usual 44 would copy chunk bytes as
  // sound.
  WriteFile(at("odd.wav"), testing_support::RiffWave(body));
  ASSERT_EQ(files::SplitBookFile(at("odd.wav"), 4410, at("a.wav"), at("b.wav"), progress,
                                 services.reporter),
            0);
  EXPECT_EQ(Read(at("a.wav")).data, Data(s).substr(0, 4410));
  // The second part ends with the data chunk; the junk chunk behind it must not be appended as
  // samples.
  EXPECT_EQ(Read(at("b.wav")).data, Data(s).substr(4410));
}

TEST_F(Fixture, SplitRefusesWithoutWritingAnything) {
  // 22050 samples are 44100 bytes of data, so a valid point is an even number from 2 to 44098.
  WriteFile(at("Ch1.wav"), testing_support::RecordingWav(Ramp(22050)));
  WriteFile(at("exists.wav"), "keep");
  struct Case {
    std::string source;
    uint32_t point;
    std::string file2;
  } cases[] = {
      {at("Ch1.wav"), 0, at("b.wav")},      // nothing before the point
      {at("Ch1.wav"), 44100, at("b.wav")},  // the end of the data
      {at("Ch1.wav"), 4411, at("b.wav")},   // inside a sample
      {at("missing.wav"), 4410, at("b.wav")},
      {at("Ch1.wav"), 4410, at("exists.wav")},  // file 2 is there already
  };
  for (const Case& c : cases) {
    EXPECT_NE(
        files::SplitBookFile(c.source, c.point, at("a.wav"), c.file2, progress, services.reporter),
        0);
    // File 1 must be missing as well, also in the row where only file 2 is the obstacle: a refused
    // split leaves no half result.
    EXPECT_EQ(Names(book), (std::vector<std::string>{"Ch1.wav", "exists.wav"})) << c.point;
  }
  EXPECT_EQ(ReadFile(at("exists.wav")), "keep");
}

TEST_F(Fixture, FullDiskDuringSplitAndJoinLeavesNothing) {
  const std::vector<int16_t> s = Ramp(22050 * 4);
  // Both sources are written before the limit applies, because at 176400 bytes of data each they
  // exceed it themselves.
  WriteFile(at("Ch1.wav"), testing_support::RecordingWav(s));
  WriteFile(at("Ch2.wav"), testing_support::RecordingWav(s));
  const std::string before = ReadFile(at("Ch1.wav"));
  // 30 bytes are less than the 44 of a header. With 100000 the first part of the split still fits,
  // at 44100 bytes plus header, while the second needs 132300. The join needs 352800 and fails as
  // well.
  for (rlim_t limit : {rlim_t(30), rlim_t(100000)}) {  // in the header, in the second file
    // Lives for one round, so the old limit is back before the checks after the loop.
    FileSizeLimit full(limit);
    EXPECT_NE(files::SplitBookFile(at("Ch1.wav"), 44100, at("a.wav"), at("b.wav"), progress,
                                   services.reporter),
              0);
    EXPECT_NE(files::JoinBookFiles(at("Ch1.wav"), at("Ch2.wav"), at("j.wav"), progress,
                                   services.reporter),
              0);
  }
  // Not even the first part of the split remains, although it could be written completely under
  // the larger limit.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Ch1.wav", "Ch2.wav"}));
  EXPECT_EQ(ReadFile(at("Ch1.wav")), before);
  EXPECT_NE(services.logText().find("分割ファイル書込みエラー"), std::string::npos);
  EXPECT_NE(services.logText().find("結合ファイル書込みエラー"), std::string::npos);
}

// Join ---------------------------------------------------------------------------------

TEST_F(Fixture, JoinGivesTheConcatenation) {
  // The second ramp starts at 11, so sources joined in the wrong order give different data.
  const std::vector<int16_t> a = Ramp(22050 * 10), b = Ramp(22050 * 10, 11);
  fs::create_directories(dir.file("elsewhere"));
  WriteFile(at("Ch1.wav"), testing_support::RecordingWav(a));
  // The second source comes from another folder; the target goes beside the first.
  WriteFile(dir.file("elsewhere/Ch2.wav"), testing_support::RecordingWav(b));
  files::JoinSource info;
  ASSERT_TRUE(files::ReadJoinSource(at("Ch1.wav"), info));
  EXPECT_EQ(info.fmtBytes, 16u);
  // 220500 samples of 2 bytes.
  EXPECT_EQ(info.dataBytes, 441000u);
  ASSERT_EQ(files::JoinBookFiles(at("Ch1.wav"), dir.file("elsewhere/Ch2.wav"), at("All.wav"),
                                 progress, services.reporter),
            0);
  Read all(at("All.wav"));
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.data, Data(a) + Data(b));
  EXPECT_EQ(all.layout.dataLength / 44100, 20u);
  EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "range 0 20"),
            progress.calls.end());
  // Here a step follows every block, the last one of each source included: 10 + 10 for a range of
  // 20, whereas a split leaves out the last step of each part.
  EXPECT_EQ(stepCount(), 20);
  EXPECT_EQ(ReadFile(at("Ch1.wav")), testing_support::RecordingWav(a));
}

TEST_F(Fixture, JoinRefusesOtherFormatsAndKeepsAnExistingTarget) {
  WriteFile(at("Ch1.wav"), testing_support::RecordingWav(Ramp(2205)));
  // A well-formed WAV file whose format alone differs: two channels at 44100 Hz.
  testing_support::Bytes stereo;
  stereo.chunk("fmt ", testing_support::FormatBlock(1, 2, 44100, 16))
      .chunk("data", testing_support::Bytes().zeros(400));
  WriteFile(at("cd.wav"), testing_support::RiffWave(stereo));
  WriteFile(at("j.wav"), "keep");
  files::JoinSource info;
  EXPECT_FALSE(files::ReadJoinSource(at("cd.wav"), info));
  EXPECT_FALSE(files::ReadJoinSource(at("missing.wav"), info));
  EXPECT_EQ(
      files::JoinBookFiles(at("Ch1.wav"), at("cd.wav"), at("new.wav"), progress, services.reporter),
      base::kRcNotRecordingFormat);
  // Both sources have the recording format here, so the format check cannot be what refuses the
  // call.
  EXPECT_NE(
      files::JoinBookFiles(at("Ch1.wav"), at("Ch1.wav"), at("j.wav"), progress, services.reporter),
      0);
  EXPECT_EQ(ReadFile(at("j.wav")), "keep");
  // No new.wav either: the refusal over the format leaves no target behind.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Ch1.wav", "cd.wav", "j.wav"}));
}

// Delete --------------------------------------------------------------------------------

TEST_F(Fixture, DeleteMovesTheBookToTheTrashAndRemovesBackups) {
  // Each file contains its own name, so the trash can be checked for the right content under each
  // name. The space and the percent sign are there for the encoding of the path, the mixed-case
  // suffix for finding the side files by the stem.
  for (const char* name : {"Ch 1%.Wav", "Ch 1%.mrk", "Ch 1%.prof", "Ch 1%.Wav.bak", "Ch 1%.mrk.bak",
                           "Ch 1%.prof.bak", "Ch 1%.Wav.wkbk", "Ch 1%.mrk.wkbk", "other.wav"})
    WriteFile(at(name), name);
  ASSERT_TRUE(files::TrashBookFile(services.shell, at("Ch 1%.Wav")));
  // The five .bak and .wkbk files have to leave the folder together with the book, while a file
  // with another stem stays.
  EXPECT_EQ(Names(book), std::vector<std::string>{"other.wav"});
  const std::string trash = dir.file("trash");
  for (const char* name : {"Ch 1%.Wav", "Ch 1%.mrk", "Ch 1%.prof"}) {
    EXPECT_EQ(ReadFile(trash + "/files/" + name), name);
    // The trash keeps two entries for each file: the content under files and a description of the
    // same name plus .trashinfo under info.
    const std::string info = ReadFile(trash + "/info/" + name + ".trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // A space becomes %20. The percent sign itself becomes %25, as otherwise decoding the path
    // would give a different name.
    EXPECT_NE(info.find("Ch%201%25"), std::string::npos) << "the path is percent-encoded: " << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
  }
  EXPECT_FALSE(files::TrashBookFile(services.shell, at("missing.wav")));
  EXPECT_EQ(Names(book), std::vector<std::string>{"other.wav"});
}
