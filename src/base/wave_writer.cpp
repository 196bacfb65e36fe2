/*
 * Builds a WAV file around samples that the caller supplies, with the header written before their
 * length is known. WaveOut carries the open file and both chunk records from CreateEmptyWave to
 * FinishWave, so the same object must serve the whole sequence.
 */
#include "base/wave_writer.h"

#include <cstdio>

namespace base {

HeaderStep WriteWaveHeader(platform::RiffFile& file, const WaveFormat& format,
                           platform::ChunkInfo& riff, platform::ChunkInfo& data) {
  using platform::FourCC;
  riff = {};
  riff.formType = FourCC('W', 'A', 'V', 'E');
  if (file.seek(0, SEEK_SET) != 0 ||
      file.createChunk(riff, platform::Make::Riff) != platform::kRiffOk)
    return HeaderStep::Riff;
  platform::ChunkInfo fmt;
  fmt.id = FourCC('f', 'm', 't', ' ');
  fmt.size = 16;
  if (file.createChunk(fmt, platform::Make::Chunk) != platform::kRiffOk) return HeaderStep::Fmt;
  uint8_t block[16];
  EncodeWaveFormat16(format, block);
  if (file.write(block, 16) != 16) return HeaderStep::FormatBlock;
  data = {};
  data.id = FourCC('d', 'a', 't', 'a');
  // The format chunk is left first, so that the data chunk follows it inside RIFF; 12 + 24 + 8
  // bytes then put the first sample at 44.
  if (file.ascend(fmt) != platform::kRiffOk ||
      file.createChunk(data, platform::Make::Chunk) != platform::kRiffOk)
    return HeaderStep::Data;
  return HeaderStep::None;
}

int CreateEmptyWave(const std::string& path, WaveOut& out, const WaveFormat& format) {
  out.file.close();
  if (int r = out.file.open(path, platform::OpenMode::Create)) return r;
  if (WriteWaveHeader(out.file, format, out.riff, out.data) != HeaderStep::None) {
    out.file.close();
    return platform::kRiffCannotWrite;
  }
  return platform::kRiffOk;
}

int FinishWave(WaveOut& out) {
  // A WaveOut without an open file counts as finished, so a second call gives success.
  if (!out.file.isOpen()) return platform::kRiffOk;
  int r = platform::kRiffOk;
  if (out.file.seek(0, SEEK_END) < 0) r = platform::kRiffCannotSeek;
  if (!r) r = out.file.ascend(out.data);
  if (!r) r = out.file.ascend(out.riff);
  if (!r) r = out.file.flush();
  if (!r) r = out.file.sync();
  // Closes even after a failed step, and the earlier error takes precedence over the result of the
  // close.
  int c = out.file.close();
  return r ? r : c;
}

}  // namespace base
