#pragma once
// c_wave_audio_manage: the transport, the state machine between the desk and the two
// devices. It turns a command (play, record, pause, resume, stop) and the IN/OUT
// selection into a run of one mode, drives the player and the recorder through the
// phases of that run from the device notifications, and keeps the current
// position. The book file and its devices are opened and closed here; what happens
// to the files on disk (the update after a recording, cut or range edit, the undo
// checkpoint, undo, delete, the take file, the lock) is c_book_file_update's, to
// which the operations of that name forward.
//
// It owns the run-state record, which the phrase manager and the desks read
// (State()); only the manager writes it. What changed (position, run state, levels,
// the end of a run) is told to the listener (SetListener) from inside the call that
// changed it. One instance lives as long as the program; start-up makes it with the
// player, the recorder, the phrase manager and the filter (which outlive it) and the
// services it reports and works through. Engine thread only; device notifications
// arrive through Reception_WinProc_Play / Reception_WinProc_Rec one at a time.
// Nothing is allocated per notification.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/book_file_update.h"
#include "audio/engine_listener.h"
#include "base/result_code.h"
#include "base/run_state.h"
#include "platform/audio_device.h"
#include "platform/event_sink.h"
#include "platform/wave_header.h"

// The engine classes it works with are declared by book_file_update.h.
namespace audio {

class c_rec_wave_file_operation;

class c_wave_audio_manage : private base::RunState, private BookTransport {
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
                                         int32_t& keepRunning, int32_t& grewPastEnd, int32_t& rawDb,
                                         uint32_t leadInBuffers, uint32_t lostBytes = 0);
  base::ResultCode Get_NowTime(uint32_t& position) const;
  base::ResultCode Get_StartTime(uint32_t& position) const;
  base::ResultCode Get_FilePath(std::string& path) const;
  base::ResultCode Get_Edit_Range(uint32_t& start, uint32_t& end);
  base::ResultCode Set_PlaySpeed(int32_t speedType);
  base::ResultCode Play_Phrase(uint16_t phraseNo);
  base::ResultCode InDevice_Control(int32_t on);
  base::ResultCode Term();

  // The book file update and undo (c_book_file_update does the file work).
  base::ResultCode File_UpDate(double& shift, uint32_t a, uint32_t b, float factor, int32_t type);
  base::ResultCode Delete_Phrase(double& shift, uint32_t& start, uint32_t& end);
  base::ResultCode Delete_Range(uint32_t a, uint32_t b, double& shift);
  base::ResultCode Filter_Range(uint32_t a, uint32_t b, double& shift, float factor, int32_t type);
  base::ResultCode Make_Backup(const std::string& path);
  base::ResultCode Get_TakePath(std::string& path);
  base::ResultCode File_Restore(platform::EventSink* notify, ProofreadCloser* proof,
                                int32_t undoKind);
  base::ResultCode File_Delete(platform::EventSink* notify, ProofreadCloser* proof);

  // The run-state record (read only: the manager is its one writer).
  const base::RunState& State() const { return *this; }
  // Who hears what the engine did (nullptr: nobody); it must outlive the manager or
  // be unset first. Called on the engine thread, from inside the engine call.
  void SetListener(EngineListener* listener) { m_Listener = listener ? listener : &m_Silent; }
  // The listener set (one that hears nothing when none is).
  EngineListener& Listener() override { return *m_Listener; }

  // Where the beep buffers of the current run were queued (the player's read
  // positions), oldest first; room for a few runs is reserved once.
  std::vector<uint32_t>& BeepLog() { return m_BeepLog; }
  // Where a take that could not be merged was kept ("" when none was).
  const std::string& KeptTakePath() const { return m_Update.KeptTakePath(); }
  // Called with the name of each step of a book file update that puts something on
  // disk, before the step (tests stop the update there as a crash would).
  void Set_UpdateStepHook(void (*hook)(const char* step)) { m_Update.Set_UpdateStepHook(hook); }

  // The open book and the run, read only.
  const std::string& BookFile() const { return m_BookFile; }  // "" when none is open
  const std::string& TakeFile() const { return m_Update.TakeFile(); }
  int32_t OpenMode() const { return m_OpenMode; }
  int32_t SpeedType() const { return m_SpeedType; }
  int32_t OutPos() const { return m_OutPos; }  // start of the OUT phrase; -1 when unset

 private:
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
  static int PeakDb(const platform::WaveHeader& header, uint32_t bytes);
  // The byte range a run of mode changed, from the IN and OUT starts (-1: unset);
  // false for a mode that changes no range of its own.
  bool ChangedRange(int32_t mode, int32_t inStart, int32_t outStart, uint32_t& a,
                    uint32_t& b) const;
  // Tells the listener what changed in the run state since it was last told; every
  // public operation ends with it (Published).
  void Publish();
  struct Published {
    c_wave_audio_manage& m;
    ~Published() { m.Publish(); }
  };
  // The run ended by itself: keepRunning 0 for the caller, RunEnded for the listener.
  void EndRun(int32_t& keepRunning, base::ResultCode why);

  // BookTransport, for the update.
  base::ResultCode FinishCapture() override;
  base::ResultCode CloseOutput() override;
  base::ResultCode ReleaseBook() override;
  base::ResultCode ReopenBook() override;
  bool SharesBook() const override { return Sharing(); }
  void SetPhase(int32_t state) override { m_State = state; }

  base::c_reporter& m_Reporter;
  platform::Shell& m_Shell;
  platform::Progress& m_Progress;
  c_play_wave_file_operation& m_Player;
  c_rec_wave_file_operation& m_Recorder;
  phrase::c_phrase_manage& m_Phrase;
  correction::RBFilter& m_Filter;
  c_book_file_update m_Update;

  EngineListener m_Silent;  // heard when no listener is set
  EngineListener* m_Listener = &m_Silent;
  base::RunState m_Told;  // the run state as the listener last heard it

  std::string m_BookFile;
  int32_t m_OpenMode = 0;
  int32_t m_SpeedType = 2;
  int32_t m_PhaseCount = 0;
  int32_t m_OutPos = -1;
  int32_t m_DeviceId = 0;
  platform::EventSink* m_NotifyWnd = nullptr;
  int32_t m_SkipDone = 0;
  int32_t m_LastPeakDb = 0;
  std::vector<uint32_t> m_BeepLog;
};

}  // namespace audio
