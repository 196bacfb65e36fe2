#include "files/book_folder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audio/book_files.h"
#include "platform/safe_file.h"

namespace files {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// 1: created and removed, 0: refused, -1: refused by a read-only file system.
int TryCreate(const std::string& path) {
  const int fd = platform::CreateExclusive(path, false);
  if (fd < 0) return errno == EROFS ? -1 : 0;
  platform::CloseFile(fd);
  platform::RemoveFileOrLink(path);
  return 1;
}

}  // namespace

std::string BookFolder::file(const std::string& name) const {
  return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}

bool WavNameLess(const std::string& a, const std::string& b) {
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) < Lower(y); });
  if (less) return true;
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) { return Lower(x) < Lower(y); });
  return !greater && a < b;
}

std::vector<std::string> BookFolder::ListWavFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() <= 4 || !audio::BookFiles::HasWavSuffix(name)) continue;
    std::error_code kindError;
    // is_regular_file follows a link, so a link to a WAV is listed as the WAV.
    if (!it->is_regular_file(kindError) || kindError) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), WavNameLess);
  return names;
}

BookFolder::Probe BookFolder::ProbeWrite() const {
  const std::string probe = file("test.orv");
  if (platform::KindOf(probe) == platform::EntryKind::None) {
    const int r = TryCreate(probe);
    if (r != 0 || platform::KindOf(probe) == platform::EntryKind::None)
      return r > 0 ? Probe::Writable : r < 0 ? Probe::ReadOnlyMedium : Probe::Refused;
  }
  // Something else holds the name (another desk's probe at this moment, or a file of
  // the user's): it is never touched, and a file of a unique name answers instead.
  std::string unique;
  if (platform::CreateUnique(folder_, ".test.orv-", "", unique)) {
    platform::RemoveFileOrLink(unique);
    return Probe::Writable;
  }
  return errno == EROFS ? Probe::ReadOnlyMedium : Probe::Refused;
}

}  // namespace files
