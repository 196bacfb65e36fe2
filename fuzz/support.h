#pragma once
// Shared by the fuzz targets: the input as a file the engine can open, kept in
// memory (memfd) so that each run costs no disk.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// A memory file holding the bytes; path() opens it like any file.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace fuzzing
