/*
 * Carries out file operations directly with POSIX calls and reports failure as false or an empty
 * string, without a reason. The folder set given at construction is the only state, so the calls
 * depend on no order among themselves. Moving to the trash is the one long path: it picks a trash
 * folder on the file's own file system, reserves a name there by creating the info file, and then
 * renames the file into place.
 */
#include "platform/posix/file_shell.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/riff_file.h"
#include "platform/safe_file.h"

namespace platform {
namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileShell::FileShell(Folders folders) : folders_(std::move(folders)) {}

std::string FileShell::ExecutableFolder() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  // readlink does not terminate the buffer, so the string is built from the returned length.
  return Parent(std::string(buffer, size_t(n)));
}

bool FileShell::MakePrivateFolder(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  // lstat rather than stat, so that a link is seen as a link and refused by the S_ISDIR test
  // below, even when it points to a folder.
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    std::string parent = Parent(folder);
    // Parent("/") is "/" again, so the comparison ends the recursion at the root. A parent that
    // already exists is taken as it is; the owner and mode checks apply only to folders this call
    // has to make and to folder itself.
    if (parent != folder && ::access(parent.c_str(), F_OK) != 0 && !MakePrivateFolder(parent))
      return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Looked at again even after a successful mkdir, because EEXIST is tolerated and what is there
    // now must still pass the checks below.
    if (::lstat(folder.c_str(), &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Any group or other bit triggers the chmod: 0755 & 077 is 055, so such a folder is tightened to
  // 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

std::string FileShell::tempFolder() {
  return MakePrivateFolder(folders_.temp) ? folders_.temp : std::string();
}

std::string FileShell::programFolder() {
  return folders_.program.empty() ? ExecutableFolder() : folders_.program;
}

bool FileShell::exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileShell::isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileShell::createFolder(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Something already at path is a success only when it is a folder; a link to a folder passes
  // too, as isFolder() follows links.
  return errno == EEXIST && isFolder(path);
}

bool FileShell::isReadOnly(const std::string& path) {
  struct stat st {};
  // Tests the owner's write bit alone, not whether this process could write. A path that cannot be
  // examined is reported as not read-only.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool FileShell::setReadOnly(const std::string& path, bool readOnly) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // The two directions are not symmetrical: 0664 becomes 0444 when made read-only, but 0444
  // becomes 0644 when made writable, so group write permission does not come back.
  mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return ::chmod(path.c_str(), mode) == 0;
}

bool FileShell::copyFile(const std::string& from, const std::string& to, bool failIfExists) {
  if (from.empty() || to.empty()) return false;
  // Spares the copying when the target is already there. The same condition goes to commit() as
  // KeepOther, because a file may appear at the target during the copy.
  if (failIfExists && exists(to)) return false;
  BesideFile copy(to);
  uint32_t mode = 0;
  // The copy takes the source's permission bits only; set-user-ID, set-group-ID and sticky bits
  // are masked off, so 04755 gives 0755.
  return copy.copyFrom(from, true, &mode) && copy.setMode(mode & 0777) &&
         copy.commit(true,
                     failIfExists ? BesideFile::Place::KeepOther : BesideFile::Place::Replace);
}

bool FileShell::deleteFile(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool FileShell::renameFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0) return false;
  // Flushes only the target's folder, and its result is ignored: the rename has already happened,
  // so the call still reports success.
  SyncFolder(Parent(to));
  return true;
}

namespace {

// Percent-escapes a path for a .trashinfo file (RFC 2396: unreserved characters and
// '/' stay as they are).
std::string EscapePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so a multi-byte UTF-8 character becomes several escapes: a space gives %20 and
  // the two bytes C3 A9 give %C3%A9. The unsigned type keeps the shift and the isalnum argument in
  // range.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("-_.!~*'()/", c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool MakeFolder0700(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The folder of path's file system that holds it at its top (the mount point).
std::string TopFolder(const std::string& absolutePath, dev_t device) {
  std::string top = absolutePath;
  for (;;) {
    std::string up = Parent(top);
    struct stat st {};
    // Climbs while the parent is on the same device and stops at "/", which is its own parent.
    // With a file system mounted at /mnt/disk, /mnt/disk/a/b yields /mnt/disk.
    if (up == top || ::stat(up.c_str(), &st) != 0 || st.st_dev != device) return top;
    top = up;
  }
}

// A trash folder's files/ and info/, made when missing; false when unusable.
bool PrepareTrash(const std::string& trash) {
  if (!MakeFolder0700(trash) || !MakeFolder0700(trash + "/files") ||
      !MakeFolder0700(trash + "/info"))
    return false;
  // The mkdir calls accept whatever already exists, so the trash folder itself is checked
  // afterwards: it must be a real folder, not a link, and belong to this user.
  struct stat st {};
  return ::lstat(trash.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

// The freedesktop trash: the home trash for files on its file system; for files on
// another file system $topdir/.Trash/$uid (when .Trash is a sticky folder, not a
// link) or else $topdir/.Trash-$uid. The .trashinfo is made first, exclusively, so
// that two trashed files of the same name never meet.
bool FileShell::moveToTrash(const std::string& path) {
  if (folders_.trash.empty() || path.empty()) return false;
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0) return false;
  char resolved[PATH_MAX];
  // Only the parent is resolved. Resolving the whole path would follow a link in the last
  // component, and it is the link itself that is to be trashed.
  if (!::realpath(Parent(path).c_str(), resolved)) return false;
  std::string absolute =
      std::string(resolved) + (std::string(resolved) == "/" ? "" : "/") + BaseName(path);

  std::string trash;
  std::string recorded = absolute;  // Path= value: absolute, or relative to a topdir
  std::string homeParent = Parent(folders_.trash);
  struct stat home {};
  // Compares the parent of the home trash, since the trash folder may not exist yet. The devices
  // must match because rename cannot move a file between file systems.
  if (::stat(homeParent.c_str(), &home) == 0 && home.st_dev == file.st_dev) {
    trash = folders_.trash;
    if (!PrepareTrash(trash)) return false;
  } else {
    std::string top = TopFolder(absolute, file.st_dev);
    std::string uid = std::to_string(::getuid());
    struct stat shared {};
    std::string candidate = top + "/.Trash";
    if (::lstat(candidate.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) && PrepareTrash(candidate + "/" + uid)) {
      trash = candidate + "/" + uid;
    } else if (PrepareTrash(top + "/.Trash-" + uid)) {
      trash = top + "/.Trash-" + uid;
    } else {
      return false;
    }
    // Drops the top folder and the slash after it: with top "/mnt/disk" (9 characters),
    // "/mnt/disk/docs/a.wav" is cut at 10 and leaves "docs/a.wav". For "/" the slash is already
    // part of top, so only 1 is cut.
    recorded = absolute.substr(top == "/" ? 1 : top.size() + 1);
  }

  std::string name = BaseName(path);
  std::string info;
  int fd = -1;
  // Tries "a.wav", then "a.wav.2", "a.wav.3" and so on up to 9999. Only EEXIST moves on to the
  // next name; any other error would recur and ends the attempt.
  for (int i = 1; fd < 0 && i < 10000; ++i) {
    std::string candidate = i == 1 ? name : name + "." + std::to_string(i);
    info = trash + "/info/" + candidate + ".trashinfo";
    fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
    if (fd >= 0) name = candidate;
  }
  if (fd < 0) return false;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string text =
      "[Trash Info]\nPath=" + EscapePath(recorded) + "\nDeletionDate=" + stamp + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  // close runs whether or not the write succeeded, and its own failure counts too, as some file
  // systems report write errors only then.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(path.c_str(), (trash + "/files/" + name).c_str()) == 0;
  // Whichever step failed, the file has not been moved, so its info entry is removed to leave no
  // record without a file.
  if (!ok) ::unlink(info.c_str());
  return ok;
}

}  // namespace platform
