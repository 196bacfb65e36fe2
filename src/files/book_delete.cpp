/*
 * Derives a book's side-file and backup paths from its WAV path alone, so they can still be worked
 * out once the WAV is in the trash.
 */
#include "files/book_delete.h"

#include "audio/book_files.h"
#include "platform/safe_file.h"
#include "platform/shell.h"

namespace files {

bool TrashBookFile(platform::Shell& shell, const std::string& path) {
  const audio::BookFiles files(path);
  // The WAV goes first, so a refusal returns before its companions are touched.
  if (platform::KindOf(path) == platform::EntryKind::None || !shell.moveToTrash(path)) return false;
  for (const std::string& side : {files.mark(), files.prof()})
    if (platform::KindOf(side) != platform::EntryKind::None) shell.moveToTrash(side);
  RemoveBookBackups(path);
  return true;
}

void RemoveBookBackups(const std::string& path) {
  const audio::BookFiles files(path);
  for (const std::string& backup :
       {files.undo(), files.markUndo(), files.profUndo(), files.working(), files.mark() + ".wkbk"})
    platform::RemoveFileOrLink(backup);
}

}  // namespace files
