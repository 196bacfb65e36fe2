#pragma once
// OpenWaveView: read access to the book file that the player holds open (its data
// length, the file offset of its first sample and the file itself), for the phrase
// manager, which must not depend on the player. Implemented by the player, and by
// WaveFileView where only a file is at hand. Engine thread only.

#include <cstdint>

#include "base/result_code.h"

namespace platform {
class RiffFile;
}

namespace base {

class OpenWaveView {
 public:
  virtual ~OpenWaveView() = default;
  // The open file; without one, shows message 5 and gives 5.
  virtual ResultCode Get_FileHandle(platform::RiffFile*& file) = 0;
  // Length in bytes of the data chunk of the open file (0 when none is open).
  virtual uint32_t Get_DataLength() const = 0;
  // File offset of the first sample of the open file.
  virtual uint32_t Get_DataOffset() const = 0;
};

}  // namespace base
