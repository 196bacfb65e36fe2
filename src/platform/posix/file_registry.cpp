/*
 * Connects the in-memory settings to a file on disk. The constructor reads the whole file into a
 * string and gives it to the inherited parse(); from then on the inherited operations that modify
 * the store call changed(), which writes the full serialize() text back. Loading never calls
 * changed(), so nothing is saved until the first modification.
 */
#include "platform/posix/file_registry.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/safe_file.h"

namespace platform {
namespace {

constexpr size_t kMaxFile = 16u << 20;  // a settings file is small; larger is damaged

std::string FolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
}

// Recurses up to the nearest existing ancestor, then creates folders on the way back. EEXIST
// counts as success because another process may make the same folder between stat and mkdir.
bool MakeFolders(const std::string& folder) {
  if (folder.empty() || folder == "/" || folder == ".") return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFolders(FolderOf(folder))) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

enum class Load { Missing, Ok, Damaged };

Load ReadFile(const std::string& file, std::string& text) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // Only ENOENT counts as Missing. Any other failure to open is Damaged, which makes the
  // constructor move the file aside.
  if (fd < 0) return errno == ENOENT ? Load::Missing : Load::Damaged;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFile) {
    ::close(fd);
    return Load::Damaged;
  }
  text.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t r = ::read(fd, text.data() + done, text.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  ::close(fd);
  text.resize(done);
  return Load::Ok;
}

}  // namespace

FileRegistry::FileRegistry(std::string file) : file_(std::move(file)) {
  std::string text;
  Load load = ReadFile(file_, text);
  if (load == Load::Ok && parse(text)) return;
  clear();
  if (load == Load::Missing) return;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  setAside_ = MoveAside(file_, file_ + ".damaged-" + stamp);
}

bool FileRegistry::changed() {
  // Cleared first, so that every early return below leaves saved() false.
  saved_ = false;
  const std::string folder = FolderOf(file_);
  if (!MakeFolders(folder)) return false;
  // Written beside the file (mode 0600, as settings are private) and renamed over it.
  BesideFile file(file_);
  if (!file.write(serialize()) || !file.commit()) return false;
  saved_ = true;
  return true;
}

}  // namespace platform
