#pragma once
// Safe file creation beside a user's files: new files are created exclusively and
// never through a symbolic link (O_CREAT|O_EXCL|O_NOFOLLOW), temporary files get a
// unique name beside their target (mkstemp style), and a file is replaced by writing
// beside it, flushing it to disk and renaming it over the target in one step.
//
// Free functions over POSIX calls; they keep no state and may be called from any
// thread (the engine calls them on its own). Paths are UTF-8 with '/' separators.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What is at a path, without following a final symbolic link.
enum class EntryKind { None, Regular, Link, Folder, Other };
EntryKind KindOf(const std::string& path);

// Creates path as a new, empty regular file, read and write, and gives its
// descriptor (-1 on failure, errno set). A symbolic link in its place is removed
// first, never written through; an existing regular file is removed first only
// when replaceRegular is true (else the create fails with EEXIST). Anything else in
// the way (a folder, a device) makes it fail.
int CreateExclusive(const std::string& path, bool replaceRegular);

// Creates a new, empty file with a unique name beside target:
// "<folder of target>/.<name of target>.moriva-XXXXXX". Gives its descriptor and
// puts the name in tempPath; -1 on failure.
int CreateBeside(const std::string& target, std::string& tempPath);
// Whether name (a file name without folder) is one that CreateBeside made for a
// target of the name targetName.
bool IsBesideNameOf(std::string_view name, std::string_view targetName);

// Creates a new, empty file "<folder>/<prefix>XXXXXX<suffix>" with a unique name
// (created exclusively, never through a link) and puts the name in path.
bool CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  std::string& path);
// CreateExclusive, closed again at once: the file is there, empty, for a caller that
// opens it by name (and may check with SameFile that it got this file).
bool MakeNewFile(const std::string& path, bool replaceRegular);
// Removes the files that CreateBeside made for target and that were left behind
// (regular files of this user only); gives how many were removed.
int RemoveLeftoversBeside(const std::string& target);

// BesideFile: the one way a file is replaced. A new file is created beside the
// target under a unique name (CreateBeside), filled, and put in the target's place
// only when it is whole: commit() flushes it to disk, renames it over the target (a
// link at the target is replaced, never followed) and flushes the folder. A
// BesideFile that is not committed removes its file when it goes, so a failed or
// abandoned write leaves the target exactly as it was.
//
// The content goes in through write() or copyFrom(), or through a writer of the
// caller's that opens path() by name (the WAV writer does); commit() flushes it all.
// Owns its descriptor and its file until commit; movable, not copyable. One thread
// at a time.
class BesideFile {
 public:
  BesideFile() = default;
  // Creates the new file beside target; isOpen() tells whether that worked.
  explicit BesideFile(std::string target);
  ~BesideFile();
  BesideFile(BesideFile&& other) noexcept;
  BesideFile& operator=(BesideFile&& other) noexcept;
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The new file's own name ("" when it could not be made).
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  // Appends bytes; false on a short write (disk full). A failed write makes commit fail.
  bool write(std::string_view bytes);
  // Appends the whole of the regular file from, in the kernel where it can; false
  // when from cannot be read. A link at from is refused unless followLink; fromMode,
  // when given, gets from's permission bits.
  bool copyFrom(const std::string& from, bool followLink = false, uint32_t* fromMode = nullptr);
  // Gives the file the permission bits mode (& 07777).
  bool setMode(uint32_t mode);
  // Gives the file the permission bits of the regular file at the target, when there
  // is one; else those a new file gets. False only when the change itself failed.
  bool keepTargetMode();

  enum class Place {
    Replace,    // over whatever regular file or link is at the target
    KeepOther,  // only where nothing is at the target: one there stays as it is
  };
  // Flushes the file (unless flush is false: the system writes it out in its own
  // time), closes it and puts it in the target's place, then flushes the folder.
  // False when any step failed: the target is as it was and the new file is gone.
  bool commit(bool flush = true, Place place = Place::Replace);
  // Removes the new file; the target is left alone. Done by the destructor too.
  void discard();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
};

// Puts bytes in path's place through a BesideFile. On any failure path is left as
// it was and the new file is removed.
bool ReplaceWithBytes(const std::string& path, std::string_view bytes);
// Puts a copy of from in to's place the same way (flush false: the copy is left to
// the system to write out), with from's permission bits. from must be a regular file
// (a link is refused).
bool CopyReplace(const std::string& from, const std::string& to, bool flush = true);
// Puts a second name of the regular file from in to's place: a hard link made beside
// to under a unique name, then renamed over it (a link at to is replaced, never
// followed), the folder flushed; from keeps its name. Where the file system has no
// hard links, a copy (CopyReplace). from must be a regular file (a link is refused).
bool LinkReplace(const std::string& from, const std::string& to);
// Whether a writer may put a new file in path's place: nothing is there (a dangling
// link counts as nothing), or a regular file (a link followed) that the user may write.
bool MayReplace(const std::string& path);

// Moves path out of the way to "<aside>", or, when that name is taken, to
// "<aside>-2", "<aside>-3", ... (up to 100); an existing file is never replaced, even
// one that appears meanwhile. The name it got, or "" when it could not be moved.
std::string MoveAside(const std::string& path, const std::string& aside);

// Opens path for reading, only a regular file, without ever blocking on a FIFO; with
// createMissing a missing file is created empty (never truncated). A descriptor for
// ReadSome and CloseFile, or -1.
int OpenForReading(const std::string& path, bool createMissing);
// Reads up to n bytes from a descriptor (interrupted reads are retried): the count,
// 0 at the end of the file, -1 on an error.
long ReadSome(int fd, void* buffer, unsigned long n);
void CloseFile(int fd);

// Appends bytes to path in one write (created when missing, mode 0666 less the
// umask): with two writers, each record lands whole at the end. False when the file
// cannot be opened or the write falls short.
bool AppendToFile(const std::string& path, std::string_view bytes);
// Renames from over to and flushes the folder of to; false when the rename failed.
bool RenameDurably(const std::string& from, const std::string& to);
// Removes path when it is a regular file or a symbolic link (a link itself, never
// its target); true when nothing is there afterwards.
bool RemoveFileOrLink(const std::string& path);

// The path with every symbolic link resolved ("" when it cannot be resolved).
std::string RealPath(const std::string& path);
// Device and inode of an open descriptor and of a path (not following a final link).
bool SameFile(int fd, const std::string& path);

}  // namespace platform
