#include "files/new_wave_file.h"

#include <algorithm>
#include <cstdio>

namespace files {

NewWaveFile::NewWaveFile(std::string target) : target_(std::move(target)) {}

bool NewWaveFile::Begin() {
  beside_ = platform::BesideFile(target_);
  if (!beside_.isOpen()) return false;
  if (base::CreateEmptyWave(beside_.path(), out_) != platform::kRiffOk) {
    failed_ = true;
    beside_.discard();
    return false;
  }
  return true;
}

bool NewWaveFile::Append(platform::RiffFile& source, uint64_t offset, uint32_t length,
                         const std::function<void(bool last)>& afterBlock) {
  if (failed_ || !out_.file.isOpen()) return false;
  // The RIFF lengths are 32-bit: the header and the data must fit.
  if (written_ + length > uint64_t(UINT32_MAX) - base::kHeaderBytes) {
    failed_ = true;
    return false;
  }
  if (source.seek(int64_t(offset), SEEK_SET) != int64_t(offset)) {
    failed_ = true;
    return false;
  }
  // The kernel copies many blocks per call; the caller still hears of every block.
  constexpr uint32_t kBlocksPerCopy = 64;
  uint32_t done = 0;
  while (done < length) {
    const uint32_t bytes = std::min(kBlockBytes * kBlocksPerCopy, length - done);
    if (out_.file.copyFrom(source, bytes) != int64_t(bytes)) {
      failed_ = true;
      return false;
    }
    const uint32_t end = done + bytes;
    while (done < end) {
      done += std::min(kBlockBytes, end - done);
      if (afterBlock) afterBlock(done == length);
    }
    written_ += bytes;
  }
  return true;
}

bool NewWaveFile::Finish() {
  if (failed_ || !out_.file.isOpen()) {
    out_.file.close();
    failed_ = true;
    return false;
  }
  if (base::FinishWave(out_) != platform::kRiffOk || !beside_.keepTargetMode()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool NewWaveFile::Commit() {
  if (failed_ || out_.file.isOpen()) {
    Discard();
    return false;
  }
  // FinishWave has made the data durable; the commit flushes the folder.
  return beside_.commit(false, platform::BesideFile::Place::KeepOther);
}

void NewWaveFile::Discard() {
  out_.file.close();
  beside_.discard();
  failed_ = true;
}

}  // namespace files
