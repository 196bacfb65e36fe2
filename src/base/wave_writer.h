#pragma once
// Writing files in the recording layout by copying rather than by capture (work
// files, new, split and joined files): CreateEmptyWave makes the 44-byte header and
// leaves the file open at the data offset; the caller appends samples; FinishWave
// writes both chunk lengths, makes the file durable and closes it. Neither logs nor
// shows anything: callers report failures in their own words.

#include <string>

#include "platform/riff_file.h"

namespace base {

struct WaveOut {
  platform::RiffFile file;
  platform::ChunkInfo riff;
  platform::ChunkInfo data;
};

// 0, or the file layer's error (the open's, or kRiffCannotWrite for a short write,
// in which case the file is closed again).
int CreateEmptyWave(const std::string& path, WaveOut& out);
// 0, or the file layer's error. The file is closed afterwards in every case.
int FinishWave(WaveOut& out);

}  // namespace base
