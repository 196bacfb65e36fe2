/*
 * Builds the form, then turns its three texts into one join. OnOK runs Validate, which resolves
 * and checks the fields and leaves the results in m_Source1, m_Source2, m_Name and m_Path;
 * JoinBookFiles then works from those members, not from the edits. A failed check or join keeps
 * the dialog open with m_Path empty, so once OnOK has returned, a filled path() goes with an
 * accepted dialog.
 */
#include "files/ui/join_dialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include "files/book_names.h"
#include "files/file_join.h"
#include "platform/safe_file.h"

namespace files {

JoinDialog::JoinDialog(const std::string& folder, const std::string& file1,
                       const std::string& file2, base::c_reporter& reporter,
                       platform::Progress& progress, QWidget* parent)
    : BookFileDialog(reporter, "ファイル結合", kOk, kCancel, parent),
      m_Folder(folder),
      m_Progress(progress) {
  AddGroup(kSourcesGroup, "結合するWaveファイル", QRect(12, 11, 429, 87));
  AddLabel(kLabel1, "ファイル１", QRect(25, 36, 63, 12));
  AddLabel(kLabel2, "ファイル２", QRect(25, 66, 63, 12));
  AddEdit(kFile1, QRect(91, 32, 301, 23));
  AddEdit(kFile2, QRect(91, 62, 301, 23));
  for (int which : {0, 1}) {
    const int id = which == 0 ? kBrowse1 : kBrowse2;
    auto* b = new QPushButton(QStringLiteral("..."), this);
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(12);
    b->setFont(f);
    b->setGeometry(399, which == 0 ? 32 : 62, 30, 23);
    b->setObjectName(QString::number(id));
    // A push button inside a QDialog is auto-default unless told otherwise, and could then become
    // the default button that Enter presses.
    b->setAutoDefault(false);
    b->setAccessibleName(QString::fromUtf8(which == 0 ? "ファイル１を選択" : "ファイル２を選択"));
    connect(b, &QPushButton::clicked, this, [this, which] { OnBrowse(which); });
    RegisterControl(id, b);
  }
  AddGroup(kNameGroup, "結合ファイル名", QRect(12, 110, 429, 84));
  AddEdit(kName, QRect(25, 135, 404, 23));
  AddLabel(kNote, "※Morivaで選択しているフォルダに保存されます", QRect(25, 168, 355, 15));
  AddButtons(QRect(243, 203, 88, 21), QRect(354, 203, 88, 21));
  SetClientSize(458, 242);
  SetText(kFile1, file1);
  SetText(kFile2, file2);
  // The focus starts on the first field still to be filled: with file1 given and file2 empty that
  // is kFile2, with both given the name.
  edit(file1.empty() ? kFile1 : file2.empty() ? kFile2 : kName)->setFocus();
}

std::string JoinDialog::FullPath(const std::string& typed) const {
  return !typed.empty() && typed.front() != '/' ? BookFolder(m_Folder).file(typed) : typed;
}

void JoinDialog::OnBrowse(int which) {
  const QString chosen = QFileDialog::getOpenFileName(
      this, QString::fromUtf8("ファイルを選択してください"), QString::fromStdString(m_Folder),
      QString::fromUtf8("waveファイル(*.wav *.WAV *.Wav)"));
  // An empty result means the chooser was cancelled; the text already in the edit stays.
  if (chosen.isEmpty()) return;
  SetText(which == 0 ? kFile1 : kFile2, chosen.toStdString());
}

bool JoinDialog::Validate() {
  // Cleared first and set last, so that each early return leaves path() empty.
  m_Path.clear();
  const std::string file1 = text(kFile1), file2 = text(kFile2), typed = text(kName);
  if (file1.empty()) return Fail("ファイル１が入力されていません。", kFile1);
  if (file2.empty()) return Fail("ファイル２が入力されていません。", kFile2);
  if (typed.empty()) return Fail("結合ファイル名が入力されていません。", kName);
  const NameCheck check = CheckNewName(typed, BookFolder(m_Folder), 258);
  switch (check.problem) {
    case NameProblem::None:
      break;
    case NameProblem::Empty:
      return Fail("結合ファイル名が入力されていません。", kName);
    case NameProblem::TooLong:
    case NameProblem::PathTooLong:
      return Fail("ファイル名が長過ぎます。", kName);
    case NameProblem::Forbidden:
      return Fail(ForbiddenNameMessage("結合ファイル名"), kName);
  }
  m_Source1 = FullPath(file1);
  m_Source2 = FullPath(file2);
  // Existence is tested for both sources before either is read, so a missing file gets its own
  // message instead of the one for unjoinable files.
  if (platform::KindOf(m_Source1) == platform::EntryKind::None)
    return Fail("ファイル１のファイルは存在しません。", kFile1);
  if (platform::KindOf(m_Source2) == platform::EntryKind::None)
    return Fail("ファイル２のファイルは存在しません。", kFile2);
  if (NameTaken(BookFolder(m_Folder), check.name))
    return Fail("同名のWaveファイルが存在します。", kName);
  // info serves both reads and is then dropped; only their success counts here.
  JoinSource info;
  if (!ReadJoinSource(m_Source1, info)) return Fail("結合出来ないファイルです。", kFile1);
  if (!ReadJoinSource(m_Source2, info)) return Fail("結合出来ないファイルです。", kFile2);
  m_Name = check.name;
  m_Path = check.path;
  return true;
}

void JoinDialog::OnOK() {
  if (!Validate()) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = JoinBookFiles(m_Source1, m_Source2, m_Path, m_Progress, m_Reporter) == 0;
  QGuiApplication::restoreOverrideCursor();
  if (!ok) {
    // Validate had already set the path of a file that was not made.
    m_Path.clear();
    Fail("ファイル結合出来ませんでした。", 0);
    return;
  }
  accept();
}

void JoinDialog::OnCancel() {
  m_Path.clear();
  reject();
}

}  // namespace files
