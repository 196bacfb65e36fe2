/*
 * Chains the NewWaveFile steps without an Append, so no samples are written.
 */
#include "files/new_book_file.h"

#include "files/new_wave_file.h"

namespace files {

bool CreateNewBookFile(const std::string& path) {
  NewWaveFile file(path);
  return file.Begin() && file.Finish() && file.Commit();
}

}  // namespace files
