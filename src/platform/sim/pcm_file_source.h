#pragma once
// PcmFileSource: a SampleSource over the samples of a file (16-bit little-endian
// mono), from a byte offset for a byte length, then silence. Whoever makes it has
// read the file's layout (the data offset and length) with the WAV reader; this
// class only reads the bytes. The file is read in blocks as the samples are needed.

#include <cstdint>
#include <string>

#include "platform/riff_file.h"
#include "platform/sample_source.h"

namespace platform {

class PcmFileSource final : public SampleSource {
 public:
  // Opens path; false (and silence only) when it cannot be read.
  bool open(const std::string& path, uint64_t dataOffset, uint64_t dataLength);

  void read(int16_t* out, size_t n) override;
  void skip(size_t n) override;

 private:
  RiffFile file_;
  uint64_t offset_ = 0;
  uint64_t remaining_ = 0;  // bytes of samples still to read
};

}  // namespace platform
