#pragma once
// WaveSource: a WAV file opened read only to be copied from, with its layout found
// by chunk descent (the data wherever its chunk lies, not at a fixed offset). Owns
// the open file until destruction. Engine thread only.

#include <string>

#include "base/result_code.h"
#include "base/wave_layout.h"
#include "platform/riff_file.h"

namespace files {

struct WaveSource {
  // 0 for a readable WAV in the recording format; kRcWaveOpen when it cannot be
  // opened, the reader's code (9 to 12) when it is no WAV, 13 for another format.
  base::ResultCode Open(const std::string& path);
  // The bytes of whole sample frames in the data chunk (after a successful Open).
  uint32_t frameBytes() const;

  platform::RiffFile file;
  base::WaveLayout layout;
};

}  // namespace files
