#pragma once
// NewWaveFile: one new book file in the recording layout, assembled from byte ranges
// of the data of other WAV files and put in place only when it is whole. The file is
// written beside its target under a unique name (platform::BesideFile), finished
// (both chunk lengths written, flushed to disk), and then linked into the target's
// name, which must still be free: an existing file is never replaced. A NewWaveFile
// that is not committed removes what it wrote, so a failed write (a full disk)
// leaves nothing behind.
//
// Owns its file until Commit() or destruction; not copyable. Engine thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "base/wave_writer.h"
#include "platform/riff_file.h"
#include "platform/safe_file.h"

namespace files {

class NewWaveFile {
 public:
  // Blocks are copied this many bytes at a time (one second of the recording format).
  static constexpr uint32_t kBlockBytes = 44100;

  explicit NewWaveFile(std::string target);
  NewWaveFile(const NewWaveFile&) = delete;
  NewWaveFile& operator=(const NewWaveFile&) = delete;

  // Creates the file beside the target with the recording-format header; false when
  // it cannot be made.
  bool Begin();
  // Appends length bytes of source from offset, in blocks of kBlockBytes; afterBlock
  // is called after every block with whether it was the last one. False when the
  // source ends early or a write falls short.
  bool Append(platform::RiffFile& source, uint64_t offset, uint32_t length,
              const std::function<void(bool last)>& afterBlock);
  // Writes the lengths, flushes and closes the file (still under its own name).
  bool Finish();
  // Puts the finished file in the target's place when nothing is there; false (the
  // file removed) otherwise.
  bool Commit();
  // Removes the new file (also done by the destructor before Commit()).
  void Discard();

  const std::string& target() const { return target_; }
  uint64_t dataBytes() const { return written_; }

 private:
  std::string target_;
  platform::BesideFile beside_;
  base::WaveOut out_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace files
