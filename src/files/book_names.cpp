/*
 * Checks typed names, finds names already in use and proposes the next take. CheckNewName works on
 * text alone and never looks at the disk, so a name that passes may still be taken; NameTaken
 * answers that separately.
 */
#include "files/book_names.h"

#include <algorithm>
#include <cstdio>

#include "audio/book_files.h"
#include "platform/safe_file.h"

namespace files {

namespace {

// The longest name beside a book file is "<book>.damaged-YYYYmmdd-HHMMSS"; every
// name in a folder has room for 255 bytes.
constexpr size_t kNameBytes = 255;
// sizeof counts the closing null, hence the -1: 24 bytes, which leaves 231 for the name with its
// ".wav".
constexpr size_t kLongestSuffix = sizeof(".damaged-YYYYmmdd-HHMMSS") - 1;

}  // namespace

// UTF-8 continuation bytes have the bit form 10xxxxxx and are skipped, so "あ" counts once for its
// three bytes.
size_t CharCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

NameCheck CheckNewName(const std::string& typed, const BookFolder& folder, size_t maxPath) {
  NameCheck check;
  if (typed.empty()) {
    check.problem = NameProblem::Empty;
    return check;
  }
  if (CharCount(typed) >= 216) {
    check.problem = NameProblem::TooLong;
    return check;
  }
  if (typed.find_first_of(kForbiddenChars) != std::string::npos ||
      typed.find('\0') != std::string::npos) {
    check.problem = NameProblem::Forbidden;
    return check;
  }
  check.name = audio::BookFiles::HasWavSuffix(typed) ? typed : typed + ".wav";
  // This limit is in bytes: 80 kana pass the character check, but 240 + 4 + 24 = 268 exceeds 255.
  if (check.name.size() + kLongestSuffix > kNameBytes || check.name == "." || check.name == "..") {
    check.problem = NameProblem::TooLong;
    return check;
  }
  const std::string path = folder.file(check.name);
  if (CharCount(path) > maxPath) {
    check.problem = NameProblem::PathTooLong;
    return check;
  }
  check.path = path;
  return check;
}

bool NameTaken(const BookFolder& folder, const std::string& name) {
  return TakenNames(folder).taken(name);
}

// Keeps a reference to folder, which must outlive this object.
TakenNames::TakenNames(const BookFolder& folder) : folder_(folder) {
  for (const std::string& listed : folder.ListWavFiles())
    bases_.push_back(audio::BookFiles::StripWav(listed));
  // The listing is sorted without regard to case, while binary_search needs plain byte order.
  std::sort(bases_.begin(), bases_.end());
}

bool TakenNames::taken(const std::string& name) const {
  // Asks the disk at each call, whereas bases_ stays as it was at construction.
  if (platform::KindOf(folder_.file(name)) != platform::EntryKind::None) return true;
  return std::binary_search(bases_.begin(), bases_.end(), audio::BookFiles::StripWav(name));
}

std::string TakeName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "Take%02d", n);
  return name;
}

std::string ProposeTakeName(const BookFolder& folder) {
  const TakenNames names(folder);
  for (int n = 1; n <= 99; ++n)
    if (!names.taken(TakeName(n) + ".wav")) return TakeName(n);
  return "Take99.wav";
}

}  // namespace files
