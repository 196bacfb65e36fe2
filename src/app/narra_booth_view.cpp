// CNarra_BoothView: construction, start-up and shut-down, the display refresh, the
// enable rules, the volume trackbars and the window-procedure dispatch.

#include "proofread/ui/proof_screen_dlg.h"
#include "proofread/ui/proof_time_event.h"
#include "app/narra_booth_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "app/desk_settings.h"
#include "app/main_frame.h"
#include "app/qt_event_sink.h"
#include "app/ui/status_panel.h"
#include "phrase/ui/waveform_ctrl.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "platform/shell.h"

namespace app {

namespace {
constexpr const char* kFatalText = "致命的なエラーが発生したため、アプリケーションを終了します。";
}  // namespace

// Builds the widgets, connects them and shows an empty desk; settings, engine and mixer wait for
// StartUp(). CreateControls() has to come first, since the later steps look widgets up in
// m_Controls.
CNarra_BoothView::CNarra_BoothView(CMainFrame& frame, const ViewServices& services)
    : QWidget(&frame),
      m_Frame(frame),
      m_Engine(services.engine),
      m_Reporter(services.reporter),
      m_Shell(services.shell),
      m_Settings(services.settings),
      m_Mixer(services.audio),
      m_Sink(std::make_unique<QtEventSink>(this)) {
  // The calibrations capture through a recorder of their own.
  m_CalibRecorder =
      std::make_unique<audio::c_rec_wave_file_operation>(services.reporter, services.audio);
  setAccessibleName(QString::fromUtf8("録音卓"));
  setFocusPolicy(Qt::StrongFocus);
  CreateControls();
  // The status panel replaces its placeholder.
  QWidget* placeholder = m_Controls[id::kStatusPanel];
  // The panel takes the placeholder's name, map entry and place in the stacking order, as a new
  // child would lie on top of its siblings. The map is repointed before the placeholder is
  // deleted, and all this comes before ClearFileState(), whose SetStatusMode() casts the entry to
  // StatusPanel.
  auto* panel = new StatusPanel(this);
  panel->setObjectName(placeholder->objectName());
  panel->setAccessibleDescription(QString::fromUtf8("録音卓の状態と、それを終える・変えるキー"));
  m_Controls[id::kStatusPanel] = panel;
  panel->stackUnder(control(id::kMicText));
  delete placeholder;
  m_WindTimer = new QTimer(this);
  m_WindTimer->setInterval(500);
  connect(m_WindTimer, &QTimer::timeout, this, [this] {
    EnterHandler();
    OnWindTick();
    LeaveHandler();
  });
  ConnectControls();
  ConnectWaveform();
  LayoutControls();
  ClearFileState();
}

// Covers a view destroyed without a close; after a normal close, or without a start, ShutDown()
// returns at once.
CNarra_BoothView::~CNarra_BoothView() { ShutDown(); }

QWidget* CNarra_BoothView::control(int i) const {
  auto it = m_Controls.find(i);
  return it == m_Controls.end() ? nullptr : it->second;
}

bool CNarra_BoothView::enabled(int i) const {
  QWidget* w = control(i);
  return w && w->isEnabled();
}

bool CNarra_BoothView::windTimerActive() const { return m_WindTimer->isActive(); }

void CNarra_BoothView::ConnectControls() {
  // Wraps each button handler in EnterHandler() and LeaveHandler(), so device notifications that
  // arrive while it waits in a nested loop are held until it ends.
  auto button = [this](int i, void (CNarra_BoothView::*handler)()) {
    connect(static_cast<QPushButton*>(control(i)), &QPushButton::clicked, this, [this, handler] {
      EnterHandler();
      (this->*handler)();
      LeaveHandler();
    });
  };
  button(id::kRev, &CNarra_BoothView::OnRevButton);
  button(id::kFwd, &CNarra_BoothView::OnFwdButton);
  button(id::kPlay, &CNarra_BoothView::OnPlayButton);
  button(id::kRec, &CNarra_BoothView::OnRecButton);
  button(id::kPause, &CNarra_BoothView::OnPauseButton);
  button(id::kStop, &CNarra_BoothView::OnStopButton);
  button(id::kHead, &CNarra_BoothView::OnHeadButton);
  button(id::kTail, &CNarra_BoothView::OnTailButton);
  button(id::kUndo, &CNarra_BoothView::OnUndoButton);
  button(id::kIn, &CNarra_BoothView::OnInButton);
  button(id::kOut, &CNarra_BoothView::OnOutButton);
  button(id::kBack, &CNarra_BoothView::OnBackButton);
  button(id::kNext, &CNarra_BoothView::OnNextButton);
  button(id::kMark, &CNarra_BoothView::OnMarkButton);
  button(id::kDisplaySwitch, &CNarra_BoothView::OnDisplaySwitch);
  for (int i : {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kJoin}) {
    connect(static_cast<QPushButton*>(control(i)), &QPushButton::clicked, this, [this, i] {
      EnterHandler();
      OnCommand(i);
      LeaveHandler();
    });
  }
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  connect(list, &QListWidget::itemDoubleClicked, this, [this] {
    // A double click follows the open button and does nothing while that is disabled.
    if (enabled(id::kOpen)) OnCommand(id::kOpen);
  });
  for (int i : {id::kPlayVolume, id::kMicVolume})
    connect(static_cast<QSlider*>(control(i)), &QSlider::valueChanged, this,
            [this, i] { OnTrackbar(i); });
}

// Start-up --------------------------------------------------------------------------

void CNarra_BoothView::StartUp(const std::string& openPath, uint32_t openPoint) {
  if (m_StartedUp) return;
  // Set before the work, so that a start which fails half-way is still taken down by ShutDown();
  // m_EngineUp and m_FilterOpen tell it how far the start got.
  m_StartedUp = true;
  // Notifications that come in during start-up queue up and are dispatched by the LeaveHandler()
  // on the way out, so every return below calls it.
  EnterHandler();
  // 2. The caption height is the window manager's; the menu rows are measured.
  m_CaptionHeight = 0;
  // 4.
  ClearTransportFlags();
  m_Flag_Stop = 1;
  // 5. Settings, with the filter's five values.
  RestoreSettings();
  LoadFilterSettings();
  ApplyIcons();
  // 6.
  auto& manager = m_Engine.manager;
  // The chain stops at the first failure, and m_Speed and m_Section must hold the restored
  // settings by now. On failure m_EngineUp stays false and ShutDown() leaves the engine alone.
  if (manager.Init() != base::kRcOk || manager.Set_PlaySpeed(m_Speed) != base::kRcOk ||
      m_Engine.phrase.Reset_Phrase_info() != base::kRcOk ||
      m_Engine.phrase.Set_SilentZone(m_Section) != base::kRcOk) {
    FatalErrorExit();
    LeaveHandler();
    return;
  }
  m_EngineUp = true;
  // The view hears what the engine did (the undo checkpoint, phrases, run ends).
  manager.SetListener(this);
  // 7.
  SetUpTrackbars();
  // 8.
  SetBookFolder(m_Folder);
  // 9.
  OpenMixer();
  // 10.
  if (m_Engine.filter.Open() != 0) {
    FatalErrorExit();
    LeaveHandler();
    return;
  }
  m_FilterOpen = true;
  // 11. The correction values m_TestRecFlag asks for, and the status box.
  if (!ApplyStartUpFilterSettings()) {
    FatalErrorExit();
    LeaveHandler();
    return;
  }
  // 12.
  ApplyWindowSize(m_WindowSize);
  if (!openPath.empty()) OpenFileAtPoint(openPath, openPoint);
  LayoutControls();
  // 13. (LayoutControls shows or hides the waveform area.)
  // 15.
  m_Undo_Valid = 0;
  m_RecScrollPos = 0;
  m_Undo_Kind = 0;
  m_RecStartTenth = 0;
  LeaveHandler();
}

void CNarra_BoothView::RestoreSettings() {
  DeskSettings s;
  DeskSettings::Screen screen;
  if (QScreen* sc = QGuiApplication::primaryScreen()) {
    QRect area = sc->geometry();
    screen.width = area.width();
    screen.height = area.height();
    // Centres the frame on the primary screen, whose origin need not be 0: on a 1920-wide screen
    // at x 0, a 680-wide frame gets (1920 - 680) / 2 = 620.
    screen.centredX = area.x() + (area.width() - m_Frame.width()) / 2;
    screen.centredY = area.y() + (area.height() - m_Frame.height()) / 2;
  }
  s.Load(m_Settings, m_Shell, screen);
  m_Folder = s.folder;
  m_Speed = int(s.speed);
  m_Section = int(s.section);
  m_PlayVolume = int(s.playVolume);
  m_MicVolume = int(s.micVolume);
  // Whether a volume was stored at all; OpenMixer() takes the device's own level when not.
  m_PlayVolumeStored = s.playVolumeStored;
  m_MicVolumeStored = s.micVolumeStored;
  m_WindowSize = int(s.windowSize);
  m_TestRecFlag = int(s.testRecFlag);
  m_WaveView = int(s.waveView);
  m_TimeCorrect = s.timeCorrect;
  m_PhraseView = int(s.phraseView);
  m_MarkView = int(s.markView);
  if (s.restored) m_Frame.move(s.windowX, s.windowY);
  ShowSpeedText();
  ShowSectionText();
  if (QWidget* sw = control(id::kDisplaySwitch)) sw->setFocus();
}

void CNarra_BoothView::StoreSettings() {
  DeskSettings s;
  s.folder = m_Folder;
  s.speed = uint32_t(m_Speed);
  s.section = uint32_t(m_Section);
  s.playVolume = uint32_t(m_PlayVolume);
  s.micVolume = uint32_t(m_MicVolume);
  s.windowSize = uint32_t(m_WindowSize);
  s.testRecFlag = uint32_t(m_TestRecFlag);
  s.windowX = m_Frame.x();
  s.windowY = m_Frame.y();
  s.waveView = uint32_t(m_WaveView);
  s.timeCorrect = m_TimeCorrect;
  s.phraseView = uint32_t(m_PhraseView);
  s.markView = uint32_t(m_MarkView);
  s.Save(m_Settings);
}

void CNarra_BoothView::SetUpTrackbars() {
  for (int i : {id::kPlayVolume, id::kMicVolume}) {
    auto* s = static_cast<QSlider*>(control(i));
    // m_StartedUp is already true here, so without the blocker setRange() and setValue() could
    // reach OnTrackbar() and set the device's volume before OpenMixer() has looked for the mixer.
    QSignalBlocker block(s);
    s->setRange(0, 65535);
    s->setTickInterval(6553);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setSingleStep(3276);
    s->setPageStep(3276);
    // The top is loudest: the position is 65535 minus the volume.
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    // A stored volume outside 0 to 65535 is brought into range for the slider. Volume 49151 puts
    // it at position 16384, and OnTrackbar() turns 16384 back into 49151.
    int volume = std::clamp(i == id::kPlayVolume ? m_PlayVolume : m_MicVolume, 0, 65535);
    s->setValue(65535 - volume);
  }
  m_PlayLineOk = m_MicLineOk = true;
  ShowVolumeTexts();
}

void CNarra_BoothView::OpenMixer() {
  // A volume never stored (the first start) is taken from the device as it is: a
  // default of 0 would silence the narrator's speakers and microphone.
  uint32_t now = 0;
  m_PlayLineOk = m_Mixer.Find_OutMixer() == 1;
  if (m_PlayLineOk) {
    m_Mixer.Unmute_Speakers();
    if (!m_PlayVolumeStored && m_Mixer.Get_PlayVolume(now) == 1) m_PlayVolume = int(now);
    m_PlayLineOk = m_Mixer.Set_PlayVolume(uint32_t(m_PlayVolume)) == 1;
  }
  m_MicLineOk = m_Mixer.Find_InMixer() == 1;
  // && stops at a missing line, so neither the read nor the write below touches a microphone that
  // was not found.
  if (m_MicLineOk && !m_MicVolumeStored && m_Mixer.Get_MicVolume(now) == 1) m_MicVolume = int(now);
  m_MicLineOk = m_MicLineOk && m_Mixer.Set_MicVolume(uint32_t(m_MicVolume)) == 1;
  for (int i : {id::kPlayVolume, id::kMicVolume}) {  // the trackbars show what was taken
    auto* bar = static_cast<QSlider*>(control(i));
    QSignalBlocker block(bar);
    bar->setValue(65535 - std::clamp(i == id::kPlayVolume ? m_PlayVolume : m_MicVolume, 0, 65535));
  }
  // A line that is missing or refuses the volume gets a disabled trackbar.
  SetEnabled(id::kPlayVolume, m_PlayLineOk);
  SetEnabled(id::kMicVolume, m_MicLineOk);
  ShowVolumeTexts();
}

void CNarra_BoothView::OnTrackbar(int i) {
  // Slider changes before StartUp() must not reach the device, as the stored volumes are not
  // loaded yet.
  if (!m_StartedUp) return;
  auto* s = static_cast<QSlider*>(control(i));
  int volume = 65535 - s->value();
  bool ok;
  if (i == id::kPlayVolume) {
    // Kept even if the device refuses it, so m_PlayVolume matches the slider and is what
    // StoreSettings() saves.
    m_PlayVolume = volume;
    ok = m_Mixer.Set_PlayVolume(uint32_t(volume)) == 1;
  } else {
    m_MicVolume = volume;
    ok = m_Mixer.Set_MicVolume(uint32_t(volume)) == 1;
  }
  if (!ok)
    m_Reporter.Ask(i == id::kPlayVolume ? "再生音量の設定が出来ませんでした。"
                                        : "マイク音量の設定が出来ませんでした。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  ShowVolumeTexts();
}

// Shut-down -------------------------------------------------------------------------

void CNarra_BoothView::ShutDown() {
  // Reached from closeEvent(), the session and quit signals, and the destructor; the first call
  // after a start does the work.
  if (!m_StartedUp || m_ShutDown) return;
  // Set first: from here DispatchDeviceEvent() drops late notifications, and a nested call
  // returns.
  m_ShutDown = true;
  m_WindTimer->stop();
  if (m_CheckpointDialog) m_CheckpointDialog->close();  // the transport's undo checkpoint
  DestroyProofScreen();                                 // the proofreading screen
  if (calibrating()) StopCalibrationCapture();          // a calibration ends with the desk
  if (m_EngineUp) {
    // 2. A set OUT with the limited overwrite off keeps its run to itself.
    if (m_OutPhraseNo == 0xFFFF || m_OutToEnd) OnStopButton();
    // 3.
    std::string path;
    // Fetched before Term() for the clean-up after it. The last four characters are cut off, so
    // /b/01.wav gives the base /b/01 for DeleteSideFiles().
    m_Engine.manager.Get_FilePath(path);
    m_Engine.manager.Term();
    // Cleared because the engine, made in main() before the frame, outlives this view.
    m_Engine.manager.SetListener(nullptr);
    // 4. Undo checkpoints do not outlive the run.
    if (path.size() > 4) DeleteSideFiles(path.substr(0, path.size() - 4));
  }
  // 5.
  StoreSettings();
  SaveFilterSettings();
  if (m_FilterOpen) m_Engine.filter.Close();
  m_FilterOpen = false;
}

// Display refresh ---------------------------------------------------------------------

namespace {
// 3725 with the suffix "/" gives 1:02:05/; hours are not padded and may pass 9.
QString Hms(int seconds, const char* suffix) {
  return QString::asprintf("%01d:%02d:%02d%s", seconds / 3600, seconds / 60 % 60, seconds % 60,
                           suffix);
}
}  // namespace

// Negative seconds stand for no time and show dashes. A non-zero noWave refreshes the texts alone
// and leaves m_NowTenth, the cursor and the scroll bar as they are.
void CNarra_BoothView::ShowTime(int noWave, int cursorFlag) {
  SetDisplayText(id::kTotalTime, m_TotalSec < 0 ? QStringLiteral("-:--:--") : Hms(m_TotalSec, ""));
  SetDisplayText(id::kNowTime, m_NowSec < 0 ? QStringLiteral("-:--:--/") : Hms(m_NowSec, "/"));
  if (m_NowSec >= 0 && noWave == 0) {
    m_NowTenth = m_NowSec * 10;
    // The waveform cursor and its scroll bar follow the position.
    auto* scroll = static_cast<QScrollBar*>(control(id::kWaveScroll));
    // The cursor counts tenths of a second: at 88200 bytes per second a tenth is 8820 bytes, and
    // point 176400 gives 20. Below 10 bytes per second the divisor would be 0.
    if (m_WaveView == 1 && m_BytesPerSec >= 10)
      waveform()->SetCursor(int(m_NowPoint / (m_BytesPerSec / 10)), cursorFlag);
    QSignalBlocker block(scroll);
    // A non-zero m_RecScrollPos is a one-time request: it is applied, limited to the bar's
    // maximum, and reset. Otherwise the bar copies the scroll the waveform has after the cursor
    // moved.
    if (m_RecScrollPos != 0) {
      const int to = std::min(m_RecScrollPos, scroll->maximum());
      waveform()->SetScroll(to);
      scroll->setValue(to);
      m_RecScrollPos = 0;
    } else {
      scroll->setValue(waveform()->GetScroll());
    }
  }
}

void CNarra_BoothView::ShowPhraseNo() {
  SetDisplayText(id::kNowNo,
                 m_NowPhraseNo == 0xFFFF ? QStringLiteral("-") : QString::number(m_NowPhraseNo));
  ApplyColours();
}

void CNarra_BoothView::FatalErrorExit() {
  // The prompt below can run a nested event loop, so m_Fatal is set before it: a second failure
  // returns here, and DispatchDeviceEvent() drops notifications from then on.
  if (m_Fatal) return;
  m_Fatal = true;
  m_WindTimer->stop();
  m_Reporter.Ask(kFatalText, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  // Queued, so that the handler which failed returns first and ShutDown(), run by the close, does
  // not tear the engine down beneath it.
  QMetaObject::invokeMethod(&m_Frame, &QWidget::close, Qt::QueuedConnection);
}

void CNarra_BoothView::SetStatusMode(int mode, int speed) {
  m_StatusMode = mode;
  static_cast<StatusPanel*>(control(id::kStatusPanel))->SetMode(mode, speed);
}

void CNarra_BoothView::ClearFileState() {
  m_FileName.clear();
  m_EndPoint = 0;
  // -1 shows as dashes in ShowTime(), and 0xFFFF stands for no phrase. The display calls at the
  // end read these fields, so they come last.
  m_TotalSec = -1;
  m_TotalTenth = -1;
  m_NowSec = -1;
  m_NowPoint = 0;
  m_NowPhraseNo = m_InPhraseNo = m_OutPhraseNo = 0xFFFF;
  m_OutToEnd = m_NowPhraseMark = m_FormatOk = m_OutToEnd_Rec = 0;
  m_EditLock = 1;
  SetDisplayText(id::kFileName, QString());
  SetDisplayText(id::kNowNo, QStringLiteral("-"));
  SetDisplayText(id::kInNo, QStringLiteral("-"));
  SetDisplayText(id::kOutNo, QStringLiteral("-"));
  ApplyColours();
  DropWaveform();
  ShowTime(0, 0);
  SetStatusMode(0);
}

// Enable rules ----------------------------------------------------------------------

void CNarra_BoothView::ClearTransportFlags() {
  m_Flag_Pause = m_Flag_Rec = m_Flag_Run = m_Flag_Stop = m_Flag_Rew = m_Flag_Ff = 0;
}

void CNarra_BoothView::DisableDeskButtons() {
  for (int i :
       {id::kSplit, id::kIn, id::kOut, id::kBack, id::kNext, id::kMark, id::kMarkSearch, id::kPause,
        id::kRec, id::kPlay, id::kStop, id::kRev, id::kFwd, id::kHead, id::kTail, id::kUndo})
    SetEnabled(i, false);
}

void CNarra_BoothView::UpdateFileButtons() {
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  // Later blocks override earlier ones: outside play-only mode, with a file open but m_FormatOk 0,
  // split is switched on here and off again in the last block.
  if (m_PlayOnly) {
    for (int i : {id::kNew, id::kDelete, id::kSplit, id::kJoin}) SetEnabled(i, false);
  } else {
    SetEnabled(id::kNew, true);
    SetEnabled(id::kJoin, true);
    SetEnabled(id::kDelete, list->count() > 0);
    SetEnabled(id::kSplit, fileOpen());
  }
  if (m_EditLock) {
    for (int i : {id::kIn, id::kOut, id::kMark, id::kRec, id::kMarkSearch, id::kUndo})
      SetEnabled(i, false);
  } else {
    for (int i : {id::kIn, id::kOut, id::kMark, id::kRec, id::kMarkSearch}) SetEnabled(i, true);
    // Undo is missing from the enable list above because it also needs a backup file.
    UpdateUndoButton();
  }
  if (m_FormatOk) {
    if (!m_PlayOnly) SetEnabled(id::kSplit, true);
    SetEnabled(id::kBack, true);
    SetEnabled(id::kNext, true);
  } else {
    for (int i : {id::kSplit, id::kBack, id::kNext}) SetEnabled(i, false);
  }
}

void CNarra_BoothView::EnableTransport() {
  for (int i : {id::kPause, id::kPlay, id::kStop, id::kRev, id::kFwd, id::kHead, id::kTail})
    SetEnabled(i, true);
}

void CNarra_BoothView::SetWindMode(bool on) {
  // Stop, play, rewind and forward are not listed, so they keep their state while winding.
  for (int i : {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kIn, id::kOut,
                id::kBack, id::kNext, id::kPause, id::kRec, id::kHead, id::kTail, id::kJoin})
    SetEnabled(i, !on);
  if (on)
    SetEnabled(id::kUndo, false);
  else
    UpdateUndoButton();
  SetWaveformMouse(!on);
}

void CNarra_BoothView::LockForPlay() {
  for (int i : {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kBack, id::kNext,
                id::kHead, id::kTail, id::kJoin, id::kUndo})
    SetEnabled(i, false);
  SetWaveformMouse(false);
}

void CNarra_BoothView::LockForRec() {
  // Pause, stop, record and mark are left as they are, so the run can still be ended from the
  // desk.
  for (int i :
       {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kIn, id::kOut, id::kBack,
        id::kNext, id::kPlay, id::kRev, id::kFwd, id::kHead, id::kTail, id::kJoin, id::kUndo})
    SetEnabled(i, false);
  SetWaveformMouse(false);
}

void CNarra_BoothView::LockForPhrasePlay() {
  // Unlike LockForRec(), this disables record and pause and leaves IN, OUT, back and next alone.
  for (int i : {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kJoin, id::kRev,
                id::kFwd, id::kPlay, id::kRec, id::kPause, id::kHead, id::kTail, id::kUndo})
    SetEnabled(i, false);
  SetWaveformMouse(false);
}

void CNarra_BoothView::UnlockAfterStop() {
  for (int i : {id::kSelect, id::kOpen, id::kNew, id::kDelete, id::kSplit, id::kIn, id::kOut,
                id::kBack, id::kNext, id::kPlay, id::kRec, id::kRev, id::kFwd, id::kHead, id::kTail,
                id::kPause, id::kJoin})
    SetEnabled(i, true);
  // Undo depends on a backup file, so it is looked up and not simply enabled.
  UpdateUndoButton();
  SetWaveformMouse(true);
}

void CNarra_BoothView::UpdateUndoButton() {
  // The backup sits in the book folder: folder /b and name 01 look for /b/01.bak.
  SetEnabled(id::kUndo, fileOpen() && m_Shell.exists(m_Folder + "/" + m_FileName + ".bak"));
}

// Events ------------------------------------------------------------------------------

bool CNarra_BoothView::event(QEvent* e) {
  if (e->type() == DeviceQEvent::type()) {
    const platform::DeviceEvent& device = static_cast<DeviceQEvent*>(e)->device;
    if (m_HandlerDepth > 0) {
      // A handler is waiting in a nested loop (a prompt): the notification waits too.
      m_Pending.push_back(device);
    } else {
      EnterHandler();
      if (DispatchDeviceEvent(device) != 1) FatalErrorExit();
      LeaveHandler();
    }
    return true;
  }
  if (e->type() == proofread::ProofTimeEvent::type()) {
    // The time message of the proofreading link (5122 on the desk).
    auto* m = static_cast<proofread::ProofTimeEvent*>(e);
    // Unlike device notifications, a time message that arrives inside a handler is dropped and not
    // queued.
    if (!m_ShutDown && !m_Fatal && m_HandlerDepth == 0) {
      EnterHandler();
      OnProofMessage(m->wParam, m->lParam);
      LeaveHandler();
    }
    return true;
  }
  return QWidget::event(e);
}

void CNarra_BoothView::LeaveHandler() {
  // Nested handlers just lower the depth; the outermost one drains the queue.
  if (--m_HandlerDepth > 0) return;
  while (!m_Pending.empty() && m_HandlerDepth == 0) {
    // Copied and popped before the dispatch, which may add to the queue. The raised depth sends
    // new notifications there as well: if B arrives while A shows a prompt, B waits and is taken
    // by the next turn of the loop, so the order is kept.
    platform::DeviceEvent device = m_Pending.front();
    m_Pending.pop_front();
    ++m_HandlerDepth;
    int result = DispatchDeviceEvent(device);
    if (result != 1) FatalErrorExit();
    --m_HandlerDepth;
  }
}

int CNarra_BoothView::DispatchDeviceEvent(const platform::DeviceEvent& device) {
  // 1 means handled; a notification after shut-down or a fatal error is swallowed, so it cannot
  // raise a further error.
  if (m_ShutDown || m_Fatal) return 1;
  // Playback ends are told apart by kind, the rest by the capture mode. A notification that waited
  // in m_Pending is judged by the mode at dispatch, not at arrival.
  if (device.kind == platform::DeviceEventKind::PlaybackDone) return WindowProc_Playing(device);
  switch (m_CaptureMode) {
    case 15:
      return WindowProc_Recording(device);
    default:
      return DispatchCalibration(device);  // 16, 17, 18
  }
}

bool CNarra_BoothView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == control(id::kTimeBox) && e->type() == QEvent::MouseButtonPress) {
    OnCommand(id::kTimeBox);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void CNarra_BoothView::contextMenuEvent(QContextMenuEvent* e) {
  // Context menu 178 of the range edits on the waveform selection: a second of audio
  // or more, the waveform shown, the click in the waveform area, the desk stopped.
  const int y = e->pos().y();
  if (m_TotalSec <= 0 || m_WaveView != 1 || y < 160 || y > 330 || m_Flag_Stop != 1) {
    e->ignore();
    return;
  }
  // Owned here for the one use; the chosen action belongs to the menu, so its id is read before
  // the menu goes. A dismissed menu gives null and runs nothing.
  std::unique_ptr<QMenu> menu(phrase::CWaveformCtrl::CreateContextMenu(this));
  // A book that cannot be edited shows the items disabled.
  for (QAction* a : menu->actions()) a->setEnabled(CommandEnabled(a->data().toInt()));
  if (QAction* chosen = menu->exec(e->globalPos())) OnCommand(chosen->data().toInt());
}

// EngineListener ----------------------------------------------------------------------

void CNarra_BoothView::PhrasesChanged() {
  if (!fileOpen() || m_EndPoint == 0) return;
  // During an update the position may lie past the new end; the desk looks the
  // phrase up again once the update has returned.
  const bool inData = m_NowPoint <= m_Engine.player.Get_DataLength();
  // Shown just when a phrase is found; otherwise number and mark stay as they were, while the
  // waveform lists are fed in either case.
  uint16_t no = 0xFFFF;
  int32_t mark = 0;
  if (inData && m_Engine.phrase.Get_PhraseNo(m_NowPoint, no, mark) == base::kRcOk && no != 0xFFFF) {
    m_NowPhraseNo = no;
    m_NowPhraseMark = mark;
    ShowPhraseNo();
  }
  FeedWaveformLists();
}

void CNarra_BoothView::RunEnded(base::ResultCode /*why*/) {
  // Nothing to do here: the engine reports the end of a run from inside the device
  // notification that ended it, and WindowProc_Playing / WindowProc_Recording end the
  // run from that notification's keepRunning (PlayEnd, RecordEnd). A stop queued from
  // here would arrive later and could stop the next run the narrator has started.
}

}  // namespace app
