#include "platform/safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/riff_file.h"

namespace platform {
namespace {

constexpr std::string_view kBesideTag = ".moriva-";
constexpr size_t kUniqueChars = 6;

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;  // no copy in the kernel here: by hand
  }
  static thread_local char buffer[1 << 16];
  for (;;) {
    const ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (!WriteAll(out, buffer, size_t(r))) return false;
  }
}

// Flushes and closes fd, then renames temp over target; removes temp on failure.
bool Finish(int fd, bool ok, const std::string& temp, const std::string& target, bool flush = true) {
  ok = ok && (!flush || ::fdatasync(fd) == 0);
  ok = ::close(fd) == 0 && ok;
  ok = ok && RenameDurably(temp, target);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

EntryKind KindOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return EntryKind::None;
  if (S_ISREG(st.st_mode)) return EntryKind::Regular;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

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
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int CreateBeside(const std::string& target, std::string& tempPath) {
  tempPath = Folder(target) + "/." + Name(target) + std::string(kBesideTag) + std::string(kUniqueChars, 'X');
  // mkostemp creates with O_CREAT|O_EXCL: an existing name, a link too, is never used.
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) tempPath.clear();
  return fd;
}

bool IsBesideNameOf(std::string_view name, std::string_view targetName) {
  const size_t want = 1 + targetName.size() + kBesideTag.size() + kUniqueChars;
  return name.size() == want && name[0] == '.' && name.substr(1, targetName.size()) == targetName &&
         name.substr(1 + targetName.size(), kBesideTag.size()) == kBesideTag;
}

bool CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  std::string& path) {
  path = folder + "/" + prefix + std::string(kUniqueChars, 'X') + suffix;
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

bool ReplaceWithBytes(const std::string& path, std::string_view bytes) {
  std::string temp;
  const int fd = CreateBeside(path, temp);
  if (fd < 0) return false;
  return Finish(fd, WriteAll(fd, bytes.data(), bytes.size()), temp, path);
}

bool CopyReplace(const std::string& from, const std::string& to, bool flush) {
  int in;
  do {
    in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (in < 0 && errno == EINTR);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  std::string temp;
  const int out = CreateBeside(to, temp);
  if (out < 0) {
    ::close(in);
    return false;
  }
  const bool copied = CopyAll(in, out) && ::fchmod(out, st.st_mode & 0666) == 0;
  ::close(in);
  return Finish(out, copied, temp, to, flush);
}

bool RenameDurably(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(Folder(to));
  return true;
}

bool RemoveFileOrLink(const std::string& path) {
  const EntryKind kind = KindOf(path);
  if (kind == EntryKind::None) return true;
  if (kind != EntryKind::Regular && kind != EntryKind::Link) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool SameFile(int fd, const std::string& path) {
  struct stat a {}, b {};
  return fd >= 0 && ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace platform
