#pragma once
// CNarra_BoothView: the recording desk. Owns every control of the desk (by control
// id, see control()), the desk state of the open book file (folder, file, position,
// phrase numbers, transport flags, settings) and the wind timer, and drives the
// engine objects it is given (wave audio manager, phrase manager, filter, mixer).
// Device notifications arrive as DeviceQEvent on this widget (QtEventSink posts
// them); key presses reach PreTranslateKey first through the application's event
// filter (CKeyFilter). Its member functions are split by concern across
// narra_booth_view_*.cpp.
//
// Made by the main frame, lives as long as it; StartUp() runs once when the frame
// first shows it, ShutDown() once when the frame closes. GUI thread only (which is
// the engine thread).

#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine_listener.h"
#include "audio/mixer_control.h"
#include "platform/device_event.h"
#include "platform/progress.h"

class QTimer;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace audio {
class c_audio_engine;
class c_rec_wave_file_operation;
}  // namespace audio
namespace base {
class c_reporter;
}
namespace correction {
class CorrectionStatusBox;
class LevelMeter;
class LevelRuler;
}  // namespace correction
namespace phrase {
class CWaveformCtrl;
}
namespace platform {
class AudioSystem;
class NamedMutex;
class Registry;
class SharedBlock;
class Shell;
}  // namespace platform
namespace audio {
class ProofreadCloser;
}
namespace proofread {
class CProofreadFileMap;
class CProofScreenDlg;
}  // namespace proofread

namespace app {

class CMainFrame;
class CDisplayLabel;
class QtEventSink;

// What start-up hands the view: the engine and the services it was made with.
struct ViewServices {
  audio::c_audio_engine& engine;
  base::c_reporter& reporter;
  platform::Shell& shell;
  platform::Registry& settings;
  platform::AudioSystem& audio;
};

// Control ids of dialog template 101.
namespace id {
enum : int {
  kSelect = 1000,
  kOpen = 1001,
  kNew = 1002,
  kDelete = 1003,
  kSplit = 1004,
  kJoin = 1019,
  kIn = 1005,
  kOut = 1006,
  kBack = 1007,
  kNext = 1008,
  kMark = 1009,
  kPause = 1010,
  kRec = 1011,
  kPlay = 1012,
  kStop = 1013,
  kRev = 1014,
  kFwd = 1015,
  kHead = 1016,
  kTail = 1017,
  kDisplaySwitch = 1018,
  kMarkSearch = 1020,
  kFileList = 1021,
  kPlayVolume = 1025,
  kMicVolume = 1026,
  kInNo = 1027,
  kOutNo = 1028,
  kPlayGroup = 1029,
  kMicGroup = 1030,
  kNowTime = 1031,
  kTotalTime = 1032,
  kCorrectionBox = 1035,
  kInputMeter = 1037,
  kNowNo = 1038,
  kDisplayFrame = 1039,
  kPhraseBox = 1040,
  kPhraseCaption = 1041,
  kInCaption = 1042,
  kOutCaption = 1043,
  kSectionText = 1045,
  kMarkSearchText = 1046,
  kOutputMeter = 1047,
  kFileName = 1048,
  kFolder = 1049,
  kTimeBox = 1050,
  kNowCaption = 1051,
  kTotalCaption = 1052,
  kMicText = 1053,
  kPlayText = 1054,
  kSpeedText = 1055,
  kStatusPanel = 1056,
  kUndo = 1113,
  kWaveform = 1115,
  kWaveScroll = 1116,
  kRuler = 1117,
  kWaveFrame = 1122,
  kFileArea = 1077,
  kFolderRow = 1078,
};
}  // namespace id

class CNarra_BoothView final : public QWidget, public audio::EngineListener {
  Q_OBJECT

 public:
  CNarra_BoothView(CMainFrame& frame, const ViewServices& services);
  ~CNarra_BoothView() override;

  // The widget of a control id (nullptr for an unknown id).
  QWidget* control(int id) const;
  bool enabled(int id) const;

  // Start-up and shut-down (in the order of the desk's life).
  void StartUp(const std::string& openPath = {}, uint32_t openPoint = 0);
  void ShutDown();
  bool startedUp() const { return m_StartedUp; }

  // The keyboard pre-translation: true when the key was consumed.
  bool PreTranslateKey(QKeyEvent* event);
  // Key release (the held D key).
  void KeyReleased(QKeyEvent* event);

  // Menu commands (ids of menu 128) and their update rules.
  void OnCommand(int commandId);
  bool CommandEnabled(int commandId) const;
  bool CommandChecked(int commandId) const;

  // The operations other handlers use.
  void ClearTransportFlags();
  void ShowTime(int noWave, int cursorFlag);
  void ShowPhraseNo();
  void FatalErrorExit();
  void ApplyWindowSize(int reduced);
  void LayoutControls();
  void ClearFileState();
  void DisableDeskButtons();
  void UpdateFileButtons();
  void EnableTransport();
  void SetWindMode(bool on);
  void LockForPlay();
  void LockForRec();
  void LockForPhrasePlay();
  void UnlockAfterStop();
  void UpdateUndoButton();

  // Transport (buttons 1010 to 1017).
  void OnPlayButton();
  void OnRecButton();
  void OnPauseButton();
  void OnStopButton();
  void OnRevButton();
  void OnFwdButton();
  void OnHeadButton();
  void OnTailButton();
  void OnUndoButton();
  // Phrase commands (buttons 1005 to 1009, menu フレーズ操作).
  void OnInButton();
  void OnOutButton();
  void OnBackButton();
  void OnNextButton();
  void OnMarkButton();
  void OnSplitPhrase();
  // The display switch (1018, F5).
  void OnDisplaySwitch();
  // Files of the book folder: open the selected file, list the folder again.
  bool OpenSelectedFile();
  void ListBookFiles(const std::string& folder);
  void SetBookFolder(const std::string& folder);
  void OpenFileAtPoint(const std::string& path, uint32_t point);
  // The book's file commands (narra_booth_view_files.cpp): 新規作成 (1002, 32774),
  // 削除 (1003, 32771), 分割 (1004, 32773), 結合 (1019, 32798).
  void OnNewFile();
  void OnDeleteFile();
  void OnSplitFile();
  void OnJoinFile();
  // The wind timer's tick (timer 1).
  void OnWindTick();
  // A click on the waveform at tenths of a second.
  void OnWaveformClick(int tenths);

  // The device-event dispatch of the window procedure: 1 when handled well.
  int DispatchDeviceEvent(const platform::DeviceEvent& event);

  // Window size for a size code and the waveform flag (without caption and menu).
  static int ViewHeight(int windowSize, int waveView);

  // Desk state (public: the handlers of every concern and the tests read it).
  int m_Flag_Pause = 0, m_Flag_Rec = 0, m_Flag_Run = 0, m_Flag_Stop = 1, m_Flag_Rew = 0,
      m_Flag_Ff = 0;
  std::string m_Folder;
  std::string m_FileName;
  uint16_t m_NowPhraseNo = 0xFFFF, m_InPhraseNo = 0xFFFF, m_OutPhraseNo = 0xFFFF;
  int m_NowPhraseMark = 0, m_OutToEnd = 0, m_OutToEnd_Rec = 0;
  int m_TotalSec = -1, m_NowSec = -1, m_NowTenth = 0, m_TotalTenth = -1, m_TotalTenthDigit = 0;
  uint32_t m_NowPoint = 0, m_EndPoint = 0, m_BytesPerSec = 0;
  int m_PlayOnly = 1, m_EditLock = 1, m_FormatOk = 0;
  int m_Speed = 2, m_Section = 3;
  int m_PlayVolume = 0, m_MicVolume = 0;
  bool m_PlayVolumeStored = false, m_MicVolumeStored = false;  // read from the settings
  int m_WindowSize = 0, m_TestRecFlag = 0;
  int m_WaveView = 1, m_PhraseView = 1, m_MarkView = 1;
  std::string m_TimeCorrect = "-2.0";
  int m_FfCount = 0, m_RewCount = 0, m_WindStep = 0;
  int m_CaptureMode = 15;
  int m_CaptionHeight = 0, m_MenuHeight = 0;
  int m_Undo_Valid = 0, m_Undo_Kind = 0;
  int m_RecScrollPos = 0, m_RecStartTenth = 0;
  int m_StatusMode = 0;  // what the status panel shows (its mode)
  bool m_DHeld = false;  // the D key is down

  // Transport: recording and undo (narra_booth_view_transport.cpp,
  // narra_booth_view_undo.cpp). ------------------------------------------------------
  // The record mode of the IN/OUT selection and the OUT flag.
  int GetRecMode() const;
  // 1 when a recording may start (the calibration state and OUT before the phrase).
  int CheckRecStart();
  // Starts or resumes a recording; RecStartDirect starts one at once from the stopped
  // desk (the REC key with D held). 1 on success.
  int RecStart();
  int RecStartDirect();
  // Ends a recording run: the file update, the displays, IN and OUT cleared. 1 on success.
  int RecordEnd();
  // Copies the book and mark files aside before a cut or range edit (toWorking 1: the
  // working copies); 1 on success, 0 (shown) when a copy could not be made.
  int Make_Undo_Copies(int toWorking);
  // Shows the undo checkpoint for m_CheckpointMs on a timer (the desk stays disabled).
  void ShowUndoCheckpoint();
  bool checkpointShown() const;
  int m_NoVoice = 0;             // lead-in tenths stored as silence (filter settings)
  bool m_NoiseMeasured = false;  // a noise measurement has completed since start-up
  int m_CheckpointMs = 1000;     // how long the undo checkpoint is shown
  int m_InputLevel = -100, m_OutputLevel = -100;  // what the two level meters show
  // --------------------------------------------------------------------------------

  // The waveform (CWaveformCtrl, control 1115) and its scroll bar 1116
  // (narra_booth_view_waveform.cpp). ------------------------------------------------
  phrase::CWaveformCtrl* waveform() const;
  // Loads the open file into the waveform when it is shown, hands it the phrase and
  // mark table, sizes the scroll bar and puts the cursor at m_NowPoint; keepView keeps
  // the cursor and scroll position instead. Without a file, or hidden: DropWaveform.
  void ReloadWaveform(bool keepView = false);
  // No waveform: the control cleared, the scroll bar's range 0 to 0.
  void DropWaveform();
  // Hands the phrase manager's phrase and mark table to the waveform (when shown).
  void FeedWaveformLists();
  // An arrow key: one step of the waveform cursor (extend: the selection follows).
  // False when the desk does not take it (no waveform, no file, not stopped).
  bool StepWaveform(bool right, bool extend);
  // EngineListener: the book file was replaced (an update, an undo). The waveform
  // reloads once the handler that caused it has returned and the desk holds the new
  // length (unless that handler reloaded it), keeping its scroll position where the
  // cursor allows.
  void BookReplaced(const std::string& path, uint32_t changedFrom, uint32_t changedTo) override;
  bool m_WaveReloadQueued = false;
  int m_WaveLoads = 0;  // ReloadWaveform calls so far
  // --------------------------------------------------------------------------------

  // Level meters, correction status box, level ruler and the range edits on the
  // waveform selection (narra_booth_view_range.cpp). ---------------------------------
  // Meter 1037 shows the corrected level while recording and the playback level;
  // meter 1047 the microphone's input level (recording and calibration).
  correction::LevelMeter* levelMeter(int id) const;
  correction::CorrectionStatusBox* correctionBox() const;
  correction::LevelRuler* levelRuler() const;
  // The ruler's labels at the waveform's -6 dB lines (none without a waveform).
  void UpdateLevelRuler();
  // The range edits: delete (32816, 32818), volume (32821, 32823), silencing (32822,
  // 32824). Each asks first, takes the undo copies and rewrites the book file.
  void OnDeleteRange();
  void OnAmplifyRange();
  void OnSilenceRange();
  // A file is open, the desk stopped, the book and file editable.
  bool RangeEditRule() const;
  // "選択範囲 %0.1f秒（%d:%02d:%04.1f～%d:%02d:%04.1f）" of a range in bytes.
  static std::string RangeText(uint32_t start, uint32_t end);
  // --------------------------------------------------------------------------------

  // Filter settings and calibration: the five correction settings, the settings
  // dialog 152, the microphone volume setting, the noise measurement and the test
  // recording on a capture instance of their own (narra_booth_view_calibration.cpp).
  // --------------------------------------------------------------------------------
  // The settings at start-up and exit (with m_NoVoice above).
  void LoadFilterSettings();
  void SaveFilterSettings();
  // The user's values / all four setters at 0 to the filter; false when a setter
  // refused (the user's values also hand the band to the correction status box).
  bool ApplyFilterSettings();
  bool ApplyNeutralFilterSettings();
  // After the filter has opened: the values m_TestRecFlag asks for and the status
  // box; false when the filter refused them.
  bool ApplyStartUpFilterSettings();
  // The settings command (32797) and the three calibration commands (32803, 32791,
  // 32792), each asking first.
  void OnFilterSettings();
  void OnMicVolumeSetting();
  void OnNoiseMeasurement();
  void OnTestRecording();
  // Starts a calibration of capture mode 16 (noise), 17 (test recording) or 18
  // (volume); false when it could not start (the program then ends).
  bool StartCalibration(int mode);
  // STOP during a test recording or a volume setting: the next buffer ends it.
  void RequestCalibrationStop();
  bool calibrating() const { return m_CaptureMode != 15; }
  // The room noise kept by the last noise measurement (its fifth buffer); empty
  // before one has completed. The silencing range edit fills with it.
  const std::vector<int16_t>& SilenceSample() const { return m_SilenceSample; }
  double m_Target = -6, m_NoiseGate = 50, m_Dynamics = 100, m_Limiter = 100;
  int m_CalibCount = 0;               // buffers of the running calibration; the stop request
  bool m_CalibDeviceWasOpen = false;  // the manager's capture device was open at the start
  int m_SavedPhraseMark = 0, m_SavedOutToEnd = 0;  // put back at the end of a calibration
  // What the correction status box shows: its status (1 band, 0 notice) and band.
  int m_CorrectionStatus = 0, m_CorrectionBand = -12;
  // --------------------------------------------------------------------------------

  // Proofreading: the link to the proofreading control, its screen and the
  // correction dialog (narra_booth_view_proofread.cpp). -----------------------------
  // The shared block and lock the link uses (start-up gives the desktop's; without
  // them the link stays inside this program). Before the first proofreading command.
  void SetProofPlatform(platform::SharedBlock* block, platform::NamedMutex* mutex);
  proofread::CProofreadFileMap& proofLink();
  // The screen, when it exists (hidden or shown).
  proofread::CProofScreenDlg* m_pProofScreen = nullptr;
  void OnProofList();    // 32804, F6
  void OnProofAdd();     // 32805, F7, a click on the time box
  void OnProofDelete();  // 32806
  void OnTimeCorrect();  // 32811, dialog 176
  bool ProofCommandEnabled(int commandId, bool& handled) const;
  // The add or edit screen is open: a file change is refused with the notice.
  bool ProofRefusesFileChange();
  // After a file was opened: the notes prepared in a hidden list screen, or the
  // screen destroyed.
  void ProofAfterOpen();
  // A stretch a..b (bytes, before the edit) changed and later audio moved by shift bytes.
  void ProofRangeChange(uint32_t a, uint32_t b, double shiftBytes);
  // The time message (5122) on the view.
  void OnProofMessage(int32_t wParam, int32_t lParam);
  // What undo and delete hand the engine so that the screen lets go of the notes.
  audio::ProofreadCloser* proofCloser();
  void DestroyProofScreen();
  // The time F7 sends (the correction while paused).
  double ProofTimeToSend() const;
  struct ProofParts;
  struct ProofPartsDeleter {
    void operator()(ProofParts* parts) const;  // defined with ProofParts
  };
  std::unique_ptr<ProofParts, ProofPartsDeleter> m_Proof;
  // --------------------------------------------------------------------------------

  bool busy() const { return m_Flag_Run || m_Flag_Rec || m_Flag_Ff || m_Flag_Rew; }
  bool fileOpen() const { return !m_FileName.empty(); }
  bool windTimerActive() const;
  // Device events waiting for the handler that is running (a prompt's nested loop).
  size_t pendingDeviceEvents() const { return m_Pending.size(); }
  QtEventSink& eventSink() { return *m_Sink; }

 protected:
  bool event(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // EngineListener (engine thread = this thread).
  void PhrasesChanged() override;
  void RunEnded(base::ResultCode why) override;
  void CheckpointMade() override;  // the transport shows it (narra_booth_view_undo.cpp)

  // Layout and look (narra_booth_view_layout.cpp).
  void CreateControls();
  void ApplyFonts();
  void ApplyColours();
  void ApplyIcons();
  void ApplyToolTips();
  void SetDisplayText(int id, const QString& text);
  void SetEnabled(int id, bool on);
  void SetWaveformMouse(bool on);
  void ShowSpeedText();
  void ShowSectionText();
  void ShowVolumeTexts();
  void ShowWaveArea();
  void SetStatusMode(int mode, int speed = -1);
  void ConnectControls();
  void ConnectWaveform();  // the waveform's notification and its scroll bar
  void SizeWaveScroll();   // the scroll bar's range from the waveform's width

  // Start-up steps.
  void RestoreSettings();
  void StoreSettings();
  void SetUpTrackbars();
  void OpenMixer();
  void OnTrackbar(int id);

  // Files (narra_booth_view_files.cpp).
  int ProbeFolderWritable(const std::string& folder);
  int ProbeFileWritable(const std::string& path);
  int ReadWaveInfo(const std::string& path);
  bool LoadBookFile(const std::string& name);
  void DeleteSideFiles(const std::string& base);
  // Selects the list item of that name (else the first that begins with it, any
  // case) as the only selection; false when there is none.
  bool SelectListItem(const std::string& name);
  void OnListKeyF2();
  void ChooseFolder();
  bool LookUpPhrase();  // the phrase at m_NowPoint into m_NowPhraseNo; false on failure

  // Transport internals (narra_booth_view_transport.cpp).
  int WindowProc_Playing(const platform::DeviceEvent& event);
  int WindowProc_Recording(const platform::DeviceEvent& event);
  int PlayEnd();
  // The transport's display helpers: the meters, the phrase display after a change.
  void SetMeterLevels(int inputDb, int outputDb);
  bool ReloadAfterChange();
  void ClearInOut();
  void StartWind(bool forward);
  void SetPosition(uint32_t point);

  // Commands (narra_booth_view_commands.cpp).
  void OnSpeed(int code);
  void OnSection(int code);
  void OnWaveView();
  void OnPhraseView();
  void OnMarkView();
  void NotBuiltYet(int commandId);

  // The phrase commands' own (narra_booth_view_phrases.cpp).
  void OnMarkSearch();         // 32794: MARK-search on or off
  void OnMarkStep(bool back);  // 32800, 32799: previous / next marked phrase
  void OnClearAllMarks();      // 32807
  void OnRecallLastEdit();     // 32788
  void OnCutPhrases();         // 32789: IN up to OUT, or IN to the end
  void StepPhrase(bool back);  // BACK and NEXT
  bool PhraseRuleA() const;    // the edit menu items: a file, editable, not busy
  bool PhraseRuleB() const;    // the split menu item
  bool MarkSearchOn() const;
  void ShowInOutNo();                // 1027 and 1028 from IN and OUT, with OUT's colour
  void StoreInOut();                 // IN and OUT to the phrase manager while stopped
  void MoveToPoint(uint32_t point);  // position, time and phrase number
  // The phrase number and mark at m_NowPoint; false, after the fatal exit, when the
  // phrase table cannot say.
  bool PhraseAtNow(uint16_t& no, int32_t& mark);
  // After an edit changed the book under m_NowPoint: its time, the book's length and
  // the phrase at the position (none in an empty book) shown again; false after the
  // fatal exit.
  bool ShowPositionAfterEdit();
  // The waveform control's part: its selection, the phrase table and the marks it
  // shows, its redraw.
  void WaveformClearSelection();
  void WaveformTakePhrases(bool redraw);
  void WaveformTakeMarks(bool redraw);

  // Keyboard (narra_booth_view_keys.cpp).
  bool RunKey(int key, bool shift, bool inFileList);
  void PressButton(int id, int focusId = 0);

  // Calibration internals (narra_booth_view_calibration.cpp): the per-buffer handlers
  // of capture modes 16, 17 and 18 (1 when handled well), the capture of their own,
  // the finishes and the common end.
  int WindowProc_NoiseMeasure(const platform::DeviceEvent& event);
  int WindowProc_TestRecording(const platform::DeviceEvent& event);
  int WindowProc_MicVolume(const platform::DeviceEvent& event);
  int DispatchCalibration(const platform::DeviceEvent& event);
  bool StartCalibrationCapture();
  bool StopCalibrationCapture();  // also gives the manager its capture device back
  void NoiseFinish();
  void TestFinish();
  void VolumeFinish();
  void CalibrationEnd(bool neutralStep);
  void SetCorrectionStatus(int status);
  void SetCorrectionBand(int band);
  std::unique_ptr<audio::c_rec_wave_file_operation> m_CalibRecorder;
  std::vector<int16_t> m_SilenceSample;

  // Handler bracket: device events arriving in a nested loop wait until it returns.
  void EnterHandler() { ++m_HandlerDepth; }
  void LeaveHandler();

  CMainFrame& m_Frame;
  audio::c_audio_engine& m_Engine;
  base::c_reporter& m_Reporter;
  platform::Shell& m_Shell;
  platform::Registry& m_Settings;
  audio::c_mixer_control m_Mixer;
  std::unique_ptr<QtEventSink> m_Sink;
  std::map<int, QWidget*> m_Controls;
  QTimer* m_WindTimer = nullptr;
  std::deque<platform::DeviceEvent> m_Pending;
  int m_HandlerDepth = 0;
  bool m_StartedUp = false;
  bool m_ShutDown = false;
  bool m_Fatal = false;
  bool m_PlayLineOk = false, m_MicLineOk = false;
  bool m_EngineUp = false, m_FilterOpen = false;
  // The range edits' own steps (narra_booth_view_range.cpp): the undo copies and the
  // scroll position before an edit, the reopened file and displays after it.
  bool RangePrepare();
  bool RangeComplete(uint32_t point);
  // The transport's undo checkpoint window and its timer.
  std::unique_ptr<platform::Progress> m_CheckpointDialog;
  QTimer* m_CheckpointTimer = nullptr;
};

}  // namespace app
