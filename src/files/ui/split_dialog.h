#pragma once
// SplitDialog: dialog 151 "ファイル分割". The operator names the two new files and the
// phrase up to which the open file goes into file 1; OK checks the fields, looks up
// where the next phrase starts and splits the file (SplitBookFile: the open file and
// its side files stay as they are, nothing is left behind when the split fails).
// After OK, path1() and path2() are the two new files.
//
// Made by the main view for one modal run and destroyed after it; the reporter, the
// progress window and the phrase lookup outlive it. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "files/ui/book_file_dialog.h"

namespace platform {
class Progress;
}

namespace files {

class SplitDialog final : public BookFileDialog {
  Q_OBJECT

 public:
  enum Id : int {
    kNamesGroup = 1077,
    kLabel1 = 1082,
    kName1 = 3001,
    kLabel2 = 1083,
    kName2 = 3002,
    kPhraseGroup = 1087,
    kPhrase = 3003,
    kPhraseLabel = 1086,
    kOk = 3004,
    kCancel = 3005,
  };

  struct Setup {
    std::string folder;
    std::string source;        // the full path of the file to split
    std::string name1, name2;  // the proposed names (without ".wav")
    std::string phrase;        // the proposed phrase number
    uint16_t limit = 0;        // the last phrase number of the source
    // The start (bytes into the data) of a phrase; false when the lookup failed.
    std::function<bool(uint16_t phrase, uint32_t& start)> phraseStart;
  };

  SplitDialog(Setup setup, base::c_reporter& reporter, platform::Progress& progress,
              QWidget* parent = nullptr);

  const std::string& path1() const { return m_Path1; }
  const std::string& path2() const { return m_Path2; }

  void OnOK() override;
  void OnCancel() override;

 private:
  bool Validate(uint16_t& phrase);

  Setup m_Setup;
  platform::Progress& m_Progress;
  std::string m_Name1, m_Name2;  // with ".wav"
  std::string m_Path1, m_Path2;
};

}  // namespace files
