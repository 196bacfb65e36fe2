// CNarra_BoothView: the command table of the buttons and menus, the menu update
// rules, the window size and the three view toggles, the speed and separation menus.

#include <QCheckBox>
#include <QListWidget>

#include "app/desk_settings.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "phrase/ui/waveform_ctrl.h"

namespace app {
namespace {

// The speed entries are one unbroken run of ids, both ends included. OnCommand, CommandEnabled and
// CommandChecked all test this before their switch, so a case added there for an id in the run
// would never be reached.
bool IsSpeed(int c) { return c >= 32775 && c <= 32781; }
// 32802 lies outside the run 32782 to 32787 and has to be named. Without it OnCommand would pass
// 32802 to NotBuiltYet and CommandEnabled would fall through to its later rules.
bool IsSection(int c) { return (c >= 32782 && c <= 32787) || c == 32802; }

}  // namespace

void CNarra_BoothView::NotBuiltYet(int /*commandId*/) {
  // A command whose handler is not part of the desk yet: nothing happens.
}

// Buttons and menu entries meet here, with a button id and a menu id often sharing one case. The
// enable rules are not consulted, so a handler that must not run on a busy desk checks that
// itself, as OnFilterSettings does. Leave a case with break, not return, or LeaveHandler is
// skipped.
void CNarra_BoothView::OnCommand(int c) {
  // This test stands before EnterHandler, so the early return leaves no handler entered.
  if (m_Fatal || m_ShutDown) return;
  EnterHandler();
  if (IsSpeed(c)) {
    // An id without a table entry gives null and is dropped, and LeaveHandler still runs.
    if (const MenuChoice* m = SpeedByMenuId(c)) OnSpeed(m->code);
  } else if (IsSection(c)) {
    if (const MenuChoice* m = SectionByMenuId(c)) OnSection(m->code);
  } else {
    switch (c) {
      case id::kSelect:
      case 32772:
        ChooseFolder();
        break;
      case id::kOpen:
        OpenSelectedFile();
        break;
      case id::kNew:
      case 32774:
        OnNewFile();
        break;
      case id::kDelete:
      case 32771:
        OnDeleteFile();
        break;
      case id::kSplit:
      case 32773:
        OnSplitFile();
        break;
      case id::kJoin:
      case 32798:
        OnJoinFile();
        break;
      case 32795:
      case 32796:
        // 32796 gives 1 and 32795 gives 0, the same values CommandChecked compares for the tick.
        m_WindowSize = c == 32796 ? 1 : 0;
        ApplyWindowSize(m_WindowSize);
        ApplyIcons();
        break;
      case 32810:
        OnWaveView();
        break;
      case 32813:
        OnPhraseView();
        break;
      case 32814:
        OnMarkView();
        break;
      // The phrase commands.
      case 32794:
        OnMarkSearch();
        break;
      case 32800:
        OnMarkStep(true);
        break;
      case 32799:
        OnMarkStep(false);
        break;
      case 32807:
        OnClearAllMarks();
        break;
      case 32788:
        OnRecallLastEdit();
        break;
      case 32789:
        OnCutPhrases();
        break;
      case 32809:
        OnSplitPhrase();
        break;
      // The range edits on the waveform selection.
      case 32816:
      case 32818:
        OnDeleteRange();
        break;
      case 32821:
      case 32823:
        OnAmplifyRange();
        break;
      case 32822:
      case 32824:
        OnSilenceRange();
        break;
      // Filter settings and calibration.
      case 32797:
        OnFilterSettings();
        break;
      case 32803:
        OnMicVolumeSetting();
        break;
      case 32791:
        OnNoiseMeasurement();
        break;
      case 32792:
        OnTestRecording();
        break;
      // The proofreading screens.
      case 32804:
        OnProofList();
        break;
      case 32805:
      case id::kTimeBox:
        OnProofAdd();
        break;
      case 32806:
        OnProofDelete();
        break;
      case 32811:
        OnTimeCorrect();
        break;
      case 32790:
        m_Frame.ShowHelp();
        break;
      case 57664:
        m_Frame.ShowAbout();
        break;
      case kDemoBookCommand:
        m_Frame.OpenDemoBook();
        break;
      case 57665:
        m_Frame.close();
        break;
      default:
        NotBuiltYet(c);
        break;
    }
  }
  LeaveHandler();
}

// The groups are asked in order: speed, section, proofreading, then the switch. The first that
// knows the id decides, and an id nobody knows is off.
bool CNarra_BoothView::CommandEnabled(int c) const {
  const bool paused = m_Flag_Pause != 0;
  const int files = static_cast<QListWidget*>(control(id::kFileList))->count();
  if (IsSpeed(c)) return SpeedMenuEnabled(m_Flag_Rec, m_Flag_Rew, m_Flag_Ff);
  if (IsSection(c)) return SectionMenuEnabled(m_Flag_Run, m_Flag_Rec, m_Flag_Ff, m_Flag_Rew);
  bool proof = false;
  const bool proofOn = ProofCommandEnabled(c, proof);
  // proof reports whether the id is a proofreading command at all. Only then does proofOn count;
  // otherwise the switch decides.
  if (proof) return proofOn;
  switch (c) {
    case 32774:
      return !m_PlayOnly && !busy();
    case 32771:
      return !m_PlayOnly && files > 0 && !busy();
    case 32773:
      return fileOpen() && !m_PlayOnly && m_FormatOk && !busy();
    case 32798:
      // The entry follows the state of the button, so disabling the button, as StartCalibration
      // does, turns the menu entry off too.
      return enabled(id::kJoin);
    case 32772:
    case 32791:
    case 32792:
    case 32797:
    case 32803:
      return !busy();
    case 32795:
    case 32796:
      return true;
    case 32810:
      return !busy() && !paused;
    case 32813:
    case 32814:
      return m_WaveView == 1 && !busy() && !paused;
    case 32790:
    case 57664:
    case 57665:
      return true;
    case kDemoBookCommand:
      return !busy();
    // The phrase commands.
    case 32794:
      return enabled(id::kMarkSearch);
    case 32800:
    case 32799:
      return enabled(id::kMarkSearch) && enabled(id::kBack);
    case 32807:
    case 32788:
    case 32789:
      return PhraseRuleA();
    case 32809:
      return PhraseRuleB();
    case 32816:
    case 32818:
    case 32821:
    case 32822:
    case 32823:
    case 32824:
      return RangeEditRule();
    // The range edits and proofreading screens have rules of their own that come
    // with their handlers; until then they are off.
    default:
      return false;
  }
}

// Ticks are worked out from the current fields on every call, so a handler only has to change its
// field. An unknown id is unticked.
bool CNarra_BoothView::CommandChecked(int c) const {
  if (IsSpeed(c)) {
    const MenuChoice* m = SpeedByMenuId(c);
    return m && m->code == m_Speed;
  }
  if (IsSection(c)) {
    const MenuChoice* m = SectionByMenuId(c);
    return m && m->code == m_Section;
  }
  switch (c) {
    case 32795:
      return m_WindowSize == 0;
    case 32796:
      return m_WindowSize == 1;
    case 32810:
      return m_WaveView == 1;
    case 32813:
      return m_PhraseView == 1;
    case 32814:
      return m_MarkView == 1;
    case 32794:
      // This state is read from the check box itself, not from a field of the view.
      return static_cast<QCheckBox*>(control(id::kMarkSearch))->isChecked();
    default:
      return false;
  }
}

// Running playback is ended, the speed set, and playback started again through OnPlayButton.
void CNarra_BoothView::OnSpeed(int code) {
  if (m_Speed == code) return;
  bool stopped = false;
  // With Run and Rec both set, as during a calibration, nothing is stopped here.
  if (m_Flag_Run && !m_Flag_Rec) {
    if (PlayEnd() != 1) {
      FatalErrorExit();
      return;
    }
    stopped = true;
  }
  if (m_Engine.manager.Set_PlaySpeed(code) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  // The field changes only once the manager has accepted the code, so the menu tick never shows a
  // refused speed.
  m_Speed = code;
  ShowSpeedText();
  // A desk that was not playing stays as it was.
  if (stopped) OnPlayButton();
}

// Without an open file only the setting changes. With one, Change_SilentZone is given the file's
// path, and afterwards the current phrase is looked up again and the in and out choice is dropped.
void CNarra_BoothView::OnSection(int code) {
  if (m_Section == code) return;
  if (!fileOpen()) {
    if (m_Engine.phrase.Set_SilentZone(code) != base::kRcOk) {
      FatalErrorExit();
      return;
    }
    m_Section = code;
    ShowSectionText();
    return;
  }
  if (m_Engine.phrase.Change_SilentZone(code, m_Folder + "/" + m_FileName) != base::kRcOk) {
    FatalErrorExit();
    return;
  }
  m_Section = code;
  ShowSectionText();
  uint16_t no = 0xFFFF;
  int32_t mark = 0;
  if (!PhraseAtNow(no, mark)) return;
  if (m_EndPoint != 0) {
    m_NowPhraseNo = no;
    m_NowPhraseMark = mark;
  } else {
    // 0xFFFF stands for no phrase here, as it does for the in and out numbers below, which are
    // shown as "-".
    m_NowPhraseNo = 0xFFFF;
  }
  ShowPhraseNo();
  m_InPhraseNo = m_OutPhraseNo = 0xFFFF;
  m_OutToEnd = 0;
  SetDisplayText(id::kInNo, QStringLiteral("-"));
  SetDisplayText(id::kOutNo, QStringLiteral("-"));
  ApplyColours();
}

// The flag is flipped first because the reload, the window size and the layout that follow work
// from the new state.
void CNarra_BoothView::OnWaveView() {
  m_WaveView = m_WaveView == 1 ? 0 : 1;
  ReloadWaveform();  // hidden: the waveform drops its data
  ApplyWindowSize(m_WindowSize);
  LayoutControls();
}

void CNarra_BoothView::OnPhraseView() {
  m_PhraseView = m_PhraseView == 1 ? 0 : 1;
  waveform()->SetPhraseView(m_PhraseView == 1);
  // The control has its new setting before the reload. With the waveform hidden or no file open,
  // only the setting is kept.
  if (m_WaveView == 1 && fileOpen()) ReloadWaveform(true);
}

void CNarra_BoothView::OnMarkView() {
  m_MarkView = m_MarkView == 1 ? 0 : 1;
  waveform()->SetMarkView(m_MarkView == 1);
  // Unlike the phrase view, this change only feeds the lists again and does not reload the
  // waveform.
  FeedWaveformLists();
}

}  // namespace app
