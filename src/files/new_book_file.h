#pragma once
// CreateNewBookFile: makes an empty book file (the 44-byte header of the recording
// layout, no samples) at path. It is written beside path and linked into place only
// when whole; an existing file at path is never replaced. Engine thread only.

#include <string>

namespace files {

// True when the new file is in place.
bool CreateNewBookFile(const std::string& path);

}  // namespace files
