// The book file update and undo: cuts and range edits, the undo checkpoint, undo
// and delete, and what keeps a book file whole: a failed rebuild, an in-place
// recording's lengths on disk, a file of another layout, lost capture input.

#include <csignal>
#include <sys/resource.h>

#include "manage_fixture.h"

namespace {

using namespace manage_testing;
using base::kRcOk;

// Phrases [0, 0, 1.4 s, 2.9 s]: the sound starts in the first block.
const std::string kThree =
    "+++++.........."
    "+++++.........."
    "++++++++++";

// The blocks of sound begin at 15 and 30 and phrase 2 opens one block ahead of its sound, so the
// cut runs from block 14 to the end at 40 and leaves 14 blocks.
TEST_F(ManageTest, ACutToTheEndRemovesEverythingFromIn) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  Open(samples);
  // This mark lies inside the part that is cut, so it has to disappear along with the audio.
  ASSERT_EQ(engine->phrase.Set_Mark(35 * B, 1), kRcOk);
  // An out phrase of 0xFFFF reaches to the end of the data, as the returned end of 40 * B shows.
  InOut(2, 0xFFFF);
  // Opening the book may already have reported progress; clearing here leaves only the captions of
  // the cut to compare.
  progress.calls.clear();
  uint32_t start = 0, end = 0;
  ASSERT_EQ(engine->manager.Delete_Phrase(shift, start, end), kRcOk);
  EXPECT_EQ(start, 14 * B);
  EXPECT_EQ(end, 40 * B);
  // The shift is how far audio behind the cut moves: 14 - 40 = -26 blocks, negative because the
  // book gets shorter.
  EXPECT_DOUBLE_EQ(shift, -26.0 * B);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 14 * S)));
  EXPECT_EQ(Phrases(), (std::vector<uint32_t>{0, 0}));
  std::vector<uint32_t> marks;
  engine->phrase.Get_Mark_List(marks);
  EXPECT_TRUE(marks.empty());
  // The progress window showed both stages.
  std::vector<std::string> captions;
  // The prefix "caption " is 8 characters long, so substr(8) leaves the bare text; other kinds of
  // progress call are passed over.
  for (auto& call : progress.calls)
    if (call.rfind("caption ", 0) == 0) captions.push_back(call.substr(8));
  EXPECT_EQ(captions,
            (std::vector<std::string>{"ファイル更新中...", "Undoチェックポイント作成中..."}));
  EXPECT_FALSE(progress.open);
}

// Two copies stand beside the book: .wkbk equals the book as it is now, .bak the book as it was
// before the last change. Opening makes only the first, so there is nothing to undo until
// something has changed.
TEST_F(ManageTest, TheCheckpointKeepsTheFileBeforeAndAfterTheChange) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  Open(samples);
  EXPECT_TRUE(Same(ReadFile(book + ".wkbk"), original)) << "made when opened for recording";
  EXPECT_FALSE(std::filesystem::exists(book + ".bak"));
  ASSERT_EQ(engine->manager.Delete_Range(2 * B, 4 * B, shift), kRcOk);
  EXPECT_DOUBLE_EQ(shift, -2.0 * B);
  EXPECT_TRUE(Same(ReadFile(book + ".bak"), original));
  // The working copy has moved on to the shortened book, while .bak still holds the 40 blocks from
  // before.
  EXPECT_TRUE(Same(ReadFile(book + ".wkbk"), ReadFile(book)));
  EXPECT_TRUE(std::filesystem::exists(dir.file("book/001.mrk.bak")));
  // Blocks 2 and 3 are gone: the end position of a range is exclusive, so block 4 is the first one
  // kept behind the cut.
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples, 0, 2 * S) + Bytes(samples, 4 * S)));
}

// Two cuts of 5 blocks take the book from 40 to 35 to 30 blocks. Undo goes back one step, to 35,
// not to the original 40.
TEST_F(ManageTest, UndoReturnsToTheFileBeforeTheLastChangeOnly) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  Open(samples);
  auto& m = engine->manager;
  ASSERT_EQ(m.Delete_Range(0, 5 * B, shift), kRcOk);
  const std::string afterFirst = ReadFile(book);
  ASSERT_EQ(m.Delete_Range(0, 5 * B, shift), kRcOk);
  services.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
  ASSERT_EQ(m.File_Restore(&queue, nullptr, 1), kRcOk);
  // Undo closes the book when it succeeds, so a caller must open it again before playing or
  // recording.
  EXPECT_TRUE(m.BookFile().empty()) << "left closed for the desk to open";
  EXPECT_TRUE(Same(ReadFile(book), afterFirst));
  EXPECT_FALSE(std::filesystem::exists(book + ".bak")) << "a second undo has nothing to restore";
  const platform::Prompt& q = services.prompter.prompts().back();
  EXPECT_EQ(q.icon, platform::Icon::Question);
  EXPECT_EQ(q.buttons, platform::Buttons::YesNo);
  // No is the default answer, so confirming the box without choosing keeps the latest change.
  EXPECT_EQ(q.defaultAnswer, platform::Answer::No);
  // The length below comes from the player, which has a book to measure only after this open.
  ASSERT_EQ(m.File_Open(book, 1, -1, &queue), kRcOk);
  EXPECT_EQ(engine->player.Get_DataLength(), 35 * B);
}

// Saying No returns kRcFailed just as an error does, but the book stays open and untouched, unlike
// after a successful undo.
TEST_F(ManageTest, DecliningTheUndoLeavesTheFileOpenAsItWas) {
  Open(BookBlocks(kThree));
  auto& m = engine->manager;
  ASSERT_EQ(m.Delete_Range(0, 5 * B, shift), kRcOk);
  const std::string now = ReadFile(book);
  // The last argument of File_Restore selects the wording of the question: 2 speaks of the phrase
  // cut, 1 of the recording.
  services.prompter.expect("フレーズカット前の状態に戻します。", platform::Answer::No);
  EXPECT_EQ(m.File_Restore(&queue, nullptr, 2), base::kRcFailed);
  EXPECT_TRUE(Same(ReadFile(book), now));
  EXPECT_EQ(m.BookFile(), book);
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
  // The count of 35 is the 40 blocks less the 5 that were cut, so playback still runs on the
  // shortened book.
  EXPECT_EQ(RunToEnd(), 35);
}

// Positions are given in bytes but the samples are 16 bits wide, so the odd 100 bytes at the end
// are 50 samples. The range stops in the middle of a block to show that the edit is exact to the
// sample.
TEST_F(ManageTest, ARangeThroughTheFilterIsProcessedInPlace) {
  const std::vector<int16_t> samples = BookBlocks(kThree);
  Open(samples);
  ASSERT_EQ(engine->manager.Filter_Range(2 * B, 4 * B + 100, shift, 0.5f, 2), kRcOk);
  std::vector<int16_t> expect = samples;
  // The conversion cuts towards zero, so 5 becomes 2 and -5 becomes -2; a rounding filter would
  // not match byte for byte.
  for (size_t i = 2 * S; i < 4 * S + 50; ++i) expect[i] = int16_t(expect[i] * 0.5);
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(expect)));
  EXPECT_EQ(Phrases().size(), 4u) << "a range edit keeps the phrases";
}

// The sizes make the failure hit the right file: the book has 240 blocks, over a million bytes,
// and cannot be rebuilt under the limit, while the take of 10 blocks is about 44 kB and fits.
TEST_F(ManageTest, AFailedRebuildLeavesTheBookWholeAndKeepsTheTake) {
  const std::vector<int16_t> samples = BookBlocks(kThree + std::string(200, '+'));  // 24 s
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  InOut(2, 3);
  ASSERT_EQ(m.Play_Preparation(0, base::kModeReplaceInOut), kRcOk);
  ASSERT_GE(StepsUntilState(base::kStateCapture), 0);
  // The filter holds one buffer back, so 11 notifications store 10 blocks of the take.
  Steps(11);
  // The disk fills: no file may grow past 100 kB (the take is already written).
  std::signal(SIGXFSZ, SIG_IGN);
  // The signal is ignored because its default action would kill the test process; with it ignored,
  // a write past the limit returns an error that the engine has to handle.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &small);
  services.prompter.expect("Ｗａｖｅファイル書込みＮＧ", platform::Answer::Ok);
  services.prompter.expect("録音データを次のファイルに保存しました", platform::Answer::Ok);
  // The result is kept and checked only after the limit is back, so that a failed check cannot
  // leave the whole process with the small limit.
  const base::ResultCode r = Stop();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_NE(r, kRcOk);
  EXPECT_TRUE(Same(ReadFile(book), original)) << "the book file is byte for byte as it was";
  // The half-written work file is removed; the book itself was not touched while the new one was
  // being built.
  EXPECT_FALSE(std::filesystem::exists(dir.file("book/001.MorivaWork")));
  // The take could not be merged, so it survives as a recording of its own, and this path is how
  // the caller finds it.
  const std::string kept = m.KeptTakePath();
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(Same(ReadFile(kept), testing_support::RecordingWav(
                                       std::vector<int16_t>(mic.begin(), mic.begin() + 10 * S))));
  EXPECT_NE(services.logText().find("Error ：Waveファイル書込みエラー"), std::string::npos);
  EXPECT_EQ(services.prompter.pending(), 0u);
  // The desk carries on with the book as it was.
  EXPECT_EQ(engine->player.Get_DataLength(), uint32_t(samples.size() * 2));
  // Starting a playback shows that the failed update also left the engine in a state where it can
  // run again.
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
}

// Recording in place lengthens the file while it runs, so its header would fall behind the data.
// The test reads the book from disk before STOP, as a program started after a crash would find it.
TEST_F(ManageTest, AnInPlaceRecordingKeepsItsLengthsOnDiskEverySecond) {
  const std::vector<int16_t> samples = BookBlocks(std::string(10, '+'));  // 1 s
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(samples, mic);
  auto& m = engine->manager;
  // Block 10 is the end of the data, so overwriting from there appends and everything recorded
  // makes the file grow.
  ASSERT_EQ(m.Rec_Preparation(10 * B, base::kModeOverwrite), kRcOk);
  Steps(26);  // 2.5 s recorded past the old end, not stopped
  // A crash now: the file on disk reads with all but the last second at most.
  platform::RiffFile f;
  // A second, read-only handle is opened while the engine is still recording, so only what has
  // reached the file counts.
  ASSERT_EQ(f.open(book, platform::OpenMode::Read), 0);
  base::WaveLayout layout;
  ASSERT_EQ(base::ReadWaveLayout(f, layout), kRcOk);
  // The lengths are read as the header states them, without the reader having to work them out
  // from a damaged file.
  EXPECT_FALSE(layout.recovered);
  // The book has 10 old blocks and 25 recorded ones, 35 in all; the header may lag by up to a
  // second, so at least 25 blocks must be readable.
  EXPECT_GE(layout.dataLength, 10 * B + 25 * B - Sec);
  std::string data(layout.dataLength, '\0');
  ASSERT_EQ(f.read(data.data(), int32_t(data.size())), int32_t(data.size()));
  // The length on disk is not fixed, so the expected microphone part is derived from it: with 30
  // blocks on disk, (30 - 10) * B / 2 gives 20 blocks of samples.
  EXPECT_TRUE(Same(data, Bytes(samples) + Bytes(mic, 0, (layout.dataLength - 10 * B) / 2)));
  ASSERT_EQ(Stop(), kRcOk);
  // STOP brings the header up to date, so now all 25 recorded blocks count.
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples) + Bytes(mic, 0, 25 * S)));
}

// Data that grows in place would run into a chunk behind it, and this file has one. Opening for
// recording therefore first rewrites the file in the recording layout and keeps the original as
// the backup.
TEST_F(ManageTest, AFileOfAnotherLayoutIsRebuiltBeforeItIsRecordedInto) {
  // An 18-byte format block and a LIST chunk behind the data.
  const std::vector<int16_t> samples = BookBlocks("+++++.....+++++");
  testing_support::Bytes body;
  // The 16-byte format block plus a zero 16-bit field gives the 18 bytes.
  body.chunk("fmt ", testing_support::Bytes(testing_support::FormatBlock(1, 1, 22050, 16)).u16(0));
  body.chunk("data", testing_support::Bytes().samples(samples));
  body.chunk("LIST", testing_support::Bytes().tag("INFO").raw("ISFT").u32(6).raw("tool\0\0"));
  const std::string odd = testing_support::RiffWave(body);
  WriteFile(book, odd);
  // The book is already on disk in its odd layout, so the engine is started on its own and the
  // phrase setup and the open are done by hand.
  Start(MicBlocks(50));
  engine->phrase.Reset_Phrase_info();
  engine->phrase.Set_SilentZone(3);
  ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
  EXPECT_TRUE(Same(ReadFile(book), testing_support::RecordingWav(samples)))
      << "now in the recording layout";
  EXPECT_TRUE(Same(ReadFile(book + ".bak"), odd)) << "the original is the undo backup";
  // The 15 blocks end here, so the new sound goes exactly where the LIST chunk used to follow.
  ASSERT_EQ(engine->manager.Rec_Preparation(15 * B, base::kModeOverwrite), kRcOk);
  Steps(3);
  ASSERT_EQ(Stop(), kRcOk);
  // Three notifications store two blocks. The comparison relies on MicBlocks giving the same
  // samples on every call.
  EXPECT_TRUE(Same(DataOnDisk(), Bytes(samples) + Bytes(MicBlocks(50), 0, 2 * S)));
}

// The rebuild writes a new .bak for the audio. Mark and proof backups left from an earlier change
// do not belong to it, and an undo that took them together would give the book foreign marks.
TEST_F(ManageTest, TheRebuildOnOpenNeverPairsItsBackupWithAnEarlierMarkBackup) {
  // A book of another layout without a mark file, beside backups of an earlier change.
  const std::vector<int16_t> samples = BookBlocks("+++++.....+++++");
  testing_support::Bytes body;
  body.chunk("fmt ", testing_support::Bytes(testing_support::FormatBlock(1, 1, 22050, 16)).u16(0));
  body.chunk("data", testing_support::Bytes().samples(samples));
  WriteFile(book, testing_support::RiffWave(body));
  const std::string markBackup = dir.file("book/001.mrk.bak");
  // The position 8820 would turn up in the mark list after the undo if this old backup were still
  // used.
  WriteFile(markBackup, "8820\r\n");
  WriteFile(dir.file("book/001.prof.bak"), "MorivaProof\t1\n");
  Start(MicBlocks(50));
  engine->phrase.Reset_Phrase_info();
  engine->phrase.Set_SilentZone(3);
  ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
  EXPECT_FALSE(std::filesystem::exists(markBackup)) << "the original had no mark file";
  EXPECT_FALSE(std::filesystem::exists(dir.file("book/001.prof.bak")));
  services.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
  ASSERT_EQ(engine->manager.File_Restore(&queue, nullptr, 1), kRcOk);
  ASSERT_EQ(engine->manager.File_Open(book, 1, -1, &queue), kRcOk);
  std::vector<uint32_t> marks;
  engine->phrase.Get_Mark_List(marks);
  EXPECT_TRUE(marks.empty()) << "the undo restored the marks of an earlier change";
}

// Three notifications write blocks 0 and 1. After the loss, block 2 must leave the filter before
// the silence goes in, or the gap would land ahead of it; then blocks 5 and 6 are written and
// block 7 is still held at the stop.
TEST_F(ManageTest, LostCaptureInputBecomesSilenceSoPositionsStayRight) {
  const std::vector<int16_t> mic = MicBlocks(100);
  Open(BookBlocks(std::string(5, '+')), mic);
  auto& m = engine->manager;
  ASSERT_EQ(m.Rec_Preparation(5 * B, base::kModeOverwrite), kRcOk);
  Steps(3);                         // mic blocks 0 and 1 written, block 2 in the filter
  sim->capture()->dropNext(2 * B);  // blocks 3 and 4 are lost
  Steps(3);
  // In blocks: 5 of the old book, 2 written, 1 released from the filter, 2 of silence and 2 after
  // the gap, 12 in all.
  EXPECT_EQ(m.State().m_CurPos, (5 + 2 + 1 + 2 + 2) * B);
  ASSERT_EQ(Stop(), kRcOk);
  const std::string expect = Bytes(BookBlocks(std::string(5, '+'))) + Bytes(mic, 0, 3 * S) +
                             std::string(2 * B, '\0') + Bytes(mic, 5 * S, 2 * S);
  EXPECT_TRUE(Same(DataOnDisk(), expect));
  EXPECT_NE(services.logText().find("録音データ欠落: 8820 バイトを無音で補完"), std::string::npos);
}

TEST_F(ManageTest, DeletingMovesTheBookAndItsNotesToTheTrash) {
  Open(BookBlocks(kThree));
  auto& m = engine->manager;
  // A change comes first so that a .bak exists; without it the check that the backup is gone would
  // prove nothing.
  ASSERT_EQ(m.Delete_Range(0, B, shift), kRcOk);
  ASSERT_EQ(m.File_Delete(&queue, nullptr), kRcOk);
  EXPECT_FALSE(std::filesystem::exists(book));
  EXPECT_FALSE(std::filesystem::exists(book + ".bak"));
  EXPECT_FALSE(std::filesystem::exists(book + ".wkbk"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("trash/files/001.wav")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("trash/files/001.mrk")));
}

// The refusal must come before the book is closed, since it has to stay open and playable
// afterwards.
TEST_F(ManageTest, AReadOnlyBookIsNotDeleted) {
  Open(BookBlocks(kThree));
  auto& m = engine->manager;
  services.shell.setReadOnly(book, true);
  EXPECT_NE(m.File_Delete(&queue, nullptr), kRcOk);
  services.shell.setReadOnly(book, false);
  EXPECT_TRUE(Same(ReadFile(book), original));
  EXPECT_EQ(m.BookFile(), book) << "still open";
  ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
}

// --- undo that cannot restore ------------------------------------------------------------

TEST_F(ManageTest, UndoWithoutABackupRefusesAndChangesNothing) {
  // A .wav suffix in any case is replaced by .mrk, but .wave is not taken for it and keeps its
  // place: b.wave gives b.wave.mrk.
  const struct {
    const char* name;
    const char* mark;
  } cases[] = {
      {"b.wav", "b.mrk"}, {"b.Wav", "b.mrk"}, {"b.wave", "b.wave.mrk"}, {"B.WAV", "B.mrk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is emptied for each name so that no backup or mark file of the previous case is
    // found.
    std::filesystem::remove_all(dir.file("book"));
    std::filesystem::create_directories(dir.file("book"));
    book = dir.file(std::string("book/") + c.name);
    const std::string markPath = dir.file(std::string("book/") + c.mark);
    WriteFile(markPath, "8820\r\n");
    Open(BookBlocks(kThree));
    auto& m = engine->manager;
    // The text is read after the open, so the later comparison covers only what the undo does to
    // the mark file.
    const std::string markText = ReadFile(markPath);
    services.prompter.expect("復元可能なファイルが存在しません。\nUNDOを中止します。",
                             platform::Answer::Ok);
    EXPECT_EQ(m.File_Restore(&queue, nullptr, 1), base::kRcFailed);
    EXPECT_EQ(services.prompter.prompts().back().icon, platform::Icon::Stop);
    // The one prepared answer is used by the refusal, so the user is not asked to confirm an undo
    // that cannot happen.
    EXPECT_EQ(services.prompter.pending(), 0u) << "refused before the question";
    EXPECT_TRUE(Same(ReadFile(book), original));
    EXPECT_EQ(ReadFile(markPath), markText) << "the mark file keeps its marks";
    std::vector<uint32_t> marks;
    engine->phrase.Get_Mark_List(marks);
    EXPECT_EQ(marks, (std::vector<uint32_t>{8820}));
    EXPECT_EQ(m.BookFile(), book) << "still open";
    ASSERT_EQ(m.Play_Preparation(0, base::kModePlay), kRcOk);
    ASSERT_EQ(Stop(), kRcOk);
  }
}

// The backup is checked before the user is asked and before the book is replaced. A link is
// refused even though it leads to a good recording, so the content alone does not decide.
TEST_F(ManageTest, UndoRefusesABackupThatIsNotARecording) {
  const std::string good = testing_support::RecordingWav(BookBlocks("+++++"));
  const struct {
    const char* what;
    std::string backup;
    bool link;
  } cases[] = {
      {"a text file", "twenty bytes of text", false},
      {"a stereo WAV",
       testing_support::RiffWave(testing_support::Bytes()
                                     .chunk("fmt ", testing_support::FormatBlock(1, 2, 22050, 16))
                                     .chunk("data", testing_support::Bytes().zeros(8820))),
       false},
      {"a link to a recording", good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(BookBlocks(kThree));
    auto& m = engine->manager;
    if (c.link) {
      WriteFile(dir.file("elsewhere.wav"), c.backup);
      // The refused backup of the previous case may still be here, and create_symlink fails when
      // its path exists.
      std::filesystem::remove(book + ".bak");
      std::filesystem::create_symlink(dir.file("elsewhere.wav"), book + ".bak");
    } else {
      WriteFile(book + ".bak", c.backup);
    }
    services.prompter.expect("録音形式のWAVファイルではないため", platform::Answer::Ok);
    EXPECT_EQ(m.File_Restore(&queue, nullptr, 1), base::kRcFailed);
    EXPECT_TRUE(Same(ReadFile(book), original)) << "the book is intact";
    EXPECT_EQ(m.BookFile(), book);
    EXPECT_NE(services.logText().find("バックアップファイル異常"), std::string::npos);
    EXPECT_EQ(services.prompter.pending(), 0u);
    // The engine is shut down before it is destroyed, so the next case starts with no open book.
    engine->manager.Term();
    engine.reset();
  }
}

// Undo restores the audio first and the marks after it. When the second step fails, the call
// reports failure, yet the book must be reopened to match the restored audio, not the cut version.
TEST_F(ManageTest, AFailedStepOfAnUndoIsAFailureAndTheBookIsOpenAsOnDisk) {
  Open(BookBlocks(kThree));
  auto& m = engine->manager;
  ASSERT_EQ(m.Delete_Range(0, 5 * B, shift), kRcOk);
  // The mark file's place is taken by a folder with something in it: the mark backup
  // cannot be renamed there.
  const std::string mark = dir.file("book/001.mrk");
  std::filesystem::remove(mark);
  // A file cannot be renamed over a folder, so the audio step succeeds and the mark step fails.
  std::filesystem::create_directories(mark + "/inside");
  services.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
  services.prompter.expect("ファイルを元に戻せませんでした。", platform::Answer::Ok);
  services.prompter.answerAll(platform::Answer::Ok);  // the mark file's own messages on the reopen
  EXPECT_EQ(m.File_Restore(&queue, nullptr, 1), base::kRcFailed);
  EXPECT_NE(services.logText().find("ファイル復元エラー"), std::string::npos);
  // The audio was restored before the failing step: the book is open as it is now.
  EXPECT_TRUE(Same(ReadFile(book), original));
  EXPECT_EQ(m.BookFile(), book);
  // The full 40 blocks are back, not the 35 that the cut had left.
  EXPECT_EQ(engine->player.Get_DataLength(), 40 * B);
  EXPECT_EQ(Phrases(), (std::vector<uint32_t>{0, 0, 14 * B, 29 * B}))
      << "the phrases of the audio on disk";
  std::filesystem::remove_all(mark);
}

// Backups add their suffix to the full name and keep its case, as in Ch1.Wav.bak, while the mark
// file replaces the suffix whatever its case, as in Ch1.mrk and Ch1.mrk.bak.
TEST_F(ManageTest, AMixedCaseSuffixGetsBackupsUndoAndSideFilesAsLowerCase) {
  for (const char* name : {"Ch1.Wav", "CH1.WAV", "ch1.wAv"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(dir.file("book"));
    std::filesystem::create_directories(dir.file("book"));
    book = dir.file(std::string("book/") + name);
    // Removing 4 characters takes off the dot and the three letters, which leaves the stem for the
    // side files.
    const std::string base = book.substr(0, book.size() - 4);
    const std::vector<int16_t> samples = BookBlocks(kThree);
    Open(samples);
    auto& m = engine->manager;
    ASSERT_EQ(m.Delete_Range(0, 5 * B, shift), kRcOk);
    EXPECT_TRUE(Same(ReadFile(book + ".bak"), original));
    EXPECT_TRUE(Same(ReadFile(book + ".wkbk"), ReadFile(book)));
    EXPECT_TRUE(std::filesystem::exists(base + ".mrk"));
    EXPECT_TRUE(std::filesystem::exists(base + ".mrk.bak"));
    EXPECT_FALSE(std::filesystem::exists(book + ".mrk"));
    services.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
    ASSERT_EQ(m.File_Restore(&queue, nullptr, 1), kRcOk);
    EXPECT_TRUE(Same(ReadFile(book), original));
    EXPECT_EQ(services.prompter.pending(), 0u);
  }
}

}  // namespace
