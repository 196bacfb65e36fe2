#pragma once
// Whether the desk may change a book folder and a book file, asked the way the
// operator expects: a folder or WAV file whose owner may not write it ("read-only")
// is offered to be made writable, and what cannot be written is opened for
// playback only with a message that says so. Engine thread only; the questions and
// messages go through the reporter.

#include <functional>
#include <string>

#include "files/book_folder.h"

namespace base {
class c_reporter;
}
namespace platform {
class Shell;
}

namespace files {

// 0 when a file can be created in the folder, 1 for playback only. The probe is
// BookFolder::ProbeWrite unless one is given (tests stand in for a folder that
// refuses even the superuser). A folder on a read-only medium is never offered to be
// made writable.
int ProbeFolderWritable(const std::string& folder, platform::Shell& shell,
                        base::c_reporter& reporter,
                        const std::function<BookFolder::Probe()>& probe = {});

// 0 when the WAV at path can be edited, 1 when its editing is locked. A WAV that may
// be edited has its mark and proofreading files made writable too.
int ProbeFileWritable(const std::string& path, platform::Shell& shell, base::c_reporter& reporter);

}  // namespace files
