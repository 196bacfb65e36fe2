/*
 * Runs the file operations of two shells against real folders on disk and checks what is left
 * there. The FileShell tests build their shell through ShellIn, which points it into a TempDir,
 * while the QtShell test steers its shell through the XDG_DATA_HOME environment variable. Results
 * are mostly read back with lstat, ReadFile or std::filesystem rather than through the shell, so a
 * wrong answer from the shell cannot hide a wrong state on disk.
 */
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/file_shell.h"
#include "platform/qt/qt_shell.h"
#include "support/test_support.h"

using namespace platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The paths handed over lie inside the caller's TempDir, so dir has to outlive every use of the
// shell.
FileShell ShellIn(const TempDir& dir) {
  return FileShell({dir.file("docs"), dir.file("data"), dir.file("cache/ORV/Moriva/tmp"), "",
                    dir.file("trash")});
}

TEST(FileShell, TheTemporaryFolderIsPrivate) {
  TempDir dir;
  FileShell shell = ShellIn(dir);
  std::string tmp = shell.tempFolder();
  ASSERT_EQ(tmp, dir.file("cache/ORV/Moriva/tmp"));
  struct stat st {};
  // lstat reports on the name itself; stat would describe the target if the name were a link.
  ASSERT_EQ(::lstat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(tmp.c_str(), 0777);
  // chmod ignores the umask, so the folder really is at 0777 here and the call has to repair the
  // mode, not just find the folder present.
  EXPECT_EQ(shell.tempFolder(), tmp);
  ASSERT_EQ(::lstat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder opened to others is closed again";

  // A link planted where the folder should be is refused, not followed.
  TempDir other;
  // symlink fails when the name already exists, so the real folder has to go first.
  std::filesystem::remove_all(tmp);
  ASSERT_EQ(::symlink(other.path().c_str(), tmp.c_str()), 0);
  // The link leads to a real folder, so a check that follows links would accept it. Refusal is
  // reported as an empty path.
  EXPECT_EQ(shell.tempFolder(), "");
}

TEST(FileShell, ReadOnlyIsTheOwnersWriteBit) {
  TempDir dir;
  FileShell shell = ShellIn(dir);
  const std::string f = dir.file("book.wav");
  WriteFile(f, "x");
  EXPECT_FALSE(shell.isReadOnly(f));
  ASSERT_TRUE(shell.setReadOnly(f, true));
  EXPECT_TRUE(shell.isReadOnly(f));
  struct stat st {};
  ::stat(f.c_str(), &st);
  // 0222 covers the write bits of owner, group and others, so all three have to be cleared.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_TRUE(shell.setReadOnly(f, false));
  EXPECT_FALSE(shell.isReadOnly(f));
  EXPECT_FALSE(shell.setReadOnly(dir.file("missing"), true));
}

TEST(FileShell, CopyRenameDelete) {
  TempDir dir;
  FileShell shell = ShellIn(dir);
  WriteFile(dir.file("a"), "first");
  WriteFile(dir.file("b"), "second");
  // With true as the last argument an existing target makes the copy fail; with false it is
  // overwritten.
  EXPECT_FALSE(shell.copyFile(dir.file("a"), dir.file("b"), true));
  EXPECT_EQ(ReadFile(dir.file("b")), "second") << "an existing target is left alone";
  EXPECT_TRUE(shell.copyFile(dir.file("a"), dir.file("b"), false));
  EXPECT_EQ(ReadFile(dir.file("b")), "first");
  EXPECT_TRUE(shell.copyFile(dir.file("a"), dir.file("c"), true));
  EXPECT_FALSE(shell.copyFile(dir.file("missing"), dir.file("d"), false));
  EXPECT_FALSE(shell.exists(dir.file("d")));
  EXPECT_FALSE(shell.copyFile(dir.path(), dir.file("d"), false)) << "folders are not copied";

  // Renaming replaces b, which still exists at this point.
  EXPECT_TRUE(shell.renameFile(dir.file("c"), dir.file("b")));
  EXPECT_FALSE(shell.exists(dir.file("c")));
  EXPECT_TRUE(shell.deleteFile(dir.file("b")));
  EXPECT_FALSE(shell.deleteFile(dir.file("b")));
  // Only a and nothing half-copied remain.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.is_regular_file()) names.push_back(e.path().filename());
  // A single expected name also means the unspecified order of directory_iterator cannot matter.
  EXPECT_EQ(names, std::vector<std::string>{"a"});
}

TEST(FileShell, FoldersAndTheProgramFolder) {
  TempDir dir;
  FileShell shell = ShellIn(dir);
  EXPECT_TRUE(shell.createFolder(dir.file("docs")));
  EXPECT_TRUE(shell.createFolder(dir.file("docs")));
  // The parent x does not exist, and createFolder makes one level only.
  EXPECT_FALSE(shell.createFolder(dir.file("x/y")));
  WriteFile(dir.file("file"), "");
  EXPECT_FALSE(shell.createFolder(dir.file("file")));
  EXPECT_TRUE(shell.isFolder(shell.programFolder()));
  // Ties the test to the name of its own executable: renaming the build target means changing this
  // string too.
  EXPECT_TRUE(std::filesystem::exists(shell.programFolder() + "/moriva_platform_tests"));
}

TEST(FileShell, TrashKeepsBothFilesOfTheSameName) {
  TempDir dir;
  FileShell shell = ShellIn(dir);
  for (const char* content : {"one", "two"}) {
    // The first round moved a.wav away, so the second writes a new file under the same name.
    WriteFile(dir.file("a.wav"), content);
    ASSERT_TRUE(shell.moveToTrash(dir.file("a.wav")));
  }
  EXPECT_EQ(ReadFile(dir.file("trash/files/a.wav")), "one");
  EXPECT_EQ(ReadFile(dir.file("trash/files/a.wav.2")), "two");
  EXPECT_TRUE(std::filesystem::exists(dir.file("trash/info/a.wav.2.trashinfo")));
  EXPECT_FALSE(shell.moveToTrash(dir.file("a.wav"))) << "nothing left to trash";
  // A failed move must not leave a .trashinfo behind that describes no file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("trash/info/a.wav.3.trashinfo")));
}

// The desktop trash: a file and its .trashinfo under $XDG_DATA_HOME/Trash.
TEST(QtShell, MovesToTheFreedesktopTrash) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  std::filesystem::create_directories(dir.file("data"));
  // Built after the variable is set, so it makes no difference whether the folder is looked up on
  // construction or on each call.
  QtShell shell;
  EXPECT_EQ(shell.localAppDataFolder(), dir.file("data"));
  // The space shows the difference between the two places: the trashed file keeps it, the Path
  // line holds %20.
  const std::string f = dir.file("take 1.wav");
  WriteFile(f, "audio");
  ASSERT_TRUE(shell.moveToTrash(f));
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_EQ(ReadFile(dir.file("data/Trash/files/take 1.wav")), "audio");
  std::string info = ReadFile(dir.file("data/Trash/info/take 1.wav.trashinfo"));
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
  // The newlines on both sides pin the whole line, so a longer path that merely contains this one
  // does not match.
  EXPECT_NE(info.find("\nPath=" + dir.path() + "/take%201.wav\n"), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);
}

}  // namespace
