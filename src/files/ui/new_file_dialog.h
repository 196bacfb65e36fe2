#pragma once
// NewFileDialog: dialog 150 "新規作成". Proposes the next free take name (Take01 ..
// Take99) in the book folder; OK checks the typed name, refuses one that is taken,
// and creates the empty book file (the recording layout, 44 bytes; an existing file
// is never replaced). After OK, path() is the new file's full path; after Cancel it
// is empty.
//
// Made by the main view for one modal run and destroyed after it; the reporter
// outlives it. GUI thread only.

#include <string>

#include "files/ui/book_file_dialog.h"

namespace files {

class NewFileDialog final : public BookFileDialog {
  Q_OBJECT

 public:
  enum Id : int { kLabel = 1033, kName = 2000, kOk = 2001, kCancel = 2002 };

  NewFileDialog(const std::string& folder, base::c_reporter& reporter, QWidget* parent = nullptr);

  const std::string& path() const { return m_Path; }
  const std::string& name() const { return m_Name; }

  void OnOK() override;
  void OnCancel() override;

 private:
  // Checks the edit's name (messages shown); on success m_Name and m_Path are set.
  bool Validate();
  void Propose();

  std::string m_Folder;
  std::string m_Name;
  std::string m_Path;
};

}  // namespace files
