#pragma once
// BookFiles: the names of a book file and of every file beside it. X is the book's
// path without its ".wav" suffix, which is recognised in any letter case ("Ch1.Wav"
// gives "Ch1"); the user's spelling of the rest is kept. A name without that suffix
// ("b.wave") keeps its whole name as X.
//
//   X.mrk                    the phrase and mark table
//   X.prof                   the proofreading notes
//   <book>.wkbk              working backup (the book as of the last open or change)
//   <book>.bak, X.mrk.bak, X.prof.bak   the undo backups
//   X.MorivaWork             the work file a rebuilt book is written into
//   X.mrk.MorivaWork         the mark file of a rebuilt book, on disk before the
//                            rebuilt book is renamed into place
//   X.MorivaLock             the lock held while a desk edits the book
//   X.mrk.damaged-<time>     a mark file that could not be read, kept aside
//   <book>.damaged-<time>    a damaged book file kept aside when it was rebuilt
//
// A value type; pure, any thread.

#include <string>
#include <string_view>

#include "base/result_code.h"
#include "base/wave_writer.h"

namespace audio {

// File_Open for editing was refused (a message was shown; the file is not open). The
// book may still be opened for playback only.
inline constexpr base::ResultCode kRcEditRefused = 66;

struct BookFiles {
  explicit BookFiles(std::string bookPath);

  // Whether path ends in ".wav" in any letter case.
  static bool HasWavSuffix(std::string_view path);
  // path without a final ".wav" in any letter case; path itself without one.
  static std::string StripWav(const std::string& path);
  // The local time as "YYYYmmdd-HHMMSS", for names of files kept aside.
  static std::string Stamp();

  std::string book;  // the book file as opened
  std::string base;  // X

  std::string mark() const { return base + ".mrk"; }
  std::string prof() const { return base + ".prof"; }
  std::string working() const { return book + ".wkbk"; }
  std::string undo() const { return book + ".bak"; }
  std::string markUndo() const { return base + ".mrk.bak"; }
  std::string profUndo() const { return base + ".prof.bak"; }
  std::string work() const { return base + ".MorivaWork"; }
  std::string markWork() const { return base + ".mrk.MorivaWork"; }
  std::string lock() const { return base + ".MorivaLock"; }
  std::string damagedMark(const std::string& stamp) const { return base + ".mrk.damaged-" + stamp; }
  std::string damagedBook(const std::string& stamp) const { return book + ".damaged-" + stamp; }
};

// Creates the work file path anew in the recording layout (CreateEmptyWave), never
// through a link in its place and never into a file that was already there: 0, or
// the file layer's error.
int CreateWorkWave(const std::string& path, base::WaveOut& out);
// Whether path is a regular file (not a link) that reads as a WAV file of the
// recording format; undamaged also asks for whole sample frames and stored lengths
// that needed no repair.
bool IsRecordingWav(const std::string& path, bool undamaged);

}  // namespace audio
