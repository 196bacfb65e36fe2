#pragma once
// c_wave_audio_manage: the state machine between the desk and the two devices. It
// holds the open book file and the take file, turns a command (play, record, pause,
// resume, stop) and the IN/OUT selection into a run of one mode, drives the player
// and the recorder through the phases of that run from the device notifications,
// keeps the current position, and after a recording, cut or range edit rebuilds the
// book file and moves the undo checkpoint.
//
// It owns the run-state record (the RunState base), which the phrase manager reads.
// One instance lives as long as the program; start-up makes it with the player, the
// recorder, the phrase manager and the filter (which outlive it) and the services it
// reports and works through. Engine thread only; device notifications arrive through
// Reception_WinProc_Play / Reception_WinProc_Rec one at a time. Nothing is allocated
// per notification.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result_code.h"
#include "base/run_state.h"
#include "platform/audio_device.h"
#include "platform/event_sink.h"
#include "platform/file_lock.h"
#include "platform/wave_header.h"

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
class c_rec_wave_file_operation;
struct BookFiles;

// The proofreading link's part in undo and delete: closes the notes of a file
// before they are replaced or removed.
class ProofreadCloser {
 public:
  virtual ~ProofreadCloser() = default;
  virtual void CloseProofFile(const std::string& profPath) = 0;
};

class c_wave_audio_manage : public base::RunState {
 public:
  c_wave_audio_manage(base::c_reporter& reporter, platform::Shell& shell,
                      platform::Progress& progress, c_play_wave_file_operation& player,
                      c_rec_wave_file_operation& recorder, phrase::c_phrase_manage& phrase,
                      correction::RBFilter& filter);

  base::ResultCode Init();
  base::ResultCode File_Open(const std::string& path, int32_t openMode, int32_t deviceId,
                             platform::EventSink* notify);
  base::ResultCode File_Open_FileDeleteUse(const std::string& path, int32_t openMode,
                                           int32_t deviceId, platform::EventSink* notify);
  base::ResultCode Play_Preparation(uint32_t position, int32_t mode);
  base::ResultCode Rec_Preparation(uint32_t position, int32_t mode);
  base::ResultCode Pause(uint32_t position, int32_t recordFlag, int32_t mode);
  base::ResultCode Restart();
  base::ResultCode Stop(uint32_t& bytes, int32_t& passedBudget, uint32_t& bufferCount,
                        double& shift, int32_t& anythingRecorded);
  base::ResultCode Reception_WinProc_Play(platform::DeviceHandle device,
                                          platform::WaveHeader* header, int32_t& peakDb,
                                          int32_t& keepRunning);
  // lostBytes: the input the capture device lost before this buffer (a dropout);
  // a recording fills it with silence so that positions stay right.
  base::ResultCode Reception_WinProc_Rec(platform::DeviceHandle device,
                                         platform::WaveHeader* header, int32_t& filteredDb,
                                         int32_t& keepRunning, int32_t& grewPastEnd,
                                         int32_t& rawDb, uint32_t leadInBuffers,
                                         uint32_t lostBytes = 0);
  base::ResultCode Get_NowTime(uint32_t& position) const;
  base::ResultCode Get_StartTime(uint32_t& position) const;
  base::ResultCode Get_FilePath(std::string& path) const;
  base::ResultCode Get_Edit_Range(uint32_t& start, uint32_t& end);
  base::ResultCode Set_PlaySpeed(int32_t speedType);
  base::ResultCode Play_Phrase(uint16_t phraseNo);
  base::ResultCode InDevice_Control(int32_t on);
  base::ResultCode Term();

  // The book file update and undo.
  base::ResultCode File_UpDate(double& shift, uint32_t a, uint32_t b, float factor, int32_t type);
  base::ResultCode Delete_Phrase(double& shift, uint32_t& start, uint32_t& end);
  base::ResultCode Delete_Range(uint32_t a, uint32_t b, double& shift);
  base::ResultCode Filter_Range(uint32_t a, uint32_t b, double& shift, float factor, int32_t type);
  base::ResultCode Make_Backup(const std::string& path);
  base::ResultCode Get_TakePath(std::string& path);
  base::ResultCode File_Restore(platform::EventSink* notify, ProofreadCloser* proof,
                                int32_t undoKind);
  base::ResultCode File_Delete(platform::EventSink* notify, ProofreadCloser* proof);

  // Where the beep buffers of the current run were queued (the player's read
  // positions), oldest first; room for a few runs is reserved once.
  std::vector<uint32_t>& BeepLog() { return m_BeepLog; }
  // The pause with the checkpoint shown at the end of an update (1000 ms).
  void Set_CheckpointPause(int milliseconds) { m_CheckpointPauseMs = milliseconds; }
  // Where a take that could not be merged was kept ("" when none was).
  const std::string& KeptTakePath() const { return m_KeptTake; }
  // Called with the name of each step of a book file update that puts something on
  // disk, before the step (tests stop the update there as a crash would).
  void Set_UpdateStepHook(void (*hook)(const char* step)) { m_StepHook = hook; }

  // Fields (the run-state fields are those of the RunState base).
  std::string m_BookFile;
  int32_t m_OpenMode = 0;
  std::string m_TakeFile;
  int32_t m_SpeedType = 2;
  int32_t m_PhaseCount = 0;
  int32_t m_OutPos = -1;
  int32_t m_DeviceId = 0;
  platform::EventSink* m_NotifyWnd = nullptr;
  int32_t m_SkipDone = 0;
  int32_t m_LastPeakDb = 0;

 private:
  friend class WaveAudioTestAccess;
  base::ResultCode Fail(const char* module, const char* text, base::ResultCode code);
  // Opens the book file in the player, the devices and the take file and makes the
  // working backup; a first open also reads the mark file, a reopen checks that the
  // recorder does not hold the book file.
  base::ResultCode OpenBook(const std::string& path, int32_t openMode, int32_t deviceId,
                            platform::EventSink* notify, bool firstOpen);
  // Closes the take file, the capture device, the book file and the playback device.
  base::ResultCode CloseDevicesAndFiles(bool writeMarks);
  void ClearFields();
  bool Sharing() const;
  // a..b lies inside the data and both are whole sample frames.
  bool WholeFrameRange(uint32_t a, uint32_t b) const;
  // Points the recorder at the book file, positioned at the record start.
  base::ResultCode ShareBook(uint32_t start);
  base::ResultCode StartCapture(uint32_t budget, int32_t limit, int32_t write);
  // The recording format, the 44-byte header and the data last: otherwise the file
  // is rebuilt in that layout before it is opened for recording.
  base::ResultCode NormaliseForRecording(const std::string& path);
  // Writes the chunk lengths of the book file during an in-place recording.
  void CheckpointInPlace();
  // The rebuild of File_UpDate through the work file.
  base::ResultCode Rebuild(uint32_t a, uint32_t b, uint32_t takeLength, float factor, int32_t type);
  // Keeps the take of a failed merge under a name that the next open does not reuse.
  void KeepTake();
  // Opens the book file, the playback device, a new take and the capture device
  // again after the book file has been closed (its devices closed too).
  base::ResultCode ReopenAfterUpdate();
  // Moves or copies for the undo checkpoint (a rename where the copy would be
  // replaced at once).
  base::ResultCode MoveBackup(const std::string& from, const std::string& to);
  bool CopyForBackup(const std::string& from, const std::string& to);
  std::string BookBase() const;  // the book path without ".wav"
  static std::string WithoutWav(const std::string& path);
  // Before a book is opened for editing: its lock, then what a killed update left.
  base::ResultCode PrepareForEditing(const BookFiles& files);
  void RecoverInterruptedUpdate(const BookFiles& files);
  // A take file of this desk's own, created empty in the take folder.
  base::ResultCode NewTakeFile(std::string& path);
  void DropTakeFile();
  // The mark file of the open book, written; a damaged one is kept aside first.
  base::ResultCode WriteMarks();
  void UpdateStep(const char* step) const {
    if (m_StepHook) m_StepHook(step);
  }
  static int PeakDb(const platform::WaveHeader& header, uint32_t bytes);
  // The byte range a run of mode changed, from the IN and OUT starts (-1: unset);
  // false for a mode that changes no range of its own.
  bool ChangedRange(int32_t mode, int32_t inStart, int32_t outStart, uint32_t& a, uint32_t& b) const;

  base::c_reporter& m_Reporter;
  platform::Shell& m_Shell;
  platform::Progress& m_Progress;
  c_play_wave_file_operation& m_Player;
  c_rec_wave_file_operation& m_Recorder;
  phrase::c_phrase_manage& m_Phrase;
  correction::RBFilter& m_Filter;

  std::vector<uint32_t> m_BeepLog;
  int m_CheckpointPauseMs = 1000;
  std::string m_KeptTake;
  uint32_t m_RecordFilePos = 0;     // in-place: where the next buffer goes (data offset based)
  uint32_t m_UnflushedBytes = 0;    // in-place: written since the lengths were last written
  std::vector<uint8_t> m_CopyBuffer;  // one chunk of a range through the filter
  platform::FileLock m_BookLock;      // held while a book is open for editing
  void (*m_StepHook)(const char* step) = nullptr;
};

}  // namespace audio
