#include "files/wave_source.h"

namespace files {

base::ResultCode WaveSource::Open(const std::string& path) {
  file.close();
  layout = {};
  if (file.open(path, platform::OpenMode::Read) != platform::kRiffOk) return base::kRcWaveOpen;
  const base::ResultCode r = base::ReadWaveLayout(file, layout);
  if (r != base::kRcOk) file.close();
  return r;
}

uint32_t WaveSource::frameBytes() const {
  // 16-bit mono: a frame is two bytes (a stray odd byte at the end is no sample).
  return layout.dataLength & ~uint32_t(1);
}

}  // namespace files
