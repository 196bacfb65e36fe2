#pragma once
// The rules for a name the user types for a new book file (new file, split, join),
// and the take names the new-file dialog proposes. Pure functions over a folder;
// engine thread only (NameTaken looks at the folder).

#include <cstddef>
#include <string>
#include <vector>

#include "files/book_folder.h"

namespace files {

// The nine characters no book file name may hold, in the order the message lists them.
inline constexpr const char* kForbiddenChars = "\\/:*?\"<>|";

enum class NameProblem {
  None,
  Empty,        // nothing typed
  TooLong,      // 216 characters or more, or too long for the file system with its side files
  Forbidden,    // one of kForbiddenChars
  PathTooLong,  // folder, "/" and name longer than the path limit
};

struct NameCheck {
  NameProblem problem = NameProblem::None;
  std::string name;  // the name with ".wav" (appended unless it ends in it, any case)
  std::string path;  // folder + "/" + name; "" unless the check passed
};

// Checks a typed name: empty, 216 characters (code points) or more, a forbidden
// character, then ".wav" appended and the full path checked against maxPath
// characters (the path is too long when it has more than maxPath). A name whose
// bytes leave no room for the side files' longest suffix is too long as well.
NameCheck CheckNewName(const std::string& typed, const BookFolder& folder, size_t maxPath);

// Whether a new book file of this name may not be made: a file of the name exists,
// or a WAV whose name differs only in the letter case of ".wav" (it would share the
// mark and proofreading files).
bool NameTaken(const BookFolder& folder, const std::string& name);

// The names of a folder's WAV files as NameTaken sees them, read once, for a caller
// that asks about many names (the take proposal).
class TakenNames {
 public:
  explicit TakenNames(const BookFolder& folder);
  bool taken(const std::string& name) const;

 private:
  const BookFolder& folder_;
  std::vector<std::string> bases_;  // the listed WAVs without ".wav", sorted
};

// "Take01" .. "Take09", "Take10" .. "Take99" for n = 1 .. 99.
std::string TakeName(int n);
// The proposal of the new-file dialog: the first of Take01 .. Take99 (without ".wav")
// that is not taken; "Take99.wav" when all are.
std::string ProposeTakeName(const BookFolder& folder);

// The number of characters (UTF-8 code points) of text.
size_t CharCount(const std::string& text);

}  // namespace files
