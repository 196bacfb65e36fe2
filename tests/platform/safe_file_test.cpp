// Safe creation beside the user's files and the book lock: links in the way are
// removed and never written through, temporary names are unique, a replacement is
// all or nothing, and a lock is held against every other opener until released.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/file_lock.h"
#include "platform/safe_file.h"
#include "support/test_support.h"

namespace {

using platform::BesideFile;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// The second argument is false here, and yet the link makes way. It protects an existing regular
// file, as the next test shows, and not a link.
TEST(SafeFile, AnExclusiveCreateNeverWritesThroughALink) {
  struct Case {
    const char* what;
    bool dangling;
  } cases[] = {{"a link to a file", false}, {"a dangling link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const std::string outside = dir.file("outside.txt");
    // In the dangling case the target is left out, so if it exists afterwards, the create went
    // through the link.
    if (!c.dangling) WriteFile(outside, "keep me");
    const std::string work = dir.file("book.MorivaWork");
    fs::create_symlink(outside, work);
    const int fd = platform::CreateExclusive(work, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(platform::KindOf(work), platform::EntryKind::Regular)
        << "the link itself was replaced";
    EXPECT_EQ(ReadFile(work), "new");
    if (c.dangling)
      EXPECT_FALSE(fs::exists(outside)) << "nothing was made at the link's target";
    else
      EXPECT_EQ(ReadFile(outside), "keep me");
  }
}

TEST(SafeFile, AnExistingRegularFileIsReplacedOnlyWhenAsked) {
  testing_support::TempDir dir;
  const std::string path = dir.file("a");
  WriteFile(path, "old");
  EXPECT_LT(platform::CreateExclusive(path, false), 0);
  // errno is read straight after the refused call, before another call can overwrite it.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(path), "old");
  // With true the old file gives way to an empty one; its content is gone even if nothing is
  // written afterwards.
  const int fd = platform::CreateExclusive(path, true);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(ReadFile(path), "");
  fs::create_directory(dir.file("folder"));
  EXPECT_LT(platform::CreateExclusive(dir.file("folder"), true), 0) << "a folder is never removed";
}

TEST(SafeFile, TemporaryNamesAreUniqueAndRecognisable) {
  testing_support::TempDir dir;
  // The target's own name already looks like that of a temporary file, so neither making nor
  // recognising a name may rely on such an ending.
  const std::string target = dir.file("x.wav.moriva-part");
  // A set drops duplicates, so 20 names at the end prove that no two were equal. The files stay in
  // the folder during the loop, and each new name has to avoid those before it.
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string temp;
    const int fd = platform::CreateBeside(target, temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_NE(temp, target) << "never the target itself, whatever its name";
    names.insert(temp);
    // The check takes the bare file name, not the path that CreateBeside hands back.
    EXPECT_TRUE(platform::IsBesideNameOf(fs::path(temp).filename().string(), "x.wav.moriva-part"));
  }
  EXPECT_EQ(names.size(), 20u);
  // The refused names differ in one point each: a tail of only three characters, the name of
  // another target, and no leading dot. Without the dot it could be a file of the user's.
  EXPECT_FALSE(platform::IsBesideNameOf(".x.wav.moriva-part.moriva-abc", "x.wav.moriva-part"));
  EXPECT_FALSE(platform::IsBesideNameOf(".y.wav.moriva-abcdef", "x.wav"));
  EXPECT_FALSE(platform::IsBesideNameOf("x.wav.moriva-abcdef", "x.wav"));
}

TEST(SafeFile, AReplacementReplacesALinkAndLeavesItsTargetAlone) {
  testing_support::TempDir dir;
  const std::string outside = dir.file("outside.txt");
  WriteFile(outside, "keep me");
  const std::string path = dir.file("book.mrk");
  fs::create_symlink(outside, path);
  ASSERT_TRUE(platform::ReplaceWithBytes(path, "text"));
  EXPECT_EQ(platform::KindOf(path), platform::EntryKind::Regular);
  EXPECT_EQ(ReadFile(path), "text");
  EXPECT_EQ(ReadFile(outside), "keep me");

  WriteFile(dir.file("from"), "copied");
  ASSERT_TRUE(platform::CopyReplace(dir.file("from"), path));
  EXPECT_EQ(ReadFile(path), "copied");
  fs::create_symlink(outside, dir.file("linked-from"));
  // The refusal comes before the target is touched, so path still holds the bytes of the earlier
  // copy.
  EXPECT_FALSE(platform::CopyReplace(dir.file("linked-from"), path))
      << "a link is never read as a source";
  EXPECT_EQ(ReadFile(path), "copied");
  // Nothing temporary is left.
  int files = 0;
  // Temporary names begin with a dot, so counting such entries finds whatever the replacements
  // left.
  for (auto& e : fs::directory_iterator(dir.path()))
    files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

TEST(SafeFile, AFailedReplacementLeavesTheTargetAsItWas) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  testing_support::TempDir dir;
  fs::create_directory(dir.file("ro"));
  const std::string path = dir.file("ro/book.mrk");
  WriteFile(path, "old");
  ::chmod(dir.file("ro").c_str(), 0555);
  // Replacing a file needs write access to its folder, since a new entry takes the place of the
  // old one. The book itself would still be writable, so falling back to writing into it would
  // change "old" and fail the test.
  EXPECT_FALSE(platform::ReplaceWithBytes(path, "new"));
  EXPECT_FALSE(platform::CopyReplace(path, dir.file("ro/copy")));
  ::chmod(dir.file("ro").c_str(), 0755);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_FALSE(fs::exists(dir.file("ro/copy")));
}

// The names in dir other than those given: what a write left behind.
std::set<std::string> Others(const testing_support::TempDir& dir, std::set<std::string> known) {
  // Names with a leading dot are listed too, as the iterator leaves out only the entries for the
  // folder itself and its parent. Temporary files therefore show up here.
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path()))
    if (!known.count(e.path().filename().string())) left.insert(e.path().filename().string());
  return left;
}

TEST(BesideFile, TheTargetChangesOnlyAtACommit) {
  // KeepOther differs from Replace only where a file is already there: the commit then fails,
  // "old" stays and the new bytes are dropped. Where nothing is there, both put the new file in
  // place.
  struct Case {
    const char* what;
    bool targetThere;
    BesideFile::Place place;
    bool commit;
    bool written;  // the target holds "new" afterwards
  } cases[] = {
      {"abandoned", true, BesideFile::Place::Replace, false, false},
      {"committed over a file", true, BesideFile::Place::Replace, true, true},
      {"committed where nothing was", false, BesideFile::Place::Replace, true, true},
      {"kept other: a file there stays", true, BesideFile::Place::KeepOther, true, false},
      {"kept other: nothing there", false, BesideFile::Place::KeepOther, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const std::string target = dir.file("book.wav");
    if (c.targetThere) WriteFile(target, "old");
    // Kept outside the block so that the result outlives the BesideFile. The block ends before the
    // checks because an abandoned file is removed only when its object goes.
    bool committed = false;
    {
      BesideFile file(target);
      ASSERT_TRUE(file.isOpen());
      EXPECT_NE(file.path(), target);
      ASSERT_TRUE(file.write("new"));
      // The bytes can be read by name before the commit, so write does not hold them back in a
      // buffer.
      EXPECT_EQ(ReadFile(file.path()), "new");
      if (c.commit) committed = file.commit(true, c.place);
    }
    // A commit returns true only if the new file took its place. For the kept file it returns
    // false, and a caller must not treat its data as stored.
    EXPECT_EQ(committed, c.commit && c.written);
    if (c.written)
      EXPECT_EQ(ReadFile(target), "new");
    else if (c.targetThere)
      EXPECT_EQ(ReadFile(target), "old");
    else
      EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Others(dir, {"book.wav"}), std::set<std::string>{}) << "no new file is left beside";
  }
}

TEST(BesideFile, AFileWrittenByNameAndTheTargetsPermissionsAreKept) {
  testing_support::TempDir dir;
  const std::string target = dir.file("out.wav");
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  BesideFile file(target);
  // Called before the commit, while the old target is still there to take the mode 0640 from.
  ASSERT_TRUE(file.keepTargetMode());
  WriteFile(file.path(), "by name");  // as a writer of its own would
  // The move hands over the file beside the target along with the duty to clean it up. The object
  // moved from counts as closed, and only the new owner may commit.
  BesideFile moved = std::move(file);
  EXPECT_FALSE(file.isOpen());
  ASSERT_TRUE(moved.commit());
  EXPECT_EQ(ReadFile(target), "by name");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The wider mask also covers the set-id and sticky bits, so none of them may appear by accident.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  BesideFile copy(dir.file("copy.wav"));
  // The failure is remembered by the object. A caller can run several steps and check only the
  // commit without putting a half-made file in place.
  EXPECT_FALSE(copy.copyFrom(dir.file("missing")));
  EXPECT_FALSE(copy.commit()) << "a failed step fails the commit";
  EXPECT_FALSE(fs::exists(dir.file("copy.wav")));
  // copy still exists at this point, so the file beside its target was removed by the failed calls
  // and not left to the destructor.
  EXPECT_EQ(Others(dir, {"out.wav"}), std::set<std::string>{});
}

TEST(SafeFile, MovingAsideNeverReplacesAFile) {
  testing_support::TempDir dir;
  const std::string path = dir.file("s.conf");
  const std::string aside = path + ".damaged-X";
  WriteFile(aside, "earlier");
  // With the plain name and "-2" both taken, the next free number is 3. The caller has to use the
  // returned name, since it may differ from the one it asked for.
  WriteFile(aside + "-2", "earlier too");
  WriteFile(path, "bad");
  EXPECT_EQ(platform::MoveAside(path, aside), aside + "-3");
  EXPECT_EQ(ReadFile(aside), "earlier");
  EXPECT_EQ(ReadFile(aside + "-3"), "bad");
  EXPECT_FALSE(fs::exists(path));
  // An empty result means that nothing was moved; the files set aside earlier keep their places.
  EXPECT_EQ(platform::MoveAside(path, aside), "") << "nothing to move";
}

TEST(SafeFile, ReadingOpensOnlyRegularFilesAndNeverBlocks) {
  testing_support::TempDir dir;
  // An ordinary open for reading waits on a FIFO until someone opens it for writing, and here
  // nobody does, so a blocking open would hang the test.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_LT(platform::OpenForReading(dir.file("fifo"), false), 0)
      << "refused at once, not waited on";
  EXPECT_LT(platform::OpenForReading(dir.path(), false), 0);
  EXPECT_LT(platform::OpenForReading(dir.file("missing"), false), 0);
  EXPECT_FALSE(fs::exists(dir.file("missing")));

  // With true a missing file is created empty, and the first read meets its end at once and
  // returns 0. With false, as above, a missing file is an error and is not created.
  const int created = platform::OpenForReading(dir.file("new.mrk"), true);
  ASSERT_GE(created, 0);
  char byte;
  EXPECT_EQ(platform::ReadSome(created, &byte, 1), 0);
  platform::CloseFile(created);
  EXPECT_EQ(ReadFile(dir.file("new.mrk")), "");

  WriteFile(dir.file("old.mrk"), "kept");
  const int existing = platform::OpenForReading(dir.file("old.mrk"), true);
  ASSERT_GE(existing, 0);
  char text[8];
  // The buffer takes 8 bytes and the file has 4, so the count returned says how much of the buffer
  // is valid. No terminating zero is added by the read.
  EXPECT_EQ(platform::ReadSome(existing, text, sizeof text), 4);
  platform::CloseFile(existing);
  EXPECT_EQ(ReadFile(dir.file("old.mrk")), "kept") << "never truncated";
}

TEST(SafeFile, AppendsLandWholeAtTheEnd) {
  testing_support::TempDir dir;
  const std::string log = dir.file("Error.log");
  // The first append also creates the log; the second starts where the first ended. Missing
  // folders are not created, as the refusal below shows.
  EXPECT_TRUE(platform::AppendToFile(log, "one\r\n"));
  EXPECT_TRUE(platform::AppendToFile(log, "two\r\n"));
  EXPECT_EQ(ReadFile(log), "one\r\ntwo\r\n");
  EXPECT_FALSE(platform::AppendToFile(dir.file("no/folder/Error.log"), "x"));
  EXPECT_FALSE(platform::AppendToFile(dir.path(), "x")) << "a folder is no log";
}

TEST(SafeFile, RemovingNeverTouchesALinksTarget) {
  testing_support::TempDir dir;
  WriteFile(dir.file("target"), "keep me");
  fs::create_symlink(dir.file("target"), dir.file("link"));
  EXPECT_TRUE(platform::RemoveFileOrLink(dir.file("link")));
  EXPECT_FALSE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(ReadFile(dir.file("target")), "keep me");
  // A missing file counts as success, because the state asked for already holds. A folder is
  // refused, even an empty one.
  EXPECT_TRUE(platform::RemoveFileOrLink(dir.file("missing")));
  fs::create_directory(dir.file("folder"));
  EXPECT_FALSE(platform::RemoveFileOrLink(dir.file("folder")));
  fs::create_symlink(dir.file("target"), dir.file("book.wav"));
  // Both sides are resolved because the temporary folder may itself be reached through a link;
  // comparing with the plain path could then fail.
  EXPECT_EQ(platform::RealPath(dir.file("book.wav")), platform::RealPath(dir.file("target")));
}

TEST(FileLock, ASecondOpenerIsRefusedUntilTheFirstLetsGo) {
  testing_support::TempDir dir;
  const std::string path = dir.file("book.MorivaLock");
  platform::FileLock first, second;
  ASSERT_EQ(first.lock(path), platform::FileLock::Result::Locked);
  // The lock must belong to the FileLock object. A classic record lock of fcntl belongs to the
  // process and would let this second one in.
  EXPECT_EQ(second.lock(path), platform::FileLock::Result::Busy) << "another desk in this process";
  // Another process.
  const pid_t child = ::fork();
  if (child == 0) {
    // The child inherits a copy of first along with its open descriptors. It leaves by _exit,
    // which runs no destructors, so that copy cannot release the parent's lock or remove its file.
    // Exit code 0 stands for the expected Busy.
    platform::FileLock other;
    ::_exit(other.lock(path) == platform::FileLock::Result::Busy ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally, hence WIFEXITED comes first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  first.unlock();
  EXPECT_FALSE(fs::exists(path)) << "the lock file goes with the lock";
  EXPECT_EQ(second.lock(path), platform::FileLock::Result::Locked);
  // Moved, the lock stays held.
  platform::FileLock moved = std::move(second);
  EXPECT_TRUE(moved.held());
  // The refusal now comes from moved: the move neither dropped the lock on the way nor left it
  // with second.
  EXPECT_EQ(first.lock(path), platform::FileLock::Result::Busy);
}

TEST(FileLock, AKilledHolderLeavesNoLockAndALinkIsNeverFollowed) {
  testing_support::TempDir dir;
  const std::string path = dir.file("book.MorivaLock");
  const pid_t child = ::fork();
  if (child == 0) {
    platform::FileLock held;
    // The kernel drops the lock when the process ends and its descriptors are closed, but the file
    // stays. A lock file on disk is therefore no proof of a holder; only trying to lock it tells.
    held.lock(path);
    ::_exit(0);  // no unlock: as if killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(fs::exists(path)) << "the file of a killed holder stays";
  platform::FileLock lock;
  EXPECT_EQ(lock.lock(path), platform::FileLock::Result::Locked);
  // Unlocking also removes the file, which clears the path for the link created below; creating a
  // link over an existing name would fail.
  lock.unlock();

  WriteFile(dir.file("outside"), "keep me");
  fs::create_symlink(dir.file("outside"), path);
  // A link at the lock's path is replaced by a regular file. Locking its target instead would tie
  // the lock to a file outside the book's folder.
  ASSERT_EQ(lock.lock(path), platform::FileLock::Result::Locked);
  EXPECT_EQ(platform::KindOf(path), platform::EntryKind::Regular);
  EXPECT_EQ(ReadFile(dir.file("outside")), "keep me");
}

TEST(FileLock, AFolderWithoutWriteAccessGivesNoLock) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  testing_support::TempDir dir;
  fs::create_directory(dir.file("ro"));
  ::chmod(dir.file("ro").c_str(), 0555);
  platform::FileLock lock;
  // Unavailable is kept apart from Busy: nobody holds the lock, but its file cannot be created
  // here. The caller can thus tell a book in use from a read-only folder.
  EXPECT_EQ(lock.lock(dir.file("ro/book.MorivaLock")), platform::FileLock::Result::Unavailable);
  EXPECT_FALSE(lock.held());
  ::chmod(dir.file("ro").c_str(), 0755);
}

}  // namespace

namespace {

TEST(SafeFile, ASecondNameReplacesTheTargetAndNeverWritesThroughALink) {
  const struct {
    const char* what;
    bool linkAtTarget;
    bool alreadyLinked;
  } cases[] = {{"nothing at the target", false, false},
               {"a link at the target", true, false},
               {"the target is that file already", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const std::string from = dir.file("book.wav.bak"), to = dir.file("book.MorivaWork");
    const std::string outside = dir.file("outside.txt");
    WriteFile(from, "the backup");
    WriteFile(outside, "not ours");
    if (c.linkAtTarget) fs::create_symlink(outside, to);
    // Both names now belong to one file, so replacing must not begin by emptying the target: that
    // would destroy the backup as well.
    if (c.alreadyLinked) fs::create_hard_link(from, to);
    ASSERT_TRUE(platform::LinkReplace(from, to));
    EXPECT_EQ(platform::KindOf(to), platform::EntryKind::Regular);
    EXPECT_EQ(ReadFile(to), "the backup");
    EXPECT_EQ(ReadFile(from), "the backup") << "the source keeps its name";
    EXPECT_EQ(ReadFile(outside), "not ours");
    // The case of two names for one file matters here. By the rules of POSIX, rename does nothing
    // and reports success when both names are the same file, so a temporary name would survive it
    // and needs removing separately.
    EXPECT_EQ(platform::RemoveLeftoversBeside(to), 0) << "no name left beside the target";
  }
  testing_support::TempDir dir;
  fs::create_symlink(dir.file("elsewhere"), dir.file("link"));
  WriteFile(dir.file("elsewhere"), "x");
  // The link is refused although it leads to a regular file that could be read. Neither refused
  // call may leave anything at the target, which the last check confirms.
  EXPECT_FALSE(platform::LinkReplace(dir.file("link"), dir.file("to"))) << "a link as the source";
  EXPECT_FALSE(platform::LinkReplace(dir.file("missing"), dir.file("to")));
  EXPECT_FALSE(fs::exists(dir.file("to")));
}

}  // namespace
