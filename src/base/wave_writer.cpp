#include "base/wave_writer.h"

#include <cstdio>

#include "base/wave_format.h"

namespace base {

int CreateEmptyWave(const std::string& path, WaveOut& out) {
  using platform::FourCC;
  out.file.close();
  if (int r = out.file.open(path, platform::OpenMode::Create)) return r;
  out.riff = {};
  out.data = {};
  if (out.file.seek(0, SEEK_SET) != 0) {
    out.file.close();
    return platform::kRiffCannotSeek;
  }
  out.riff.formType = FourCC('W', 'A', 'V', 'E');
  platform::ChunkInfo fmt;
  fmt.id = FourCC('f', 'm', 't', ' ');
  fmt.size = 16;
  uint8_t block[16];
  EncodeWaveFormat16(kRecordingFormat, block);
  out.data.id = FourCC('d', 'a', 't', 'a');
  if (out.file.createChunk(out.riff, platform::Make::Riff) != platform::kRiffOk ||
      out.file.createChunk(fmt, platform::Make::Chunk) != platform::kRiffOk ||
      out.file.write(block, 16) != 16 || out.file.ascend(fmt) != platform::kRiffOk ||
      out.file.createChunk(out.data, platform::Make::Chunk) != platform::kRiffOk) {
    out.file.close();
    return platform::kRiffCannotWrite;
  }
  return platform::kRiffOk;
}

int FinishWave(WaveOut& out) {
  if (!out.file.isOpen()) return platform::kRiffOk;
  int r = platform::kRiffOk;
  if (out.file.seek(0, SEEK_END) < 0) r = platform::kRiffCannotSeek;
  if (!r) r = out.file.ascend(out.data);
  if (!r) r = out.file.ascend(out.riff);
  if (!r) r = out.file.flush();
  if (!r) r = out.file.sync();
  int c = out.file.close();
  return r ? r : c;
}

}  // namespace base
