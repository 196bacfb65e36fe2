/*
 * Assembles the main window around the view and carries commands to it. A menu item or accelerator
 * holds a command id as its action data, and triggering it calls the view's OnCommand() with that
 * id; before a menu opens, UpdateMenu() asks the view which ids are enabled and checked. The
 * window's size follows the view through FitToView(), which needs the menu bar already filled. The
 * demo book is copied and opened here, and closing the window runs the view's ShutDown().
 */
#include "app/main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "app/help_center.h"
#include "app/narra_booth_view.h"

namespace app {

CMainFrame::CMainFrame(const ViewServices& services, bool simulated) {
  // CustomizeWindowHint drops the default title-bar buttons, so the ones wanted are listed; the
  // maximise button is left out, as the size is fixed.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(Title(simulated));
  setWindowIcon(QIcon(":/icons/moriva.svg"));
  setProperty("helpContextId", 101);  // F1 outside any control: the desk's topic
  // Made before the view, which receives this frame in its constructor: help() dereferences help_.
  help_ = std::make_unique<HelpCenter>();
  view_ = new CNarra_BoothView(*this, services);
  setCentralWidget(view_);
  BuildMenu();
  FitToView(680, CNarra_BoothView::ViewHeight(0, 1));
}

CMainFrame::~CMainFrame() = default;

QString CMainFrame::Title(bool simulated) {
  return simulated ? QString::fromUtf8("Moriva — 音声装置なし（シミュレーション）")
                   : QStringLiteral("Moriva");
}

QAction* CMainFrame::action(int commandId) const {
  auto it = actions_.find(commandId);
  return it == actions_.end() ? nullptr : it->second;
}

std::vector<int> CMainFrame::commandIds() const { return order_; }

QAction* CMainFrame::accelerator(int commandId) const {
  auto it = accelerators_.find(commandId);
  return it == accelerators_.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddItem(QMenu* menu, int commandId, const char* text, const char* icon,
                             bool checkable) {
  auto* a = menu->addAction(QString::fromUtf8(text));
  a->setData(commandId);
  if (icon) a->setIcon(QIcon(QString(":/icons/%1.svg").arg(icon)));
  a->setCheckable(checkable);
  connect(a, &QAction::triggered, this, [this, commandId] { view_->OnCommand(commandId); });
  actions_[commandId] = a;
  order_.push_back(commandId);
  return a;
}

void CMainFrame::AddAccelerator(int commandId, const QKeySequence& key) {
  auto* a = new QAction(this);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  a->setData(commandId);
  // A key can arrive with no menu opened since the state last changed, so the view is asked at
  // that moment; menu items rely on UpdateMenu() having run as their menu opened.
  connect(a, &QAction::triggered, this, [this, commandId] {
    if (view_->CommandEnabled(commandId)) view_->OnCommand(commandId);
  });
  addAction(a);
  accelerators_[commandId] = a;
}

void CMainFrame::BuildMenu() {
  QMenuBar* bar = menuBar();
  auto menu = [&](const char* title) {
    QMenu* m = bar->addMenu(QString::fromUtf8(title));
    connect(m, &QMenu::aboutToShow, this, [this, m] { UpdateMenu(m); });
    return m;
  };

  QMenu* file = menu("ファイル(&F)");
  AddItem(file, 32774, "新規作成(&N)...", "new_file");
  AddItem(file, 32772, "選択(&W)...", "folder");
  file->addSeparator();
  AddItem(file, 32771, "削除(&D)");
  AddItem(file, 32773, "分割(&C)...");
  AddItem(file, 32798, "結合(&J)...");
  file->addSeparator();
  AddItem(file, 57665, "Morivaの終了(&X)");

  QMenu* view = menu("表示(&V)");
  AddItem(view, 32795, "標準(&N)", nullptr, true);
  AddItem(view, 32796, "縮小(&S)", nullptr, true);
  view->addSeparator();
  AddItem(view, 32810, "音声波形表示(&W)", nullptr, true);
  AddItem(view, 32813, "フレーズ表示(&P)", nullptr, true);
  AddItem(view, 32814, "マーク表示(&M)", nullptr, true);

  QMenu* speed = menu("再生スピード(&S)");
  const char* speeds[] = {
      "x0.75", "x1.00", "x1.25", "x1.50", "x1.75", "x2.00", "x2.00 (ライン出力)"};
  // Ids run from 32775 (x0.75) to 32781, the line-output x2.00, which the separator sets apart. A
  // new speed in the middle would shift the ids after it.
  for (int i = 0; i < 7; ++i) {
    if (i == 6) speed->addSeparator();
    AddItem(speed, 32775 + i, speeds[i], nullptr, true);
  }

  QMenu* section = menu("区切り設定(&K)");
  const char* sections[] = {"0.2秒", "0.3秒", "0.4秒", "0.5秒", "0.6秒", "0.7秒"};
  for (int i = 0; i < 6; ++i) AddItem(section, 32782 + i, sections[i], nullptr, true);
  section->addSeparator();
  AddItem(section, 32802, "3秒", nullptr, true);

  QMenu* phrase = menu("フレーズ操作(&P)");
  AddItem(phrase, 32794, "MARK 検索(&M)", nullptr, true);
  AddItem(phrase, 32807, "MARK全クリア(&A)");
  // Text after the tab is drawn in the shortcut column and binds no key; the keys bound in this
  // function are the AddAccelerator() calls at its end.
  AddItem(phrase, 32800, "前のMARKへ移動(&B)  \tShift+E");
  AddItem(phrase, 32799, "次のMARKへ移動(&N)  \tShift+R");
  phrase->addSeparator();
  AddItem(phrase, 32788, "呼び出し(&C)  \tShift+Z");
  AddItem(phrase, 32789, "切り取り(&D)   \tShift+X");
  AddItem(phrase, 32809, "フレーズ分割(&P)   \tShift+D");
  phrase->addSeparator();
  AddItem(phrase, 32818, "波形選択削除(Del)  \tDel");
  AddItem(phrase, 32821, "波形選択音圧増幅");

  QMenu* settings = menu("設定(&T)");
  AddItem(settings, 32803, "マイク音量設定(&M)");
  AddItem(settings, 32791, "騒音測定(&N)");
  AddItem(settings, 32792, "テスト録音(&R)");
  settings->addSeparator();
  AddItem(settings, 32797, "フィルタ設定(&F)...");

  QMenu* proof = menu("校正票画面(&R)");
  AddItem(proof, 32804, "校正票一覧画面表示(&V)  \tF6");
  AddItem(proof, 32805, "校正票追加・編集画面表示(&A)  \tF7");
  AddItem(proof, 32806, "校正情報削除(&D)");
  proof->addSeparator();
  AddItem(proof, 32811, "校正開始位置の補正値設定(&S)");

  QMenu* help = menu("ヘルプ(&H)");
  AddItem(help, 32790, "ヘルプ(&H)", "help");
  AddItem(help, kDemoBookCommand, "デモ図書を開く(&D)", "folder");
  help->addSeparator();
  AddItem(help, 57664, "バージョン情報(&A)...", "about");

  AddAccelerator(32818, QKeySequence(Qt::Key_Delete));
  AddAccelerator(32804, QKeySequence(Qt::Key_F6));
  AddAccelerator(32805, QKeySequence(Qt::Key_F7));
  AddAccelerator(32789, QKeySequence(Qt::SHIFT | Qt::Key_X));
  AddAccelerator(32788, QKeySequence(Qt::SHIFT | Qt::Key_Z));
}

void CMainFrame::UpdateMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    int commandId = a->data().toInt();
    a->setEnabled(view_->CommandEnabled(commandId));
    if (a->isCheckable()) a->setChecked(view_->CommandChecked(commandId));
  }
}

void CMainFrame::FitToView(int width, int height) {
  // The bar may wrap at a narrow width, so its height is asked for this width, with the size hint
  // as the fallback. A view of 680 by 300 under a 24-pixel bar makes a frame of 680 by 324.
  int menuHeight = menuBar()->heightForWidth(width);
  if (menuHeight <= 0) menuHeight = menuBar()->sizeHint().height();
  view_->m_MenuHeight = menuHeight;
  setFixedSize(width, height + menuHeight);
}

void CMainFrame::ShowAbout() {
  QMessageBox box(this);
  box.setWindowTitle(QString::fromUtf8("バージョン情報"));
  box.setIconPixmap(QIcon(":/icons/moriva.svg").pixmap(48, 48));
  box.setText(QStringLiteral("Moriva"));
  box.setInformativeText(
      QString::fromUtf8("バージョン %1").arg(QCoreApplication::applicationVersion()));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void CMainFrame::ShowHelp() { help_->Help(0, HELP_CONTENTS); }

QString CMainFrame::DemoBookFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
         QStringLiteral("/Moriva/demo-book");
}

void CMainFrame::OpenDemoBook() {
  // The program's copy is read-only where it is installed; the user works on a copy.
  // Files already copied are left as they are: they may hold the user's takes.
  const QDir source(QCoreApplication::applicationDirPath() + "/../share/moriva/demo-book");
  const QStringList files = source.entryList(QDir::Files, QDir::Name);
  QStringList books = source.entryList({"*.wav"}, QDir::Files, QDir::Name);
  // Checked before the target folder is made, so a missing source leaves nothing behind in the
  // documents folder.
  if (books.isEmpty()) {
    QMessageBox::critical(this, "Moriva", QString::fromUtf8("デモ図書が見つかりません。"));
    return;
  }
  const QString target = DemoBookFolder();
  // ok carries the first failure: a folder that cannot be made ends the loop at its first file and
  // leads to the message below.
  bool ok = QDir().mkpath(target);
  for (const QString& f : files) {
    const QString to = target + "/" + f;
    if (!ok) break;
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well and
    // such a link is left alone.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) continue;
    // Copied under a temporary name and renamed, so that a full disk never leaves a
    // half-copied book file under the real name.
    const QString part = to + ".part";
    // QFile::copy() refuses to overwrite, so a leftover from an interrupted copy has to go first.
    QFile::remove(part);
    // The copy takes over the source's permissions, read-only ones included, so write access is
    // given before the rename puts the file under its real name.
    ok = QFile::copy(source.filePath(f), part) &&
         QFile::setPermissions(
             part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) &&
         QFile::rename(part, to);
    if (!ok) QFile::remove(part);
  }
  if (!ok) {
    QMessageBox::critical(
        this, "Moriva", QString::fromUtf8("デモ図書を %1 にコピーできませんでした。").arg(target));
    return;
  }
  view_->OpenFileAtPoint((target + "/" + books.first()).toStdString(), 0);
}

// Runs the shut-down while the view and the engine are still whole. A later call from aboutToQuit
// or the view's destructor returns at once.
void CMainFrame::closeEvent(QCloseEvent* e) {
  view_->ShutDown();
  e->accept();
}

}  // namespace app
