// CNarra_BoothView: the proofreading screens. F6 shows the list of the open file's
// notes, F7 (and a click on the time box) adds one at the current time, 32806 deletes
// the file's notes, 32811 sets the start-position correction; a file with notes gets
// them prepared in a hidden list when it is opened, every edit of the audio moves
// them, and a jump from an entry (the time message, wParam 0) opens that file there.
//
// The link's block and lock are those start-up handed in (SetProofPlatform), else a
// pair inside this program. The screen is made on first need and is a top-level
// window of its own.

#include <QApplication>
#include <QListWidget>

#include <cmath>

#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "audio/book_file_update.h"
#include "audio/book_files.h"
#include "base/reporter.h"
#include "platform/shell.h"
#include "platform/sim/memory_shared_block.h"
#include "proofread/proofread_file_map.h"
#include "proofread/ui/proof_screen_dlg.h"
#include "proofread/ui/proof_time_event.h"
#include "proofread/ui/time_correct_dlg.h"

namespace app {

struct CNarra_BoothView::ProofParts final : public audio::ProofreadCloser {
  explicit ProofParts(CNarra_BoothView& desk) : view(desk), toView(&desk) {}
  void CloseProofFile(const std::string& profPath) override {
    if (view.m_pProofScreen) view.m_pProofScreen->control().LetGo(profPath);
  }
  CNarra_BoothView& view;
  platform::MemorySharedBlock ownBlock;
  platform::MemoryNamedMutex ownMutex;
  platform::SharedBlock* block = &ownBlock;
  platform::NamedMutex* mutex = &ownMutex;
  std::unique_ptr<proofread::CProofreadFileMap> bridge;
  proofread::QtTimeTarget toView;  // the control posts to the desk here
};

void CNarra_BoothView::ProofPartsDeleter::operator()(ProofParts* parts) const { delete parts; }

void CNarra_BoothView::SetProofPlatform(platform::SharedBlock* block, platform::NamedMutex* mutex) {
  if (!m_Proof) m_Proof.reset(new ProofParts(*this));
  if (m_Proof->bridge) return;  // the link is open already
  if (block && mutex) {
    m_Proof->block = block;
    m_Proof->mutex = mutex;
  }
}

proofread::CProofreadFileMap& CNarra_BoothView::proofLink() {
  if (!m_Proof) m_Proof.reset(new ProofParts(*this));
  if (!m_Proof->bridge) {
    m_Proof->bridge =
        std::make_unique<proofread::CProofreadFileMap>(*m_Proof->block, *m_Proof->mutex);
    // Nothing is shown when the block cannot be made: the link then sends nothing.
    if (!m_Proof->bridge->OpenBridge(proofread::ProofTimeEvent::timeMessage()))
      m_Reporter.Write_ErrorLog("CProofreadFileMap", "OpenBridge", "共有メモリ作成エラー");
  }
  return *m_Proof->bridge;
}

audio::ProofreadCloser* CNarra_BoothView::proofCloser() {
  proofLink();
  return m_Proof.get();
}

namespace {
proofread::CProofScreenDlg* Screen(proofread::CProofScreenDlg* s, int mode) {
  return s && s->mode() == mode ? s : nullptr;
}
}  // namespace

void CNarra_BoothView::DestroyProofScreen() {
  if (!m_pProofScreen) return;
  proofread::CProofScreenDlg* screen = m_pProofScreen;
  m_pProofScreen = nullptr;
  screen->control().Closing();
  delete screen;
}

bool CNarra_BoothView::ProofCommandEnabled(int c, bool& handled) const {
  handled = true;
  switch (c) {
    case 32804:
    case 32805:
    case 32806:
      return fileOpen() && !m_EditLock && !m_Flag_Rec;
    case 32811:
      return !m_Flag_Rec && !m_Flag_Ff && !m_Flag_Rew;
    default:
      handled = false;
      return false;
  }
}

bool CNarra_BoothView::ProofRefusesFileChange() {
  if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kAdd) &&
      !Screen(m_pProofScreen, proofread::C_ctlProofread::kEdit))
    return false;
  m_Reporter.Ask(
      "校正票一覧を編集中はファイル変更できません。\n校正票画面を閉じてから実行してください。",
      platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  return true;
}

namespace {
// Makes the screen (hidden) when there is none; the list screen then exists.
proofread::CProofScreenDlg* MakeScreen(CNarra_BoothView& view, base::c_reporter& reporter,
                                       proofread::CProofreadFileMap& link,
                                       proofread::TimeMessageTarget* toView,
                                       std::function<void(int)> deskKey) {
  proofread::ControlHooks hooks;
  hooks.tell = [&reporter](const std::string& text) {
    reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  };
  hooks.ask = [&reporter](const std::string& text) {
    return reporter.Ask(text, platform::Icon::Question, platform::Buttons::YesNo,
                        platform::Answer::No) == platform::Answer::Yes;
  };
  hooks.deskKey = std::move(deskKey);
  (void)view;
  return new proofread::CProofScreenDlg(link, toView, std::move(hooks));
}
}  // namespace

void CNarra_BoothView::ProofAfterOpen() {
  const std::string book = m_Folder + "/" + m_FileName;
  const std::string prof = audio::BookFiles(book).prof();
  if (m_PlayOnly || !fileOpen() || !m_Shell.exists(prof)) {
    DestroyProofScreen();
    return;
  }
  proofread::CProofreadFileMap& link = proofLink();
  if (!m_pProofScreen)
    m_pProofScreen = MakeScreen(*this, m_Reporter, link, &m_Proof->toView,
                                [this](int code) { RunKey(code, false, false); });
  // The list is prepared without being shown.
  if (Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) link.SendPath(m_pProofScreen, book);
}

void CNarra_BoothView::OnProofList() {
  auto tell = [this](const char* text) {
    m_Reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  };
  if (!fileOpen() || m_EndPoint == 0) {
    tell("ファイル未選択、又は音声データが存在しない為、\n校正票画面を表示できませんでした。");
    return;
  }
  proofread::CProofreadFileMap& link = proofLink();
  if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) {
    if (m_pProofScreen) {
      tell("校正票一覧を編集中は表示できません。\n校正票画面を閉じてから実行してください。");
      return;
    }
    m_pProofScreen = MakeScreen(*this, m_Reporter, link, &m_Proof->toView,
                                [this](int code) { RunKey(code, false, false); });
    if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) {
      tell("校正票画面を表示できませんでした。");
      return;
    }
  }
  if (m_Flag_Run && !m_Flag_Pause) OnPauseButton();
  m_pProofScreen->show();
  m_pProofScreen->raise();
  link.SendPath(m_pProofScreen, m_Folder + "/" + m_FileName);
}

double CNarra_BoothView::ProofTimeToSend() const {
  double seconds = double(m_NowPoint) / 44100.0;
  if (m_Flag_Run && m_Flag_Pause) {
    double correction = 0;
    if (!proofread::CProofreadFileMap::ParseSeconds(m_TimeCorrect, correction)) correction = 0;
    if (seconds + correction >= 0) seconds += correction;
  }
  return seconds;
}

void CNarra_BoothView::OnProofAdd() {
  if (!fileOpen() || m_PlayOnly || m_EditLock || m_Flag_Rec) return;
  proofread::CProofreadFileMap& link = proofLink();
  if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) {
    if (m_pProofScreen) {
      m_Reporter.Ask(
          "校正票一覧を編集中は送信できません。\n校正票画面を閉じてから実行してください。",
          platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
      return;
    }
    m_pProofScreen = MakeScreen(*this, m_Reporter, link, &m_Proof->toView,
                                [this](int code) { RunKey(code, false, false); });
    if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) {
      m_Reporter.Ask("校正票画面を表示できませんでした。", platform::Icon::Stop,
                     platform::Buttons::Ok, platform::Answer::Ok);
      return;
    }
  }
  if (m_Flag_Run && !m_Flag_Pause) OnPauseButton();
  m_pProofScreen->show();
  m_pProofScreen->raise();
  link.SendPathTime(m_pProofScreen, m_Folder + "/" + m_FileName, ProofTimeToSend());
}

void CNarra_BoothView::OnProofDelete() {
  if (!m_pProofScreen) return;
  if (!Screen(m_pProofScreen, proofread::C_ctlProofread::kList)) {
    m_Reporter.Ask("校正票一覧を編集中は削除できません。\n校正票画面を閉じてから実行してください。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return;
  }
  const std::string prof = audio::BookFiles(m_Folder + "/" + m_FileName).prof();
  const std::string name = prof.substr(prof.rfind('/') + 1);
  if (m_Reporter.Ask(name + "の校正情報を全て削除してもよろしいですか？", platform::Icon::Question,
                     platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes)
    return;
  if (m_Shell.exists(prof) && m_Shell.isReadOnly(prof)) {
    m_Reporter.Ask("指定された校正データファイルは読取専用のため削除出来ません。",
                   platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
    return;
  }
  // The control lets go of the file; the notes go to the trash, so a mistaken delete
  // can be taken back from there.
  DestroyProofScreen();
  if (m_Shell.exists(prof) && !m_Shell.moveToTrash(prof)) {
    m_Reporter.Write_ErrorLog("CNarra_BoothView", "OnProofDelete",
                              "校正データファイル削除エラー: " + prof);
    m_Reporter.Ask("校正データファイルを削除できませんでした。\n" + prof, platform::Icon::Stop,
                   platform::Buttons::Ok, platform::Answer::Ok);
  }
}

void CNarra_BoothView::OnTimeCorrect() {
  proofread::CTimeCorrectDlg dialog(
      this, QString::fromStdString(m_TimeCorrect), [this](const std::string& text) {
        m_Reporter.Ask(text, platform::Icon::Warning, platform::Buttons::Ok, platform::Answer::Ok);
      });
  if (dialog.exec() == QDialog::Accepted) m_TimeCorrect = dialog.value().toStdString();
}

void CNarra_BoothView::ProofRangeChange(uint32_t a, uint32_t b, double shiftBytes) {
  if (!m_pProofScreen || m_BytesPerSec == 0) return;
  proofread::CProofScreenDlg* target = Screen(m_pProofScreen, proofread::C_ctlProofread::kEdit);
  if (!target) target = Screen(m_pProofScreen, proofread::C_ctlProofread::kAdd);
  if (!target) target = Screen(m_pProofScreen, proofread::C_ctlProofread::kList);
  const double perSec = double(m_BytesPerSec);
  proofLink().SendRangeChange(target, double(a) / perSec, double(b) / perSec, shiftBytes / perSec);
}

void CNarra_BoothView::OnProofMessage(int32_t wParam, int32_t lParam) {
  if (wParam == 1 || wParam == 3) {
    if (m_pProofScreen) m_pProofScreen->PostTimeMessage(proofread::kProofMessage, wParam, lParam);
    return;
  }
  if (wParam != 0 || m_Flag_Run || m_Flag_Rec || m_Flag_Ff || m_Flag_Rew) return;
  std::string path;
  double seconds = 0;
  if (!proofLink().ReadPathTime(path, seconds) || path.empty() || !(seconds >= 0)) return;
  // A whole sample frame: an odd byte would put every later position inside a sample.
  const double bytes = std::floor(seconds * 44100.0);
  uint32_t point = bytes >= 4294967294.0 ? 4294967294u : uint32_t(bytes);
  point &= ~1u;
  if (ProofRefusesFileChange() && path != m_Folder + "/" + m_FileName) return;
  OpenFileAtPoint(path, point);
  window()->raise();
  window()->activateWindow();
}

}  // namespace app
