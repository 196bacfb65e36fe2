#pragma once
// BookFolder: what the desk asks of a book folder before it opens a file in it: the
// WAV files it lists and whether it may be written to. Holds nothing but the folder's
// path; a value type. Engine thread only.

#include <string>
#include <vector>

namespace files {

class BookFolder {
 public:
  explicit BookFolder(std::string folder) : folder_(std::move(folder)) {}

  const std::string& path() const { return folder_; }
  // folder + "/" + name (a folder "/" gives "/name").
  std::string file(const std::string& name) const;

  // The bare names of the folder's WAV files: regular files (or links to them) whose
  // name ends in ".wav" in any letter case, sorted without regard to letter case
  // (ties in byte order). Empty when the folder cannot be read.
  std::vector<std::string> ListWavFiles() const;

  enum class Probe {
    Writable,        // a new file could be made in the folder
    Refused,         // the folder refuses new files (permissions, or no such folder)
    ReadOnlyMedium,  // the folder lies on a file system mounted read-only
  };
  // Creates the probe file "test.orv" exclusively and removes it at once. A file of
  // that name that is already there is left alone; the folder is then probed with a
  // file of a unique name instead.
  Probe ProbeWrite() const;

 private:
  std::string folder_;
};

// Whether a WAV name sorts before another as the file list sorts (case-insensitive,
// then byte order).
bool WavNameLess(const std::string& a, const std::string& b);

}  // namespace files
