#pragma once
// c_book_file_update: the book file on disk and the files beside it, for the wave
// audio manager. It holds the lock of a book open for editing, completes or removes
// what a killed update left, rebuilds a book of another layout into the recording
// layout before it is recorded into, owns this desk's take file (and keeps it under a
// name of its own when a merge fails), runs the book file update after a recording,
// a cut or a range edit (the rebuild through a work file, the mark file, the undo
// checkpoint), and does the file steps of undo and of delete.
//
// A rebuild writes the new book file into a work file beside it, makes it durable and
// renames it over the book file in one step, so the book file is at every moment
// either the old one or the new one, whole; the mark file of the new book is on disk
// beside it before that rename. Until the rename the take is kept.
//
// The manager owns one and forwards to it under the operations' names. While an
// update runs, the devices and the open book file stay the manager's: the update
// asks for them to be closed and opened again through BookTransport, reads the old
// book through the player (its owner), and reports through the manager's listener.
// Engine thread only; lives as long as the manager.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result_code.h"
#include "platform/file_lock.h"

namespace base {
class c_reporter;
}
namespace platform {
class Shell;
class Progress;
}  // namespace platform
namespace phrase {
class c_phrase_manage;
}
namespace correction {
class RBFilter;
}

namespace audio {

class c_play_wave_file_operation;
class EngineListener;
struct BookFiles;

// The proofreading link's part in undo and delete: closes the notes of a file
// before they are replaced or removed.
class ProofreadCloser {
 public:
  virtual ~ProofreadCloser() = default;
  virtual void CloseProofFile(const std::string& profPath) = 0;
};

// What an update asks of the transport that holds the book file and the devices.
class BookTransport {
 public:
  virtual ~BookTransport() = default;
  // The recorder's file gets its header and lengths and is let go; the capture
  // device is closed.
  virtual base::ResultCode FinishCapture() = 0;
  // The playback device is closed; the book file stays open for reading.
  virtual base::ResultCode CloseOutput() = 0;
  // The book file is closed before it is replaced.
  virtual base::ResultCode ReleaseBook() = 0;
  // The book file, the playback device, this desk's take and the capture device are
  // opened again after the book file was closed or replaced.
  virtual base::ResultCode ReopenBook() = 0;
  // Whether the recorder still writes into the book file.
  virtual bool SharesBook() const = 0;
  // The phase the phrase manager sees while it updates the table.
  virtual void SetPhase(int32_t state) = 0;
  virtual EngineListener& Listener() = 0;
};

// One book file update: what changed and how.
struct BookUpdate {
  std::string book;         // the open book file
  int32_t mode = 0;         // the run or edit (base::RunMode)
  int32_t state = 0;        // the phase it stopped in (the phrase manager reads it)
  bool rangeKnown = false;  // false: the mode changes no range of its own (refused)
  uint32_t a = 0, b = 0;    // the byte range of the old data that changed
  uint32_t takeLength = 0;  // bytes recorded into the take (take modes)
  float factor = 0;         // a range through the filter: its factor and type
  int32_t type = 0;
};

class c_book_file_update {
 public:
  c_book_file_update(base::c_reporter& reporter, platform::Shell& shell,
                     platform::Progress& progress, c_play_wave_file_operation& player,
                     phrase::c_phrase_manage& phrase, correction::RBFilter& filter,
                     BookTransport& transport);

  // Before a book is opened for editing: its lock (kRcEditRefused when another desk
  // holds it, with the message shown), then what a killed update left beside it.
  base::ResultCode PrepareForEditing(const BookFiles& files);
  bool LockHeld() const { return m_BookLock.held(); }
  void Unlock() { m_BookLock.unlock(); }

  // The recording format, the 44-byte header and the data last: otherwise the file
  // is rebuilt in that layout before it is opened for recording. kRcEditRefused for
  // a file that a rebuild would cut short (a second data chunk).
  base::ResultCode NormaliseForRecording(const std::string& path);

  // This desk's take file, created empty in the private take folder when there is
  // none (kRcEditRefused, with the message shown, when the folder cannot be used).
  base::ResultCode Get_TakePath(std::string& path);
  const std::string& TakeFile() const { return m_TakeFile; }
  // Removes the take file (the book is closed).
  void DropTakeFile();
  // The take stays in the take folder for good (a take never merged at shut-down).
  void LeaveTake();
  // Where a take that could not be merged was kept ("" when none was).
  const std::string& KeptTakePath() const { return m_KeptTake; }

  // The mark file of book, written; a damaged one is kept aside first.
  base::ResultCode WriteMarks(const std::string& book);
  // The working backup of the book file (<book>.wkbk), the undo backup of a mark file
  // (X.mrk.bak), or the undo backup from a working backup (.wkbk to .bak).
  base::ResultCode Make_Backup(const std::string& path, const std::string& book);

  // The update after a recording, cut or range edit, with the undo checkpoint; shift
  // is how far the audio after the change moved. Any failure leaves the book file as
  // it was, keeps the take and opens the book again.
  base::ResultCode File_UpDate(const BookUpdate& update, double& shift);

  // Undo: whether the undo backup can take the book's place (a message when not).
  base::ResultCode CheckUndoBackup(const std::string& book);
  // The file steps of undo, the book closed: the backups replace the book, its mark
  // file and its notes. On a failure (reported) failedFile names the file and
  // bookChanged tells whether the book was replaced already.
  bool RestoreFiles(const std::string& book, ProofreadCloser* proof, std::string& failedFile,
                    bool& bookChanged);
  // The file steps of delete, the book closed: the book, its mark file and notes to
  // the trash, the backups removed. kRcFailed (nothing changed) when the book cannot go.
  base::ResultCode DeleteFiles(const std::string& book, ProofreadCloser* proof);

  // Called with the name of each step of an update that puts something on disk,
  // before the step (tests stop the update there as a crash would).
  void Set_UpdateStepHook(void (*hook)(const char* step)) { m_StepHook = hook; }

 private:
  base::ResultCode Fail(const char* module, const char* text, base::ResultCode code);
  void RecoverInterruptedUpdate(const BookFiles& files);
  base::ResultCode NewTakeFile(std::string& path);
  // Keeps the take of a failed merge under a name that the next open does not reuse.
  void KeepTake();
  // The rebuild of File_UpDate through the work file.
  base::ResultCode Rebuild(const BookUpdate& u, uint32_t takeLength);
  // The mark file's and the notes' undo backups, the book's removed first (the three
  // are one set); false when the mark file's could not be made.
  bool BackUpMarksForUndo(const BookFiles& files);
  // The working backup becomes the undo backup, when the mark file's was made.
  void PromoteWorkingBackup(const BookFiles& files, bool marksBacked);
  // Moves or copies for the undo checkpoint (a rename where the copy would be
  // replaced at once).
  base::ResultCode MoveBackup(const std::string& from, const std::string& to);
  void UpdateStep(const char* step) const {
    if (m_StepHook) m_StepHook(step);
  }

  base::c_reporter& m_Reporter;
  platform::Shell& m_Shell;
  platform::Progress& m_Progress;
  c_play_wave_file_operation& m_Player;
  phrase::c_phrase_manage& m_Phrase;
  correction::RBFilter& m_Filter;
  BookTransport& m_Transport;

  std::string m_TakeFile;
  std::string m_KeptTake;
  std::vector<uint8_t> m_CopyBuffer;  // one chunk of a range through the filter
  platform::FileLock m_BookLock;      // held while a book is open for editing
  void (*m_StepHook)(const char* step) = nullptr;
};

}  // namespace audio
