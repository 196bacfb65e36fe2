#pragma once
// The one WAV header writer. WriteWaveHeader puts the header of the recording layout
// (RIFF/WAVE, a 16-byte "fmt " chunk, the "data" chunk header: 44 bytes) at the start
// of an open file, for the recorder's takes and for every file made by copying. For
// the latter, CreateEmptyWave makes the file and its header and leaves it open at
// the data offset; the caller appends samples; FinishWave writes both chunk lengths,
// makes the file durable and closes it. None of them logs or shows anything: callers
// report failures in their own words.

#include <string>

#include "base/wave_format.h"
#include "platform/riff_file.h"

namespace base {

// The step of the header that could not be written.
enum class HeaderStep { None, Riff, Fmt, FormatBlock, Data };

// Writes the header at the start of file (format's PCM fields in the format block)
// and leaves the file at the first sample. riff and data are the chunks made, which
// the writer ascends once the samples are in; their lengths are 0 until then.
HeaderStep WriteWaveHeader(platform::RiffFile& file, const WaveFormat& format,
                           platform::ChunkInfo& riff, platform::ChunkInfo& data);

struct WaveOut {
  platform::RiffFile file;
  platform::ChunkInfo riff;
  platform::ChunkInfo data;
};

// 0, or the file layer's error (the open's, or kRiffCannotWrite for a short write,
// in which case the file is closed again). format is the one in the header (a
// device's format, for what a device played).
int CreateEmptyWave(const std::string& path, WaveOut& out,
                    const WaveFormat& format = kRecordingFormat);
// 0, or the file layer's error. The file is closed afterwards in every case.
int FinishWave(WaveOut& out);

}  // namespace base
