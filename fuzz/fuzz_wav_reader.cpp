// The WAV reader on arbitrary bytes: it must give a code, never read past the end,
// and report a data range that lies inside the file. The samples it reports are
// then read back block by block, as the player reads them.

#include <cstdlib>

#include "base/wave_layout.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::MemoryFile input(data, size);
  platform::RiffFile file;
  if (file.open(input.path(), platform::OpenMode::Read) != platform::kRiffOk) return 0;
  base::WaveLayout layout;
  base::ResultCode code = base::ReadWaveLayout(file, layout);
  if (code != base::kRcOk && code != base::kRcNotRecordingFormat) {
    if (code < base::kRcNoRiff || code > base::kRcNoData) std::abort();
    return 0;
  }
  if (uint64_t(layout.dataOffset) + layout.dataLength > size) std::abort();
  if (file.tell() != int64_t(layout.dataOffset)) std::abort();
  uint8_t block[4410];
  uint32_t left = layout.dataLength;
  while (left > 0) {
    int32_t n = int32_t(left < sizeof block ? left : sizeof block);
    if (file.read(block, n) != n) std::abort();
    left -= uint32_t(n);
  }
  return 0;
}
