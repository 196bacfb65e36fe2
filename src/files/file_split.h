#pragma once
// SplitBookFile: cuts a book file at a byte position of its data into two new book
// files, the data before the point and the data from it on, each in the recording
// layout. The source and its side files are never changed, and the new files get no
// side files. Both new files are written beside their targets and put in place only
// when both are whole; a failure (a full disk) leaves neither. The progress window
// shows "ファイル分割中..." over data ÷ 44100 steps, one after every second copied
// that does not end a file. Engine thread only; the progress lets events through.

#include <string>

#include "base/result_code.h"

namespace base {
class c_reporter;
}
namespace platform {
class Progress;
}

namespace files {

// 0 when both files were written; else a failure (logged, no message shown):
// kRcParameter for a point that is not a whole frame inside the data, kRcWaveOpen or
// the reader's code for a source that cannot be read, kRcNotRecordingFormat for a
// source in another format, kRcWaveWrite when a new file could not be written.
base::ResultCode SplitBookFile(const std::string& source, uint32_t point, const std::string& file1,
                               const std::string& file2, platform::Progress& progress,
                               base::c_reporter& reporter);

}  // namespace files
