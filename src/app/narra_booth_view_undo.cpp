// CNarra_BoothView: UNDO (button 1113, key U), the undo copies taken before a cut or
// a range edit, and the undo checkpoint shown after every change of the book file.
//
// The manager keeps X.wav.bak and X.mrk.bak, the book and mark files as they were
// before the last change; UNDO puts them back (File_Restore asks first) and the desk
// opens the restored file as if it had been chosen in the file list. The checkpoint
// is shown for m_CheckpointMs in a progress window that keeps the desk disabled, on a
// timer: the GUI thread never sleeps.

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QTimer>

#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "app/progress_dialog.h"
#include "app/qt_event_sink.h"
#include "audio/audio_engine.h"
#include "base/reporter.h"
#include "platform/shell.h"

namespace app {

namespace {

void Tell(base::c_reporter& reporter, const std::string& text) {
  reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
}

std::string WithoutWav(const std::string& path) {
  return path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
}

// A proofreading entry screen is open (its notes would go stale under an undo).
bool ProofEntryScreenOpen() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    const QString title = w->windowTitle();
    if (title == QString::fromUtf8("校正票追加画面") ||
        title == QString::fromUtf8("校正票編集画面"))
      return true;
  }
  return false;
}

}  // namespace

void CNarra_BoothView::OnUndoButton() {
  if (ProofEntryScreenOpen()) {
    Tell(m_Reporter,
         "校正票一覧を編集中はファイルの復元は実行できません。\n"
         "校正票画面を閉じてから実行してください。");
    return;
  }
  if (m_Flag_Stop != 1) {
    Tell(m_Reporter,
         "停止中でないため、ファイルの復元は実行できません。\n"
         "再生、録音などを停止してから実行してください。");
    return;
  }
  const std::string book = m_Folder + "/" + m_FileName;
  if (!fileOpen() || !m_Shell.exists(book + ".bak")) {
    Tell(m_Reporter, "復元可能なファイルが存在しません。\nUNDOを中止します。");
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct CursorBack {
    ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;
  if (m_Engine.manager.File_Restore(m_Sink.get(), proofCloser(), m_Undo_Kind) != base::kRcOk) {
    // Declined or refused: the manager has opened the file again as it was.
    UpdateUndoButton();
    return;
  }
  m_Undo_Kind = 0;
  // Open the restored file as the file list does.
  auto* list = static_cast<QListWidget*>(control(id::kFileList));
  auto find = [&]() -> QListWidgetItem* {
    const QString name = QString::fromStdString(m_FileName);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == name) return list->item(i);
    return nullptr;
  };
  QListWidgetItem* item = find();
  if (!item) {
    ListBookFiles(m_Folder);
    item = find();
  }
  if (!item) {
    FatalErrorExit();
    return;
  }
  list->clearSelection();
  list->setCurrentItem(item);
  item->setSelected(true);
  if (!OpenSelectedFile()) {
    FatalErrorExit();
    return;
  }
  // With X.prof present the proofreading list screen shows the restored notes again
  // (proofreading screens).
  UpdateUndoButton();
}

int CNarra_BoothView::Make_Undo_Copies(int toWorking) {
  if (m_Undo_Valid == 1) return 1;
  if (!fileOpen()) return 0;
  const std::string wav = m_Folder + "/" + m_FileName;
  const std::string mrk = WithoutWav(wav) + ".mrk";
  const char* suffix = toWorking ? ".wkbk" : ".bak";
  for (const std::string& from : {wav, mrk}) {
    if (from == mrk && m_Engine.phrase.Write_MarkFile() != base::kRcOk) return 0;  // shown
    const std::string to = from + suffix;
    // The copy replaces the old one in one step; a file that is missing leaves no
    // stale copy behind.
    const bool ok = m_Shell.exists(from) ? m_Shell.copyFile(from, to, false)
                                         : !m_Shell.exists(to) || m_Shell.deleteFile(to);
    if (!ok) {
      m_Reporter.Write_ErrorLog("CNarra_BoothView", "Make_Undo_Copies",
                                "バックアップ作成エラー: " + to);
      Tell(m_Reporter, "元に戻すためのバックアップを作成できませんでした。\n" + to);
      return 0;
    }
  }
  m_Undo_Valid = 1;
  return 1;
}

void CNarra_BoothView::ShowUndoCheckpoint() {
  if (!m_CheckpointTimer) {
    m_CheckpointTimer = new QTimer(this);
    m_CheckpointTimer->setSingleShot(true);
    connect(m_CheckpointTimer, &QTimer::timeout, this, [this] {
      if (m_CheckpointDialog) m_CheckpointDialog->close();
    });
  }
  if (!m_CheckpointDialog) m_CheckpointDialog = std::make_unique<ProgressDialog>(&m_Frame);
  m_CheckpointDialog->close();
  if (!m_CheckpointDialog->create()) return;
  m_CheckpointDialog->setCaption("Undoチェックポイント作成中...");
  m_CheckpointDialog->setRange(0, 2);
  m_CheckpointDialog->setPos(2);
  m_CheckpointTimer->start(m_CheckpointMs);
}

void CNarra_BoothView::CheckpointMade() {
  // Every change of the book file (a take, a cut, a range edit) ends here.
  if (!m_ShutDown) ShowUndoCheckpoint();
}

bool CNarra_BoothView::checkpointShown() const {
  return m_CheckpointTimer && m_CheckpointTimer->isActive();
}

}  // namespace app
