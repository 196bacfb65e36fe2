#pragma once
// JoinDialog: dialog 153 "ファイル結合". The operator names two WAV files (from any
// folder, typed or chosen with "...") and the joined file's name; OK checks them and
// writes the joined file into the book folder (JoinBookFiles: the sources and their
// side files stay as they are, nothing is left behind when the join fails). After OK,
// path() is the joined file.
//
// Made by the main view for one modal run and destroyed after it; the reporter and
// the progress window outlive it. GUI thread only.

#include <string>

#include "files/ui/book_file_dialog.h"

namespace platform {
class Progress;
}

namespace files {

class JoinDialog final : public BookFileDialog {
  Q_OBJECT

 public:
  enum Id : int {
    kSourcesGroup = 1084,
    kLabel1 = 1082,
    kFile1 = 4000,
    kBrowse1 = 4003,
    kLabel2 = 1083,
    kFile2 = 4001,
    kBrowse2 = 4004,
    kNameGroup = 1085,
    kName = 4002,
    kNote = 1086,
    kOk = 4005,
    kCancel = 4006,
  };

  JoinDialog(const std::string& folder, const std::string& file1, const std::string& file2,
             base::c_reporter& reporter, platform::Progress& progress, QWidget* parent = nullptr);

  const std::string& path() const { return m_Path; }
  const std::string& name() const { return m_Name; }

  void OnOK() override;
  void OnCancel() override;
  // "...": the open-file dialog for file 1 (which 0) or file 2 (1).
  void OnBrowse(int which);

 private:
  bool Validate();
  // A typed path as a full path (a relative one lies in the book folder).
  std::string FullPath(const std::string& typed) const;

  std::string m_Folder;
  platform::Progress& m_Progress;
  std::string m_Name, m_Path;
  std::string m_Source1, m_Source2;
};

}  // namespace files
