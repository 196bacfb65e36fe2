// c_phrase_manage: the whole-file analysis by silence, and the silence count before a
// record start. Both read with the one buffer of the manager.

#include <algorithm>
#include <cstdio>

#include "base/wave_format.h"
#include "phrase/block_level.h"
#include "phrase/phrase_manage.h"
#include "platform/riff_file.h"

namespace phrase {

namespace {

uint16_t InitialPhrase(const std::vector<uint32_t>& t) {
  return t.size() >= 2 && t[1] == 0 ? 1 : 0;  // an empty phrase 0: the sound begins at once
}

}  // namespace

ResultCode c_phrase_manage::Set_AllPhrase_info(const std::string& wavPath,
                                               uint16_t& initialPhrase) {
  const char* module = "Set_AllPhrase_info";
  if (wavPath.empty()) return Fail(module, "引数エラー", base::kRcFilePath, base::kRcFilePath);
  if (DataLength() == 0) {
    initialPhrase = kNoPhrase;
    return base::kRcOk;
  }
  initialPhrase = InitialPhrase(m_.phrase_point);
  if (m_.need_analysis == 0) {  // the table came from the mark file
    m_.need_analysis = 1;
    return base::kRcOk;
  }
  ResultCode r = AnalyseFile(wavPath);
  if (r == base::kRcOk) initialPhrase = InitialPhrase(m_.phrase_point);
  return r;
}

ResultCode c_phrase_manage::AnalyseFile(const std::string& wavPath) {
  const char* module = "Set_AllPhrase_info";
  platform::RiffFile file;
  if (file.open(wavPath, platform::OpenMode::Read) != platform::kRiffOk ||
      file.seek(wave_.Get_DataOffset(), SEEK_SET) < 0)
    return Fail(module, "Waveファイルオープンエラー", base::kRcFilePath, base::kRcWaveOpen);

  std::vector<uint32_t>& t = m_.phrase_point;
  t.assign(1, 0);
  const int64_t split = int64_t(m_.silent_zone_count) + 1;  // silent blocks that end a phrase
  int64_t silent = split;  // so that the first loud block of the file starts a phrase
  const uint32_t length = DataLength();

  const bool shown = progress_.create();
  if (shown) {
    progress_.setCaption("フレーズ情報取得中...");
    progress_.setRange(0, int(std::max<uint32_t>(1, length / kChunkBytes)));
  }
  int16_t* samples = buffer_.data();
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(kChunkBytes, length - done);
    if (file.read(samples, int32_t(n)) != int32_t(n)) {
      file.close();
      if (shown) progress_.close();
      return Fail(module, "Waveファイル読み込みエラー", base::kRcWaveRead, base::kRcWaveRead);
    }
    SamplesFromLittleEndian(samples, n / 2);
    for (uint32_t at = 0; at < n; at += kBlockBytes) {
      const uint32_t bytes = std::min(kBlockBytes, n - at);
      if (!IsLoud(PeakRange(samples + at / 2, bytes / 2))) {
        ++silent;
        continue;
      }
      // The phrase begins one block before its first loud block, with 0.1 s of silence.
      const uint32_t block = done + at;
      if (silent >= split) t.push_back(block == 0 ? 0 : block - kBlockBytes);
      silent = 0;
    }
    done += n;
    if (shown) progress_.stepTo(int(std::max(done, kChunkBytes) / kChunkBytes));
  }
  file.close();
  if (shown) progress_.close();
  return base::kRcOk;
}

bool c_phrase_manage::ReadBlockLoud(const platform::RiffFile& file, int64_t offset, bool& loud) {
  int16_t* samples = buffer_.data();
  if (file.readAt(offset, samples, int32_t(kBlockBytes)) != int32_t(kBlockBytes)) return false;
  SamplesFromLittleEndian(samples, kBlockBytes / 2);
  loud = IsLoud(PeakRange(samples, kBlockBytes / 2));
  return true;
}

ResultCode c_phrase_manage::Set_SilentZone_Count(uint32_t recordStart) {
  const char* module = "Set_SilentZone_Count";
  platform::RiffFile* file = nullptr;
  if (wave_.Get_FileHandle(file) != base::kRcOk || file == nullptr) return base::kRcFailed;
  // At most 3 s before the start: every whole block from there up to the start.
  const uint32_t window = 30 * kBlockBytes;
  const uint32_t from = recordStart >= window ? recordStart - window : 0;
  // The file is the player's: it is read at positions, and its own position is left
  // where the player has it.
  const int64_t first = int64_t(wave_.Get_DataOffset()) + from;
  uint32_t counter = 30;
  const uint32_t blocks = std::min<uint32_t>(30, (recordStart - from) / kBlockBytes);
  for (uint32_t k = 0; k < blocks; ++k) {
    bool loud = false;
    if (!ReadBlockLoud(*file, first + int64_t(k) * kBlockBytes, loud))
      return Fail(module, "Waveファイル読み込みエラー", base::kRcWaveRead, base::kRcWaveRead);
    counter = loud ? 0 : counter + 1;
  }
  m_.silent_block_count = counter;
  m_.rec_phrase_point.clear();
  return base::kRcOk;
}

}  // namespace phrase
