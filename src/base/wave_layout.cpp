#include "base/wave_layout.h"

#include <algorithm>
#include <cstdio>

namespace base {
namespace {

constexpr uint16_t kExtensibleTag = 0xFFFE;
constexpr uint32_t kExtensionBytes = 22;  // valid bits, channel mask, sub-format GUID

// The tag the sub-format GUID of an extensible format block names: its first four
// bytes, when the other twelve are those of the standard family
// (xxxxxxxx-0000-0010-8000-00AA00389B71). The file stands just past the 18 bytes
// read. 0 when the extension is shorter than its 22 bytes, cut off, or of another family.
uint16_t ReadSubFormat(platform::RiffFile& file, uint32_t fmtSize, const WaveFormat& f) {
  static constexpr uint8_t kFamily[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  if (f.extraSize < kExtensionBytes || fmtSize < kFormatBlockBytes + kExtensionBytes) return 0;
  uint8_t ext[kExtensionBytes];
  if (file.read(ext, int32_t(kExtensionBytes)) != int32_t(kExtensionBytes)) return 0;
  const uint8_t* guid = ext + 6;
  if (!std::equal(kFamily, kFamily + 12, guid + 4) || guid[2] != 0 || guid[3] != 0) return 0;
  return uint16_t(guid[0] | guid[1] << 8);
}

}  // namespace

ResultCode ReadWaveLayout(platform::RiffFile& file, WaveLayout& out) {
  using platform::ChunkInfo;
  using platform::FourCC;
  out = WaveLayout{};
  const int64_t fileSize = file.size();
  if (fileSize < 0 || file.seek(0, SEEK_SET) != 0) return kRcNoRiff;

  ChunkInfo riff;
  riff.formType = FourCC('W', 'A', 'V', 'E');
  if (file.descend(riff, nullptr, platform::Find::Riff) != platform::kRiffOk) return kRcNoRiff;
  out.riff = riff;

  // The chunks are searched within the RIFF chunk; one whose length is still 0 (never
  // finished), too short for its form type, or past the end of the file extends to
  // the end of the file.
  ChunkInfo parent = riff;
  const int64_t riffRoom = fileSize - int64_t(riff.dataOffset);
  if (riff.size < 4 || int64_t(riff.size) > riffRoom)
    parent.size = uint32_t(std::min<int64_t>(riffRoom, UINT32_MAX));
  const int64_t contents = int64_t(riff.dataOffset) + 4;

  ChunkInfo fmt;
  fmt.id = FourCC('f', 'm', 't', ' ');
  if (file.seek(contents, SEEK_SET) != contents ||
      file.descend(fmt, &parent, platform::Find::Chunk) != platform::kRiffOk)
    return kRcNoFmt;
  out.fmtLength = fmt.size;
  if (fmt.size < 16) return kRcFormatRead;
  uint8_t block[kFormatBlockBytes] = {};
  const int32_t want = int32_t(std::min<uint32_t>(fmt.size, kFormatBlockBytes));
  if (file.read(block, want) != want) return kRcFormatRead;
  out.format = DecodeWaveFormat(block, size_t(want));
  out.sampleTag = out.format.formatTag == kExtensibleTag ? ReadSubFormat(file, fmt.size, out.format)
                                                         : out.format.formatTag;

  ChunkInfo data;
  data.id = FourCC('d', 'a', 't', 'a');
  if (file.seek(contents, SEEK_SET) != contents ||
      file.descend(data, &parent, platform::Find::Chunk) != platform::kRiffOk)
    return kRcNoData;
  out.data = data;
  out.dataOffset = data.dataOffset;
  out.storedDataLength = data.size;

  const int64_t present = std::max<int64_t>(0, fileSize - int64_t(data.dataOffset));
  const uint32_t frame = out.format.blockAlign > 0 ? out.format.blockAlign : 1;
  auto wholeFrames = [&](int64_t n) {
    n = std::min<int64_t>(n, UINT32_MAX);
    return uint32_t(n - n % frame);
  };
  // What follows a data chunk whose length is still 0, up to the end of the RIFF
  // chunk: samples of a recording that was never finished, unless it reads as the
  // next chunk (a printable id whose length fits) of a data chunk that is empty.
  const int64_t parentEnd = std::min<int64_t>(fileSize, int64_t(parent.dataOffset) + parent.size);
  const int64_t inside = std::max<int64_t>(0, parentEnd - int64_t(data.dataOffset));
  auto unfinished = [&]() {
    if (data.size != 0 || inside <= 0) return false;
    if (inside < 8) return true;
    uint8_t head[8];
    if (file.seek(data.dataOffset, SEEK_SET) != int64_t(data.dataOffset) || file.read(head, 8) != 8)
      return false;
    const bool printable =
        std::all_of(head, head + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
    const uint32_t length = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                            uint32_t(head[7]) << 24;
    return !(printable && int64_t(length) + 8 <= inside);
  };
  if (int64_t(data.size) > present) {
    out.dataLength = wholeFrames(present);
    out.recovered = true;
  } else if (unfinished()) {
    out.dataLength = wholeFrames(inside);
    out.recovered = true;
  } else {
    out.dataLength = data.size;
  }

  // A second "data" chunk after the first (whose samples no reader would play).
  if (!out.recovered) {
    const int64_t after = int64_t(data.dataOffset) + data.size + (data.size & 1u);
    platform::ChunkInfo more;
    more.id = FourCC('d', 'a', 't', 'a');
    out.extraDataChunk = after + 8 <= parentEnd && file.seek(after, SEEK_SET) == after &&
                         file.descend(more, &parent, platform::Find::Chunk) == platform::kRiffOk;
  }

  const int64_t storedEnd = int64_t(data.dataOffset) + data.size + (data.size & 1u);
  out.dataLast = out.recovered || storedEnd >= fileSize;
  const WaveFormat& f = out.format;
  out.canonical = !out.recovered && !out.extraDataChunk && out.dataLast && f.formatTag == 1 &&
                  IsRecordingFormat(f) && f.avgBytesPerSec == kBytesPerSecond &&
                  f.blockAlign == 2 && (data.size & 1u) == 0 && riff.dataOffset == 8 &&
                  out.fmtLength == 16 && out.dataOffset == kHeaderBytes &&
                  int64_t(riff.size) == fileSize - 8;

  if (file.seek(out.dataOffset, SEEK_SET) != int64_t(out.dataOffset)) return kRcNoData;
  return IsRecordingFormat(out.format) ? kRcOk : kRcNotRecordingFormat;
}

}  // namespace base
