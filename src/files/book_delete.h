#pragma once
// Deleting a book file that the desk does not hold open: the WAV, its mark file and
// its proofreading file go to the user's trash (where the file manager can restore
// them), the undo and working backups are removed outright. Engine thread only.

#include <string>

namespace platform {
class Shell;
}

namespace files {

// Moves the WAV at path to the trash, then its mark and proofreading files, and
// removes its backups. False when the WAV could not be moved: then nothing was
// changed. A side file that cannot be moved stays where it is (the WAV is gone).
bool TrashBookFile(platform::Shell& shell, const std::string& path);

// Removes the backups beside the book file at path: the undo backups (book, mark and
// proofreading files) and the working backups of the book and the mark file. A link
// in their place is removed, never followed.
void RemoveBookBackups(const std::string& path);

}  // namespace files
