/*
 * Serves samples from a byte range of a file and zeros after it. open sets the offset and the
 * bytes left, and read and skip move the two together. Having no bytes left is the one state for
 * silence, also after a failed open, seek or read.
 */
#include "platform/sim/pcm_file_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

bool PcmFileSource::open(const std::string& path, uint64_t dataOffset, uint64_t dataLength) {
  file_.close();
  remaining_ = 0;
  if (file_.open(path, OpenMode::Read) != kRiffOk) return false;
  if (file_.seek(int64_t(dataOffset), SEEK_SET) != int64_t(dataOffset)) {
    file_.close();
    return false;
  }
  offset_ = dataOffset;
  // An odd last byte is dropped, so only whole samples count: 4411 becomes 4410.
  remaining_ = dataLength & ~uint64_t(1);
  return true;
}

void PcmFileSource::read(int16_t* out, size_t n) {
  size_t want = size_t(std::min<uint64_t>(uint64_t(n) * 2, remaining_));
  size_t got = 0;
  while (got < want) {
    int32_t chunk = int32_t(std::min<size_t>(want - got, 1 << 20));
    int32_t r = file_.read(reinterpret_cast<uint8_t*>(out) + got, chunk);
    if (r <= 0) {
      remaining_ = 0;  // the file ended early or failed: silence from here on
      break;
    }
    got += size_t(r);
  }
  // If the file ended inside a sample, its half is overwritten by the zero fill below.
  got &= ~size_t(1);
  remaining_ -= std::min<uint64_t>(remaining_, got);
  offset_ += got;
  std::memset(reinterpret_cast<uint8_t*>(out) + got, 0, n * 2 - got);
}

void PcmFileSource::skip(size_t n) {
  uint64_t k = std::min<uint64_t>(uint64_t(n) * 2, remaining_);
  offset_ += k;
  remaining_ -= k;
  if (remaining_ > 0 && file_.seek(int64_t(offset_), SEEK_SET) != int64_t(offset_)) remaining_ = 0;
}

}  // namespace platform
