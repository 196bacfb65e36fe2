/*
 * Offers a name for a new book file and creates the file on OK. The constructor adds the edit
 * before it calls Propose, because Propose works through it: a candidate is put in the edit and
 * run through Validate, the same check OnOK applies to typed text. m_Name and m_Path can therefore
 * be filled before the operator has pressed anything.
 */
#include "files/ui/new_file_dialog.h"

#include <QLineEdit>

#include "files/book_names.h"
#include "files/new_book_file.h"

namespace files {

namespace {
constexpr size_t kMaxPath = 258;
}  // namespace

NewFileDialog::NewFileDialog(const std::string& folder, base::c_reporter& reporter, QWidget* parent)
    : BookFileDialog(reporter, "新規作成", kOk, kCancel, parent), m_Folder(folder) {
  AddLabel(kLabel, "ファイル名", QRect(16, 11, 65, 21));
  AddEdit(kName, QRect(91, 11, 296, 23));
  AddButtons(QRect(187, 50, 88, 21), QRect(298, 50, 88, 21));
  SetClientSize(407, 87);
  Propose();
  edit(kName)->setFocus();
  edit(kName)->selectAll();
}

bool NewFileDialog::Validate() {
  m_Path.clear();
  const NameCheck check = CheckNewName(text(kName), BookFolder(m_Folder), kMaxPath);
  switch (check.problem) {
    case NameProblem::None:
      break;
    case NameProblem::Empty:
      return Fail("ファイル名が入力されていません。", kName);
    case NameProblem::TooLong:
    case NameProblem::PathTooLong:
      return Fail("ファイル名が長過ぎます。", kName);
    case NameProblem::Forbidden:
      return Fail(ForbiddenNameMessage("ファイル名"), kName);
  }
  m_Name = check.name;
  m_Path = check.path;
  return true;
}

// Stops at the first name not in taken: with Take01 and Take02 present, n = 3 is offered. When all
// 99 exist, Take99.wav stays in the edit and OnOK refuses it.
void NewFileDialog::Propose() {
  const BookFolder folder(m_Folder);
  const TakenNames taken(folder);
  for (int n = 1; n <= 99; ++n) {
    SetText(kName, TakeName(n));
    if (!Validate()) return;  // its message is shown; the proposal stops here
    if (!taken.taken(m_Name)) return;
  }
  SetText(kName, "Take99.wav");
}

void NewFileDialog::OnOK() {
  if (!Validate()) return;
  // Asked again, since the text or the folder may have changed since the proposal.
  if (NameTaken(BookFolder(m_Folder), m_Name)) {
    Fail("同名のWaveファイルが存在します。", kName);
    m_Path.clear();
    return;
  }
  if (!CreateNewBookFile(m_Path)) {
    Fail("指定されたWaveファイルは作成出来ませんでした。", kName);
    m_Path.clear();
    return;
  }
  accept();
}

void NewFileDialog::OnCancel() {
  m_Folder.clear();
  m_Path.clear();
  m_Name.clear();
  reject();
}

}  // namespace files
