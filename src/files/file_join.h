#pragma once
// JoinBookFiles: writes a new book file that holds the data of file 1 followed by
// the data of file 2, in the recording layout. Both sources must be in the
// recording format; they may lie in any folder and are never changed, and the new
// file gets no side files. It is written beside its target and put in place only
// when it is whole (the target name must still be free): a failure (a full disk, a
// source that cannot be read) leaves nothing. The progress window shows
// "ファイル結合中..." over total ÷ 44100 steps, one after every full second copied.
// Engine thread only; the progress lets events through.

#include <cstdint>
#include <string>

#include "base/result_code.h"

namespace base {
class c_reporter;
}
namespace platform {
class Progress;
}

namespace files {

// What the join dialog checks of a source before it joins.
struct JoinSource {
  uint32_t fmtBytes = 0;   // the bytes of the "fmt " chunk read (at most 18)
  uint32_t dataBytes = 0;  // the whole sample frames of its data
};
// True when path is a WAV in the recording format (channels, rate, bits); fills info.
bool ReadJoinSource(const std::string& path, JoinSource& info);

// 0 when the joined file was written; else a failure (logged, no message shown):
// kRcWaveOpen or the reader's code for a source that cannot be read,
// kRcNotRecordingFormat for a source in another format, kRcParameter when the two
// together exceed what one WAV file can hold, kRcWaveWrite when the new file could not
// be written.
base::ResultCode JoinBookFiles(const std::string& file1, const std::string& file2,
                               const std::string& joined, platform::Progress& progress,
                               base::c_reporter& reporter);

}  // namespace files
