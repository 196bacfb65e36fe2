/*
 * Derives every companion name from the book path, so the suffix test decides where all of them
 * land. The two functions after that create a fresh work wave and judge whether a file can serve
 * as a recording.
 */
#include "audio/book_files.h"

#include <ctime>

#include "base/wave_layout.h"
#include "platform/safe_file.h"

namespace audio {

// The member book is initialised before base, so StripWav reads the filled member and not the
// moved-from parameter.
BookFiles::BookFiles(std::string bookPath) : book(std::move(bookPath)), base(StripWav(book)) {}

bool BookFiles::HasWavSuffix(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'w' && lower(tail[2]) == 'a' && lower(tail[3]) == 'v';
}

std::string BookFiles::StripWav(const std::string& path) {
  return HasWavSuffix(path) ? path.substr(0, path.size() - 4) : path;
}

std::string BookFiles::Stamp() {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return stamp;
}

int CreateWorkWave(const std::string& path, base::WaveOut& out) {
  if (!platform::MakeNewFile(path, true)) return platform::kRiffCannotOpen;
  if (int r = base::CreateEmptyWave(path, out)) return r;
  // The path was created and then opened by name, so the open descriptor must still be the file at
  // that path before anything is written through it.
  if (!platform::SameFile(out.file.fd(), path)) {
    out.file.close();
    return platform::kRiffCannotOpen;
  }
  return platform::kRiffOk;
}

bool IsRecordingWav(const std::string& path, bool undamaged) {
  if (platform::KindOf(path) != platform::EntryKind::Regular) return false;
  platform::RiffFile f;
  base::WaveLayout layout;
  return f.open(path, platform::OpenMode::Read) == platform::kRiffOk &&
         base::ReadWaveLayout(f, layout) == base::kRcOk &&
         (!undamaged || (!layout.recovered && (layout.dataLength & 1u) == 0));
}

}  // namespace audio
