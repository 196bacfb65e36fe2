// What keeps a book whole beyond a single update: a crash at any step of a merge,
// two desks at once (their takes and the lock on a book), links planted beside a
// book, a take folder that cannot be used, the leftovers of a killed update, a mark
// file that cannot be read, and files that a rebuild would damage.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "audio/book_files.h"
#include "manage_fixture.h"
#include "phrase/mark_file.h"
#include "platform/safe_file.h"

namespace {

using namespace manage_testing;
using base::kRcOk;
namespace fs = std::filesystem;

// Phrases [0, 0, 1.4 s, 2.9 s]: the sound starts in the first block.
const std::string kThree =
    "+++++.........."
    "+++++.........."
    "++++++++++";

// The phrase table stored in a mark file (the lines after the header).
std::vector<uint32_t> StoredPhrases(const std::string& markPath) {
  std::vector<uint32_t> phrases;
  const std::string text = ReadFile(markPath);
  // The flag is tested before the header check, so the header line itself is not parsed as a
  // number. Lines above the header are passed over, and a text without a header gives an empty
  // table. An empty or non-numeric line inside the table makes std::stoul throw, which fails the
  // test.
  bool inTable = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    // A last line without "\r\n" runs to the end of the text; at then becomes size + 2 and the
    // loop ends. When the text does end in "\r\n", at lands exactly on the size, so no empty entry
    // is parsed.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (inTable) phrases.push_back(uint32_t(std::stoul(line)));
    if (line.rfind(phrase::MarkFile::kHeader, 0) == 0) inTable = true;
    at = end + 2;
  }
  return phrases;
}

// --- a crash at every step of a merge ----------------------------------------------

const char* g_crashAt = nullptr;
// Exit code 0 tells the parent that the wanted step was reached. _exit runs no destructors or exit
// handlers, so neither Term nor the fixture's teardown happens in the child. While g_crashAt is
// null the hook does nothing.
void CrashHook(const char* step) {
  if (g_crashAt && std::strcmp(step, g_crashAt) == 0) ::_exit(0);  // files as a kill leaves them
}

// Makes one change in a forked child that ends at a named step, then judges the same folder from
// the parent. The parent closes its own engine before it forks, so the child starts its own, and
// what passes between the two is the files on disk and the exit code.
class CrashTest : public ManageTest {
 protected:
  enum class Change { Take, Cut, RangeDelete };
  // Opens the book and makes one change.
  void MakeChange(Change change, void (*hook)(const char*) = nullptr) {
    // Open builds a new engine, so the hook can be set only after it; steps taken while opening
    // therefore cannot end the child. A failed ASSERT here returns from MakeChange alone, and the
    // child then falls through to exit code 3.
    Open(BookBlocks(kThree), MicBlocks(100));
    auto& m = engine->manager;
    m.Set_UpdateStepHook(hook);
    switch (change) {
      case Change::Take:
        InOut(2, 3);
        // This mode begins as playback from 0 and switches to capture on its own, so time is
        // stepped until the state changes. StepsUntilState gives -1 if the run ends or stalls
        // first, which is why the result is compared with 0.
        ASSERT_EQ(m.Play_Preparation(0, base::kModeReplaceInOut), kRcOk);
        ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
        Steps(11);
        // Stop ends the take and has the merge done by the time it returns: the callers read the
        // book from disk straight afterwards.
        ASSERT_EQ(Stop(), kRcOk);
        break;
      case Change::Cut: {
        InOut(2, 3);
        uint32_t start = 0, end = 0;
        ASSERT_EQ(m.Delete_Phrase(shift, start, end), kRcOk);
        break;
      }
      case Change::RangeDelete:
        ASSERT_EQ(m.Delete_Range(3 * B, 20 * B, shift), kRcOk);
        break;
    }
  }
  void Close() {
    // Term needs the live engine, so it comes first. The null pointer left by reset is what Start
    // and the fixture's destructor test, so they do not call Term a second time.
    engine->manager.Term();
    engine.reset();
  }
  // After a crash: opened as the desk opens a book, the phrases it shows.
  std::vector<uint32_t> Reopen() {
    // Unlike Open, this leaves the book file as it is, which is the point after a crash. The
    // silent zone of 3 matches the default in Open; with another value a fresh analysis could give
    // other phrases and the comparison would mean nothing. EXPECT is used because ASSERT cannot
    // return from a function with a result.
    Start(MicBlocks(10));
    engine->phrase.Reset_Phrase_info();
    engine->phrase.Set_SilentZone(3);
    EXPECT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
    uint16_t initial = 0;
    EXPECT_EQ(engine->phrase.Set_AllPhrase_info(book, initial), kRcOk);
    return Phrases();
  }
  void ClearBookFolder() {
    // Open rewrites only the book itself. Backups, mark files and work files of the previous round
    // would still lie beside it and change what the next opening finds, so the whole folder goes.
    fs::remove_all(dir.file("book"));
    fs::create_directories(dir.file("book"));
  }
};

TEST_F(CrashTest, ACrashAtAnyStepOfAMergeLeavesAudioAndPhrasesThatBelongTogether) {
  // These strings must equal the ones the manager passes to the hook. A name that is not reached
  // lets the child run on to exit code 3, so a renamed or dropped step fails the test instead of
  // going unnoticed.
  const char* steps[] = {"work file created",
                         "work file finished",
                         "undo backups",
                         "undo backup of the book",
                         "mark file of the new book",
                         "book renamed",
                         "mark file renamed",
                         "checkpoint"};
  const struct {
    const char* what;
    Change change;
  } changes[] = {{"take merge", Change::Take},
                 {"phrase cut", Change::Cut},
                 {"range delete", Change::RangeDelete}};
  for (const auto& c : changes) {
    // What the change gives when nothing interrupts it.
    ClearBookFolder();
    // The reference run has no hook. Its audio and phrases are taken before Close, as Phrases asks
    // the live engine.
    MakeChange(c.change);
    const std::string oldData = Bytes(BookBlocks(kThree));
    const std::string newData = DataOnDisk();
    const std::vector<uint32_t> newPhrases = Phrases();
    Close();
    ClearBookFolder();
    Open(BookBlocks(kThree));
    const std::vector<uint32_t> oldPhrases = Phrases();
    Close();
    // The checks below tell the old state from the new one by comparing audio. If a change left
    // the audio or the phrases equal, a mixed pair would pass, so both must differ.
    ASSERT_NE(newData, oldData);
    ASSERT_NE(newPhrases, oldPhrases);

    for (const char* step : steps) {
      SCOPED_TRACE(std::string(c.what) + ", killed at: " + step);
      ClearBookFolder();
      // The child gets a copy of the fixture and works in the same folder. Its g_crashAt and its
      // engine stay in its own memory, so the parent's later Reopen is not affected by the hook.
      const pid_t child = ::fork();
      if (child == 0) {
        g_crashAt = step;
        MakeChange(c.change, CrashHook);
        ::_exit(3);  // the step was never reached
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // Code 0 comes from the hook, 3 means the step was not reached, and a signal means a real
      // crash; only the first leaves a folder worth examining.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

      // Read before Reopen, since opening for editing may itself repair or rebuild files. Which of
      // the two recordings is found depends on the step, so either is accepted, but nothing in
      // between.
      const std::string data = DataOnDisk();
      ASSERT_TRUE(data == oldData || data == newData)
          << "the book is neither the old one nor the new one";
      // The audio found on disk decides which phrases are right. New audio shown with the old
      // phrase table, for example, would put cuts and takes at the wrong places.
      const std::vector<uint32_t> phrases = Reopen();
      EXPECT_EQ(phrases, data == oldData ? oldPhrases : newPhrases)
          << (data == oldData ? "old audio" : "new audio") << " with the phrases of the other";
      // A mark file without a table is analysed afresh; one with a table matches.
      const std::vector<uint32_t> stored = StoredPhrases(dir.file("book/001.mrk"));
      if (!stored.empty()) {
        EXPECT_EQ(stored, phrases) << "the mark file on disk";
      }
      // Reopen opens the book for editing, and by then work files left by the killed child must be
      // gone.
      EXPECT_FALSE(fs::exists(dir.file("book/001.MorivaWork")));
      EXPECT_FALSE(fs::exists(dir.file("book/001.mrk.MorivaWork")));
      Close();
      EXPECT_EQ(services.prompter.pending(), 0u);
    }
  }
}

// After a crash at any step of a second change, or of an undo, undo restores audio
// and phrases that belong together (or finds nothing to restore).
TEST_F(CrashTest, ACrashAtAnyStepOfAChangeOrAnUndoLeavesAnUndoSetThatBelongsTogether) {
  // Each state the book goes through, its audio and the phrases it shows.
  std::vector<std::pair<std::string, std::vector<uint32_t>>> known;
  // Finds a state by its exact audio and gives null for audio not recorded yet. The pointer refers
  // into known, so it holds only until the next push_back; the callers below use it before adding
  // anything.
  auto phrasesOf = [&](const std::string& data) -> const std::vector<uint32_t>* {
    for (const auto& k : known)
      if (k.first == data) return &k.second;
    return nullptr;
  };
  // The first change is a cut (its undo backup holds the original), the second
  // a range delete (rebuilt) or an overwrite in place.
  enum class Second { RangeDelete, InPlace, Undo };
  auto firstChange = [&] {
    InOut(2, 3);
    uint32_t start = 0, end = 0;
    ASSERT_EQ(engine->manager.Delete_Phrase(shift, start, end), kRcOk);
  };
  auto secondChange = [&](Second second) {
    auto& m = engine->manager;
    switch (second) {
      case Second::RangeDelete:
        ASSERT_EQ(m.Delete_Range(2 * B, 4 * B, shift), kRcOk);
        break;
      case Second::InPlace:
        // Recording over the book from its start keeps the book file in place instead of building
        // a new one, so this case has its own list of steps, without the renames.
        ASSERT_EQ(m.Rec_Preparation(0, base::kModeOverwrite), kRcOk);
        Steps(6);
        ASSERT_EQ(Stop(), kRcOk);
        break;
      case Second::Undo:
        // The expected prompt is registered in the child's copy of services, so it does not count
        // as pending in the parent.
        services.prompter.expect("フレーズカット前の状態に戻します。", platform::Answer::Yes);
        ASSERT_EQ(m.File_Restore(&queue, nullptr, 2), kRcOk);
        break;
    }
  };
  ClearBookFolder();
  Open(BookBlocks(kThree), MicBlocks(100));
  // Two states are known in advance: the original with its phrases, and the book after the cut.
  // They are what an undo can lead back to before any second change has succeeded.
  known.push_back({DataOnDisk(), Phrases()});
  firstChange();
  known.push_back({DataOnDisk(), Phrases()});
  Close();

  // The steps are listed per change because the changes do not pass the same ones, and a step that
  // is not reached fails the case.
  const struct {
    const char* what;
    Second second;
    std::vector<const char*> steps;
  } cases[] = {
      {"range delete",
       Second::RangeDelete,
       {"undo backups", "undo backup of the book", "mark file of the new book", "book renamed",
        "mark file renamed", "checkpoint"}},
      {"overwrite in place",
       Second::InPlace,
       {"undo backups", "mark file of the new book", "checkpoint", "undo backup of the book"}},
      {"undo",
       Second::Undo,
       {"undo: backups beside the book", "undo: book restored", "undo: mark file restored"}},
  };
  for (const auto& c : cases) {
    for (const char* step : c.steps) {
      SCOPED_TRACE(std::string(c.what) + ", killed at: " + step);
      ClearBookFolder();
      const pid_t child = ::fork();
      if (child == 0) {
        Open(BookBlocks(kThree), MicBlocks(100));
        firstChange();
        // The step name and the hook are set only after the first change. That change passes steps
        // of the same names, and an earlier hook would end the child before the second change
        // began.
        g_crashAt = step;
        engine->manager.Set_UpdateStepHook(CrashHook);
        secondChange(c.second);
        ::_exit(3);  // the step was never reached
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

      // The book as the crash left it: its phrases are its own.
      const std::vector<uint32_t> phrases = Reopen();
      // Audio seen for the first time has nothing to be compared with, so its phrases are
      // recorded. A later step that leaves the same bytes is then held to them. The result of the
      // range delete is not among the states recorded in advance either.
      if (const auto* expected = phrasesOf(DataOnDisk())) {
        EXPECT_EQ(phrases, *expected) << "the book with the phrases of another state";
      } else {
        known.push_back({DataOnDisk(), phrases});  // the in-place overwrite's audio
      }
      // Undo, when it finds a backup, restores a pair too.
      if (std::filesystem::exists(book + ".bak")) {
        services.prompter.expect("前の状態に戻します。", platform::Answer::Yes);
        ASSERT_EQ(engine->manager.File_Restore(&queue, nullptr, 1), kRcOk);
        // The book is closed and opened again after the undo, so the phrases come from what the
        // undo left on disk and not from tables still in memory.
        Close();
        const std::vector<uint32_t> restored = Reopen();
        const auto* expected = phrasesOf(DataOnDisk());
        // Fatal, because the pointer is dereferenced on the next line. Restored audio has to be
        // one of the recorded states; unlike above, an unknown one is not added.
        ASSERT_NE(expected, nullptr) << "undo restored audio of no state the book was in";
        EXPECT_EQ(restored, *expected) << "undo restored audio with the phrases of another state";
      }
      Close();
      EXPECT_EQ(services.prompter.pending(), 0u);
    }
  }
}

// --- two desks at once --------------------------------------------------------------

// A second desk of the same program: its own engine, devices and event queue, the same
// user's folders.
struct SecondDesk {
  // Shares services with the first desk, so prompts and log lines of both arrive in the same
  // place. The filter keeps its opening settings, as no test here compares sound recorded by this
  // desk.
  explicit SecondDesk(testing_support::Services& services)
      : sim(platform::SimAudioSystem::Options{}),
        engine(services.reporter, services.shell, progress, sim, settings) {
    EXPECT_EQ(engine.manager.Init(), kRcOk);
    EXPECT_EQ(engine.filter.Open(), 0);
  }
  // Term runs while all members still exist. The engine is declared last, so it is built after the
  // progress, settings and simulated devices it is given, and destroyed before them.
  ~SecondDesk() { engine.manager.Term(); }
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::EventQueue queue;
  platform::SimAudioSystem sim;
  audio::c_audio_engine engine;
};

TEST_F(ManageTest, ASecondDeskOnAnotherBookNeverTouchesTheFirstDesksTake) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  const std::string other = dir.file("book/002.wav");
  WriteFile(other, testing_support::RecordingWav(BookBlocks("+++++.....")));
  InOut(0xFFFF, 2);
  // The take replaces the audio from block 5 up to phrase 2, which starts at 14 * B.
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeReplaceToOut), kRcOk);
  Steps(6);  // five blocks of take written
  {
    // During the take, another desk opens another book, twice.
    SecondDesk second(services);
    ASSERT_EQ(second.engine.manager.File_Open(other, 1, -1, &second.queue), kRcOk);
    ASSERT_EQ(second.engine.manager.File_Open(other, 1, -1, &second.queue), kRcOk);
    // The names must differ while the folder is the same: a shared name would let the second
    // desk's opening overwrite the take that is still being recorded.
    EXPECT_NE(second.engine.manager.TakeFile(), m.TakeFile());
    EXPECT_EQ(fs::path(second.engine.manager.TakeFile()).parent_path(),
              fs::path(m.TakeFile()).parent_path())
        << "both in the private take folder";
  }
  // With the six before, this makes eight notifications. The neutral filter delays by one buffer,
  // so seven microphone blocks reach the take. The book becomes 5 old + 7 new + 26 old blocks (14
  // to 39), 38 instead of 40.
  Steps(2);
  ASSERT_EQ(Stop(), kRcOk);
  EXPECT_TRUE(
      Same(DataOnDisk(), Bytes(samples, 0, 5 * S) + Bytes(mic, 0, 7 * S) + Bytes(samples, 14 * S)))
      << "the whole take was merged";
}

TEST_F(ManageTest, ATakeThatWasNeverMergedOutlivesTheDesk) {
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(BookBlocks(kThree), mic);
  auto& m = engine->manager;
  InOut(0xFFFF, 2);
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeReplaceToOut), kRcOk);
  Steps(6);
  // The path is copied because the engine that knows it is destroyed before the file is examined.
  const std::string take = m.TakeFile();
  m.Term();  // the program ends during the take
  engine.reset();
  ASSERT_TRUE(fs::exists(take));
  // Searching for the samples avoids relying on the length of the header in front of them. Four
  // blocks are required although about five were written, so the test does not depend on how much
  // of the last buffer was stored.
  EXPECT_NE(ReadFile(take).find(Bytes(mic, 0, 4 * S)), std::string::npos) << "the take is in it";
  // The book's bytes are unchanged because a take is kept in its own file until Stop merges it.
  EXPECT_TRUE(Same(ReadFile(book), original));
  EXPECT_NE(services.logText().find("録音データを保存しました: " + take), std::string::npos);
}

TEST_F(ManageTest, ABookOpenForEditingIsOpenedElsewhereForPlaybackOnly) {
  Open(BookBlocks(kThree));
  {
    SecondDesk second(services);
    auto& m2 = second.engine.manager;
    services.prompter.expect("ほかのMorivaで編集中", platform::Answer::Ok);
    // The second argument asks for editing with 1 and for playback with 0. A refused opening
    // leaves the desk with no book at all; it does not quietly fall back to playback, so the
    // caller has to open again with 0.
    EXPECT_EQ(m2.File_Open(book, 1, -1, &second.queue), audio::kRcEditRefused);
    EXPECT_TRUE(m2.BookFile().empty()) << "not open";
    EXPECT_EQ(services.prompter.prompts().back().icon, platform::Icon::Stop);
    ASSERT_EQ(m2.File_Open(book, 0, -1, &second.queue), kRcOk) << "for playback it opens";
    ASSERT_EQ(m2.Play_Preparation(0, base::kModePlay), kRcOk);
    // The first desk edits all the same.
    ASSERT_EQ(engine->manager.Delete_Range(0, B, shift), kRcOk);
  }
  // Closed by the first desk, the book can be edited by another.
  engine->manager.Term();
  // The lock has to end with the first desk's Term and engine, not with the process, since all the
  // desks here live in one process.
  engine.reset();
  SecondDesk third(services);
  EXPECT_EQ(third.engine.manager.File_Open(book, 1, -1, &third.queue), kRcOk);
  EXPECT_EQ(services.prompter.pending(), 0u);
}

TEST_F(ManageTest, AnUnusableTakeFolderRefusesRecordingNeverTheCurrentFolder) {
  const std::string cwd = fs::current_path();
  testing_support::TempDir work;
  // An empty current folder makes a stray file visible: if the manager fell back to a relative
  // path, the take would appear here.
  fs::current_path(work.path());
  // The take folder is a file: it cannot be made.
  WriteFile(dir.file("tmp"), "not a folder");
  WriteFile(book, testing_support::RecordingWav(BookBlocks(kThree)));
  Start(MicBlocks(10));
  services.prompter.expect("録音用の一時フォルダーを使用できない", platform::Answer::Ok);
  EXPECT_EQ(engine->manager.File_Open(book, 1, -1, &queue), audio::kRcEditRefused);
  EXPECT_TRUE(fs::is_empty(work.path())) << "nothing was made in the current folder";
  ASSERT_EQ(engine->manager.File_Open(book, 0, -1, &queue), kRcOk);
  ASSERT_EQ(engine->manager.Play_Preparation(0, base::kModePlay), kRcOk);
  // kThree has 15 + 15 + 10 = 40 blocks, and playback takes one notification for each.
  EXPECT_EQ(RunToEnd(), 40);
  // The current folder belongs to the whole process, so it is put back for the tests that follow,
  // before work goes out of scope.
  fs::current_path(cwd);
}

// --- links beside the book ------------------------------------------------------------

TEST_F(ManageTest, LinksBesideTheBookAreReplacedNeverFollowed) {
  // These are names the manager itself uses beside a book. A dangling link shows whether a file is
  // created through the link; a link to an existing file shows whether its content or mode is
  // changed.
  const struct {
    const char* side;  // beside the book, a link to the outside file
    bool dangling;
  } cases[] = {
      {"001.wav.wkbk", false},      {"001.wav.bak", false},       {"001.MorivaWork", true},
      {"001.MorivaWork", false},    {"001.mrk.MorivaWork", true}, {"001.mrk.bak", false},
      {"001.wav.wkbk.part", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.side) + (c.dangling ? " (dangling)" : ""));
    fs::remove_all(dir.file("book"));
    fs::create_directories(dir.file("book"));
    const std::string outside = dir.file("outside.wav");
    // The outside file lies beyond the book folder and survives the cleanup above, so it is
    // removed here; otherwise a dangling case would find the target of the previous round.
    fs::remove(outside);
    if (!c.dangling) {
      WriteFile(outside, "keep me");
      ::chmod(outside.c_str(), 0444);
    }
    // The link is planted before the opening, so both the opening and the change have to cope with
    // it.
    fs::create_symlink(outside, dir.file(std::string("book/") + c.side));
    const std::vector<int16_t> samples = BookBlocks(kThree);
    Open(samples);
    ASSERT_EQ(engine->manager.Delete_Range(2 * B, 4 * B, shift), kRcOk);
    EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 2 * S) + Bytes(samples, 4 * S)));
    // A work file written through a link and then renamed would make the book itself a link to the
    // outside file, with the right samples still readable through it. The comparison of the data
    // alone would miss that.
    EXPECT_EQ(platform::KindOf(book), platform::EntryKind::Regular) << "the book is no link";
    if (c.dangling) {
      EXPECT_FALSE(fs::exists(outside)) << "nothing was written at the link's target";
    } else {
      // The content is checked as well as the mode, since a process run as root can write to a
      // file with mode 0444.
      EXPECT_EQ(ReadFile(outside), "keep me");
      struct stat st {};
      ASSERT_EQ(::stat(outside.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0444u) << "no chmod through the link";
      ::chmod(outside.c_str(), 0644);
    }
    engine->manager.Term();
    engine.reset();
  }
}

TEST_F(ManageTest, ABookThatIsALinkIsEditedAtItsRealPath) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  fs::create_directories(dir.file("real"));
  const std::string real = dir.file("real/001.wav");
  // Open is not used, because it would hand the link's path to the phrase table. Here the phrases
  // are set up with BookFile, so that the mark file lands beside the real recording.
  WriteFile(real, testing_support::RecordingWav(samples));
  fs::create_symlink(real, book);
  Start(MicBlocks(10));
  engine->phrase.Reset_Phrase_info();
  engine->phrase.Set_SilentZone(3);
  ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
  // The expected path is resolved too, as the temporary folder may itself be reached through a
  // link.
  EXPECT_EQ(engine->manager.BookFile(), platform::RealPath(real));
  uint16_t initial = 0;
  ASSERT_EQ(engine->phrase.Set_AllPhrase_info(engine->manager.BookFile(), initial), kRcOk);
  ASSERT_EQ(engine->manager.Delete_Range(0, 5 * B, shift), kRcOk);
  // Renaming a new file onto the link's path would replace the link with a regular file and leave
  // the real recording unedited. The backup and the mark file must likewise lie in the real
  // folder.
  EXPECT_TRUE(fs::is_symlink(book)) << "the link stays a link";
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 5 * S)));
  EXPECT_TRUE(fs::exists(dir.file("real/001.wav.bak")));
  EXPECT_TRUE(fs::exists(dir.file("real/001.mrk")));
  EXPECT_FALSE(fs::exists(dir.file("book/001.mrk")));
}

// --- leftovers of a killed update ---------------------------------------------------------

TEST_F(ManageTest, LeftoversOfAKilledUpdateGoWhenTheBookIsNextEdited) {
  // The temporary names end in ".moriva-" and six letters or digits; "001.MorivaWork" and the
  // ".part" file have fixed names.
  const std::vector<std::string> ours = {"001.MorivaWork", ".001.wav.wkbk.moriva-a1B2c3",
                                         ".001.mrk.moriva-zzzzzz", ".001.wav.moriva-Q9x8y7",
                                         "001.wav.wkbk.part"};
  // Each name misses on one point: a tail of eight characters, another book's number, no such tail
  // at all, and a different word before the six letters.
  const std::vector<std::string> notOurs = {".001.wav.moriva-toolong7", ".002.wav.moriva-a1B2c3",
                                            "001.wav.notes", ".001.wav.copy-abcdef"};
  for (const auto& name : ours) WriteFile(dir.file("book/" + name), std::string(3000, 'x'));
  for (const auto& name : notOurs) WriteFile(dir.file("book/" + name), "user");
  // "folder" has six letters, so this name does fit the pattern; it has to stay because it is a
  // directory and not a file.
  fs::create_directory(dir.file("book/.001.mrk.bak.moriva-folder"));
  // Opened for playback, nothing is removed.
  WriteFile(book, testing_support::RecordingWav(BookBlocks(kThree)));
  Start(MicBlocks(10));
  ASSERT_EQ(engine->manager.File_Open(book, 0, -1, &queue), kRcOk);
  for (const auto& name : ours) EXPECT_TRUE(fs::exists(dir.file("book/" + name))) << name;
  // Opened for editing, what is unmistakably ours goes.
  Open(BookBlocks(kThree));
  for (const auto& name : ours) EXPECT_FALSE(fs::exists(dir.file("book/" + name))) << name;
  for (const auto& name : notOurs) EXPECT_EQ(ReadFile(dir.file("book/" + name)), "user") << name;
  EXPECT_TRUE(fs::is_directory(dir.file("book/.001.mrk.bak.moriva-folder")));
}

// --- a mark file that cannot be read ---------------------------------------------------

TEST_F(ManageTest, AMarkFileWithBadContentOpensTheBookAndIsKeptAside) {
  // The first mark is valid, the second line is not, and 8820 is a good number behind it. Reading
  // stops at the bad line, so 8820 must not appear among the marks.
  const std::string bad = "4410\r\nbad\r\n8820\r\n";
  WriteFile(dir.file("book/001.mrk"), bad);
  WriteFile(book, testing_support::RecordingWav(BookBlocks(kThree)));
  Start(MicBlocks(10));
  engine->phrase.Reset_Phrase_info();
  engine->phrase.Set_SilentZone(3);
  services.prompter.expect(std::string(base::ResultMessage(base::kRcMarkFileData)),
                           platform::Answer::Ok);
  ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk) << "the book opens";
  uint16_t initial = 0;
  ASSERT_EQ(engine->phrase.Set_AllPhrase_info(book, initial), kRcOk);
  std::vector<uint32_t> marks;
  engine->phrase.Get_Mark_List(marks);
  EXPECT_EQ(marks, (std::vector<uint32_t>{4410})) << "what was read before the bad line";
  // The end of the kept file's name is not fixed, so it is looked up by its beginning.
  std::string aside;
  for (auto& e : fs::directory_iterator(dir.file("book")))
    if (e.path().filename().string().rfind("001.mrk.damaged-", 0) == 0) aside = e.path();
  ASSERT_FALSE(aside.empty()) << "the damaged file is kept";
  EXPECT_EQ(ReadFile(aside), bad);
  // Switching to another book writes a fresh mark file; nothing fails.
  const std::string other = dir.file("book/002.wav");
  WriteFile(other, testing_support::RecordingWav(BookBlocks("+++++")));
  ASSERT_EQ(engine->manager.File_Open(other, 1, -1, &queue), kRcOk);
  // The damaged file had no usable phrase table, so these come from analysing the audio. The
  // second and third sounds start at blocks 15 and 30, and their phrases one block earlier: 14 *
  // 4410 = 61740 and 29 * 4410 = 127890.
  EXPECT_EQ(StoredPhrases(dir.file("book/001.mrk")), (std::vector<uint32_t>{0, 0, 14 * B, 29 * B}));
  EXPECT_EQ(services.prompter.pending(), 0u);
}

// --- files that a rebuild would damage ----------------------------------------------------

TEST_F(ManageTest, ADamagedBookNeverReplacesAnUndoBackupThatIsASoundRecording) {
  const std::vector<int16_t> samples = BookBlocks("+++++.....+++++");
  // Ten loud blocks, unlike the 15 of the book, so the backup can be told from the book by its
  // bytes.
  const std::string good = testing_support::RecordingWav(BookBlocks("++++++++++"));
  const struct {
    const char* what;
    std::string file;
    bool damaged;
  } cases[] = {
      // The data chunk announces more than the file holds.
      {"a data length past the end",
       testing_support::RiffWave(
           testing_support::Bytes()
               .chunk("fmt ", testing_support::FormatBlock(1, 1, 22050, 16))
               .chunkWithLength("data", 99999999, testing_support::Bytes().samples(samples))),
       true},
      // Half a sample frame at the end of the data.
      {"an odd data length",
       testing_support::RiffWave(
           testing_support::Bytes()
               .chunk("fmt ", testing_support::FormatBlock(1, 1, 22050, 16))
               .chunk("data", testing_support::Bytes().samples(samples).raw("\x01"))),
       true},
      // Sound, only another layout: it becomes the undo backup as always.
      {"a LIST chunk behind the data",
       testing_support::RiffWave(testing_support::Bytes()
                                     .chunk("fmt ", testing_support::FormatBlock(1, 1, 22050, 16))
                                     .chunk("data", testing_support::Bytes().samples(samples))
                                     .chunk("LIST", testing_support::Bytes().tag("INFO"))),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.file("book"));
    fs::create_directories(dir.file("book"));
    WriteFile(book, c.file);
    WriteFile(book + ".bak", good);
    Start(MicBlocks(10));
    ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
    // All three files hold the same 15 * 4410 = 66150 bytes of whole samples. The announced
    // 99999999 bytes are cut to what is there, and the single byte behind the last frame is
    // dropped.
    EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples))) << "rebuilt in the recording layout";
    std::string aside;
    for (auto& e : fs::directory_iterator(dir.file("book")))
      if (e.path().filename().string().rfind("001.wav.damaged-", 0) == 0) aside = e.path();
    // Replacing the backup with a damaged original would lose the last sound copy, so that
    // original goes to a separate name. A sound file needs no such care: it takes the backup's
    // place and the earlier backup is gone.
    if (c.damaged) {
      EXPECT_TRUE(Same(ReadFile(book + ".bak"), good)) << "the better file stays the undo backup";
      ASSERT_FALSE(aside.empty());
      EXPECT_TRUE(Same(ReadFile(aside), c.file)) << "the original is kept aside";
    } else {
      EXPECT_TRUE(Same(ReadFile(book + ".bak"), c.file));
      EXPECT_TRUE(aside.empty());
    }
    engine->manager.Term();
    engine.reset();
  }
}

TEST_F(ManageTest, TheRebuildOnOpenKeepsTheSamplesOfAnUnfinishedRecording) {
  const std::vector<int16_t> samples = BookBlocks("+++++.....+++++");
  const struct {
    const char* what;
    // The second value is what a finished file would carry: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the data header make 36, plus 66150 bytes of samples, 66186 in all.
    uint32_t riffLength;  // 0: as the recorder leaves it before its first lengths
  } cases[] = {{"both lengths 0", 0},
               {"only the data length 0", 36 + uint32_t(samples.size() * 2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::Bytes body;
    body.tag("WAVE")
        .chunk("fmt ", testing_support::FormatBlock(1, 1, 22050, 16))
        .chunkWithLength("data", 0, testing_support::Bytes().samples(samples));
    testing_support::Bytes file;
    file.chunkWithLength("RIFF", c.riffLength, body);
    WriteFile(book, file.str());
    {
      // The layout reader is tried alone first, so a failure in it is not mistaken for one in the
      // rebuild. The inner scope ends the reader's use of the file before the manager opens it.
      platform::RiffFile f;
      base::WaveLayout layout;
      ASSERT_EQ(f.open(book, platform::OpenMode::Read), 0);
      ASSERT_EQ(base::ReadWaveLayout(f, layout), kRcOk);
      if (layout.dataLength != samples.size() * 2) {
        // A non-fatal failure with continue ends this case before an engine is started, and the
        // other case still runs.
        ADD_FAILURE() << "the reader does not yet open this file with its samples";
        continue;
      }
    }
    Start(MicBlocks(10));
    ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
    EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples)));
    // The player must agree with the disk: a length of 0 kept from the old header would leave the
    // rebuilt book with nothing to play.
    EXPECT_EQ(engine->player.Get_DataLength(), samples.size() * 2);
    engine->manager.Term();
    engine.reset();
  }
}

TEST_F(ManageTest, AFileWithASecondDataChunkOpensForPlaybackOnly) {
  const std::vector<int16_t> samples = BookBlocks("+++++");
  // A rebuild writes one data chunk, so it would have to drop or join audio here. Editing is
  // refused instead, and the file stays byte for byte the same, with no backup made.
  const std::string file =
      testing_support::RiffWave(testing_support::Bytes()
                                    .chunk("fmt ", testing_support::FormatBlock(1, 1, 22050, 16))
                                    .chunk("data", testing_support::Bytes().samples(samples))
                                    .chunk("data", testing_support::Bytes().samples(samples)));
  WriteFile(book, file);
  Start(MicBlocks(10));
  services.prompter.expect("data チャンク", platform::Answer::Ok);
  EXPECT_EQ(engine->manager.File_Open(book, 1, -1, &queue), audio::kRcEditRefused);
  EXPECT_TRUE(Same(ReadFile(book), file)) << "not rebuilt";
  EXPECT_FALSE(fs::exists(book + ".bak"));
  ASSERT_EQ(engine->manager.File_Open(book, 0, -1, &queue), kRcOk);
  // The length is that of one chunk, 5 * 4410 = 22050 bytes, not the 44100 of both together.
  EXPECT_EQ(engine->player.Get_DataLength(), samples.size() * 2) << "played as the reader reads it";
}

}  // namespace
