/*
 * Replaces files by writing a temporary sibling in the target's folder and then renaming or
 * linking it into place, so a failed write leaves the old content alone. BesideFile owns the
 * sibling's descriptor and name: its writes, copies and mode changes record any failure in
 * failed_, and commit() publishes only when there was none. The free functions around it create,
 * link, move aside, append to and remove files. Descriptor results are -1 on failure, and several
 * callers branch on errno right after a failed call, so nothing may be inserted between the two.
 */
#include "platform/safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/riff_file.h"

namespace platform {
namespace {

constexpr std::string_view kBesideTag = ".moriva-";
constexpr size_t kUniqueChars = 6;

// Gives a path usable as a folder in every case: "a" gives ".", "/a" gives "/", and "/x/a" gives
// "/x".
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write() may take only part of the bytes, so the loop advances until all are out. A result of
// zero counts as failure, otherwise the loop could spin forever.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool CopyAll(int in, int out) {
  for (;;) {
    // Null offsets make the kernel use and advance both descriptors' own positions. If a later
    // call fails as unsupported, the loop below therefore continues where this one stopped.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;  // no copy in the kernel here: by hand
  }
  // One 64 KiB buffer per thread keeps it off the stack and lets threads copy at the same time.
  static thread_local char buffer[1 << 16];
  for (;;) {
    const ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!WriteAll(out, buffer, size_t(r))) return false;
  }
}

// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, since the kind of file is
// only known from fstat() on the open descriptor. Checking the descriptor and not the path means
// the file checked is the file returned.
int OpenRegular(const std::string& path, int flags, bool followLink) {
  int fd;
  do {
    fd = ::open(path.c_str(),
                flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close(), which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

// lstat() reports a link as a link, even when it dangles. Any lstat() failure reads as None, not
// just a missing entry.
EntryKind KindOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return EntryKind::None;
  if (S_ISREG(st.st_mode)) return EntryKind::Regular;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

// Returns a descriptor for a file that this call itself created, or -1 with errno set. A link in
// the way is removed whatever replaceRegular says, and its destination stays untouched; folders
// and other kinds give EEXIST.
int CreateExclusive(const std::string& path, bool replaceRegular) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // A few rounds: something may appear in the way between the removal and the create.
  for (int round = 0; round < 4; ++round) {
    const EntryKind kind = KindOf(path);
    if (kind == EntryKind::Link || (kind == EntryKind::Regular && replaceRegular)) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    } else if (kind != EntryKind::None) {
      errno = EEXIST;
      return -1;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    // EEXIST here means that something took the name after the check above, so another round looks
    // at it afresh.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// For "/a/b.txt" the template is "/a/.b.txt.moriva-XXXXXX"; mkostemp overwrites the X's in place,
// so tempPath ends up as the real name. Being in the same folder keeps the later rename within one
// directory. On failure tempPath is empty, so there is no name left to unlink.
int CreateBeside(const std::string& target, std::string& tempPath) {
  tempPath = Folder(target) + "/." + Name(target) + std::string(kBesideTag) +
             std::string(kUniqueChars, 'X');
  // mkostemp creates with O_CREAT|O_EXCL: an existing name, a link too, is never used.
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) tempPath.clear();
  return fd;
}

bool IsBesideNameOf(std::string_view name, std::string_view targetName) {
  // For the target "a.wav" this is 1 + 5 + 8 + 6 = 20 characters. Testing the length first keeps
  // name[0] and both substr() calls in range; the six unique characters themselves are not
  // compared.
  const size_t want = 1 + targetName.size() + kBesideTag.size() + kUniqueChars;
  return name.size() == want && name[0] == '.' && name.substr(1, targetName.size()) == targetName &&
         name.substr(1 + targetName.size(), kBesideTag.size()) == kBesideTag;
}

bool CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  std::string& path) {
  path = folder + "/" + prefix + std::string(kUniqueChars, 'X') + suffix;
  // The suffix length tells mkostemps where the X's end.
  const int fd = ::mkostemps(path.data(), int(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    path.clear();
    return false;
  }
  ::close(fd);
  return true;
}

bool MakeNewFile(const std::string& path, bool replaceRegular) {
  const int fd = CreateExclusive(path, replaceRegular);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Matches by name only, so a sibling that a live BesideFile for the same target is still writing
// would be removed too: call it before creating one. Links, other kinds of entry and files of
// other users are left. Returns how many were removed, 0 when the folder cannot be opened.
int RemoveLeftoversBeside(const std::string& target) {
  const std::string folder = Folder(target);
  const std::string name = Name(target);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!IsBesideNameOf(e->d_name, name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

BesideFile::BesideFile(std::string target) : target_(std::move(target)) {
  // A failed creation shows up later: fd_ stays -1, and write(), copyFrom(), setMode() and
  // commit() then return false.
  fd_ = CreateBeside(target_, path_);
}

BesideFile::~BesideFile() { discard(); }

BesideFile::BesideFile(BesideFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      failed_(other.failed_) {
  // The source must give up both descriptor and name, or its destructor would close and delete the
  // file that now belongs here.
  other.fd_ = -1;
  other.path_.clear();
}

BesideFile& BesideFile::operator=(BesideFile&& other) noexcept {
  if (this != &other) {
    // The sibling held so far is dropped unpublished before its fields are overwritten.
    discard();
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    failed_ = other.failed_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

bool BesideFile::write(std::string_view bytes) {
  const bool ok = fd_ >= 0 && WriteAll(fd_, bytes.data(), bytes.size());
  failed_ = failed_ || !ok;
  return ok;
}

// Appends at the current write position. fromMode is filled only when the whole copy succeeded,
// and the mode is not applied here; that takes setMode().
bool BesideFile::copyFrom(const std::string& from, bool followLink, uint32_t* fromMode) {
  bool ok = false;
  if (fd_ >= 0) {
    const int in = OpenRegular(from, O_RDONLY, followLink);
    if (in >= 0) {
      struct stat st {};
      ok = ::fstat(in, &st) == 0 && CopyAll(in, fd_);
      if (ok && fromMode) *fromMode = uint32_t(st.st_mode & 07777);
      ::close(in);
    }
  }
  failed_ = failed_ || !ok;
  return ok;
}

bool BesideFile::setMode(uint32_t mode) {
  const bool ok = fd_ >= 0 && ::fchmod(fd_, mode_t(mode & 07777)) == 0;
  failed_ = failed_ || !ok;
  return ok;
}

// mkostemp creates the file for its owner alone, so the mode has to be set explicitly. An existing
// regular target, reached through links, lends its own; otherwise the result is that of an
// ordinary create, for example 0666 with umask 022 gives 0644.
bool BesideFile::keepTargetMode() {
  if (struct stat st{}; ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return setMode(uint32_t(st.st_mode & 07777));
  // The mask can only be read by setting it, hence the second call that puts it back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return setMode(uint32_t(0666 & ~mask));
}

// Ends the object's work whatever the outcome: the descriptor is closed, the temporary name is
// gone, and a second call returns false.
bool BesideFile::commit(bool flush, Place place) {
  if (fd_ < 0) return false;
  // The data is flushed before the rename, so that the target name does not reach the disk ahead
  // of the content.
  bool ok = !failed_ && (!flush || ::fdatasync(fd_) == 0);
  // close() stands first so that it runs even after a failure; it can also report a late write
  // error.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && place == Place::Replace) {
    ok = RenameDurably(path_, target_);
  } else if (ok) {
    // link() refuses an existing target, so one that appeared meanwhile stays; file
    // systems without hard links fall back to a rename checked just before.
    if (::link(path_.c_str(), target_.c_str()) == 0) {
      ::unlink(path_.c_str());
      SyncFolder(Folder(target_));
    } else {
      ok = errno != EEXIST && KindOf(target_) == EntryKind::None && RenameDurably(path_, target_);
    }
  }
  if (!ok) ::unlink(path_.c_str());
  path_.clear();
  return ok;
}

// Harmless to repeat, and after commit() it does nothing because fd_ is -1 and path_ is empty.
// That is why the destructor can call it unconditionally.
void BesideFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool ReplaceWithBytes(const std::string& path, std::string_view bytes) {
  BesideFile file(path);
  return file.write(bytes) && file.commit();
}

bool CopyReplace(const std::string& from, const std::string& to, bool flush) {
  BesideFile file(to);
  uint32_t mode = 0;
  // The mask drops execute and set-id bits: a source of 0755 gives 0644. A source that is itself a
  // link is refused, and any failed step leaves the removal of the sibling to the destructor.
  return file.copyFrom(from, false, &mode) && file.setMode(mode & 0666) && file.commit(flush);
}

// Afterwards both names share one file, so a later in-place write through either shows in both;
// only the copy fallback gives separate files.
bool LinkReplace(const std::string& from, const std::string& to) {
  if (KindOf(from) != EntryKind::Regular) return false;
  for (int round = 0; round < 4; ++round) {
    // A unique name beside to, freed again for the link (link() never replaces and
    // never follows a link in its place: a name taken meanwhile is another round).
    std::string temp;
    const int fd = CreateBeside(to, temp);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temp.c_str());
    if (::link(from.c_str(), temp.c_str()) == 0) {
      const bool ok = RenameDurably(temp, to);
      // rename() leaves both names when to already was this file.
      if (KindOf(temp) != EntryKind::None) ::unlink(temp.c_str());
      return ok;
    }
    if (errno == EEXIST) continue;
    // These errors say that a link is impossible here (unsupported, too many links, another file
    // system), which a copy can get round. Four rounds of EEXIST end in the copy as well.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) return false;
    break;  // no hard links here: a copy
  }
  return CopyReplace(from, to);
}

bool MayReplace(const std::string& path) {
  struct stat st {};
  // stat() follows links, so a link is judged by the file it leads to. A missing path may be
  // replaced; any other stat() failure means no.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;  // a dangling link is replaced
  return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

// Returns the name actually used, or an empty string on failure. Taken names are skipped: aside,
// then aside-2, aside-3 and so on up to aside-100.
std::string MoveAside(const std::string& path, const std::string& aside) {
  for (int n = 1; n <= 100; ++n) {
    const std::string target = n == 1 ? aside : aside + "-" + std::to_string(n);
    // renameat2 with RENAME_NOREPLACE never replaces a file that appeared meanwhile;
    // where the file system cannot do that, a hard link followed by the unlink can't.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(Folder(target));
      return target;
    }
    if (errno == EEXIST) continue;
    // Only these two errors mean that the no-replace rename is unavailable; others, such as a
    // missing source, would fail for every name.
    if (errno != EINVAL && errno != ENOSYS) return "";
    if (::link(path.c_str(), target.c_str()) == 0) {
      if (::unlink(path.c_str()) == 0) {
        SyncFolder(Folder(target));
        return target;
      }
      ::unlink(target.c_str());
      return "";
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

int OpenForReading(const std::string& path, bool createMissing) {
  // Links are followed here, as any reader would; only the kind of file is checked.
  return OpenRegular(path, O_RDONLY | (createMissing ? O_CREAT : 0), true);
}

// May return fewer bytes than asked for; 0 is the end of the file and -1 an error in errno.
long ReadSome(int fd, void* buffer, unsigned long n) {
  for (;;) {
    const ssize_t r = ::read(fd, buffer, n);
    if (r < 0 && errno == EINTR) continue;
    return long(r);
  }
}

void CloseFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // O_APPEND makes each write land whole at the end, even with two writers.
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

// The folder is synced after the rename, since the rename changes the folder's entries and not the
// file. The return value tells only whether the rename worked.
bool RenameDurably(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(Folder(to));
  return true;
}

// A path that is already gone counts as success, also when it vanishes between the check and the
// unlink. A link is removed itself, not its destination.
bool RemoveFileOrLink(const std::string& path) {
  const EntryKind kind = KindOf(path);
  if (kind == EntryKind::None) return true;
  if (kind != EntryKind::Regular && kind != EntryKind::Link) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Empty when the path is empty or cannot be resolved, for instance because part of it does not
// exist.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && ::realpath(path.c_str(), resolved) ? std::string(resolved)
                                                             : std::string();
}

// Tells whether path still names the open file, by device and inode. lstat() makes a link at path
// compare as itself, so a link to the file does not match.
bool SameFile(int fd, const std::string& path) {
  struct stat a {
  }, b{};
  return fd >= 0 && ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
