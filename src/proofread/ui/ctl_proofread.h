#pragma once
// C_ctlProofread: the proofreading control, hosted in the proofreading screen. Shows
// the entries of one WAV file's .prof file (校正票一覧) and the form that adds or edits
// one (校正票追加 / 校正票編集), keeps the file through ProofNotes, and talks back to
// the desk through the link: a jump to an entry (path and time, wParam 0) and the
// screen mode it switched to (wParam 1).
//
// The six calls of the screen are its public interface (the ids they answer to in the
// comments). Messages go through tell/ask, desk keys through deskKey. Made by the
// screen, lives as long as it; GUI thread only.

#include <QWidget>

#include <functional>
#include <string>

#include "proofread/proof_notes.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace proofread {

class CProofreadFileMap;
class TimeMessageTarget;

struct ControlHooks {
  std::function<void(const std::string&)> tell;  // a notice (stop icon)
  std::function<bool(const std::string&)> ask;   // a Yes/No question, No preselected
  std::function<void(int)> deskKey;              // a desk key (upper-case letter code)
};

class C_ctlProofread final : public QWidget {
  Q_OBJECT

 public:
  enum Mode { kList = 0, kAdd = 1, kEdit = 2 };

  C_ctlProofread(QWidget* parent, CProofreadFileMap& bridge, TimeMessageTarget* frame,
                 ControlHooks hooks);

  // 0x60030000: the add form at time, or the edit form of the entry there.
  void AddEdit(const QString& path, double time, long messageId);
  // 0x60030001: the list of the file's entries.
  void ShowList(const QString& path, long messageId);
  // 0x60030016: a stretch of the file changed (seconds, before the edit).
  void RangeChange(double start, double end, double shift);
  // 0x60030017: back from the form to the list, nothing saved.
  void LeaveAddEdit();
  // 0x6003001E: a desk key pressed in the screen.
  void DeskKey(short code);
  // 0x6003001F: the screen is closing.
  void Closing();

  // Lets go of the notes of profPath (before they are replaced or removed).
  void LetGo(const std::string& profPath);

  Mode mode() const { return m_Mode; }
  const ProofNotes& notes() const { return m_Notes; }
  const std::string& wavPath() const { return m_WavPath; }
  QTreeWidget* list() const { return m_List; }
  QComboBox* kindBox() const { return m_Kind; }
  QComboBox* statusBox() const { return m_Status; }
  QPlainTextEdit* noteEdit() const { return m_Note; }
  // The form's save (Ctrl+Enter); the jump from the current entry (Enter, double-click);
  // the delete of the current entry (asks first).
  bool SaveForm();
  bool JumpToCurrent();
  void DeleteCurrent();
  void EditCurrent();

  // The kinds offered in the form.
  static QStringList Kinds();
  static QString TimeText(double seconds);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool OpenFile(const std::string& wavPath);
  void Fill();
  void ShowForm(Mode mode, double time, int index);
  void SetMode(Mode mode, bool tellScreen);
  void SaveFailed();

  CProofreadFileMap& m_Bridge;
  TimeMessageTarget* m_Frame;
  ControlHooks m_Hooks;
  ProofNotes m_Notes;
  std::string m_WavPath;
  Mode m_Mode = kList;
  double m_FormTime = 0;
  int m_FormIndex = -1;
  QStackedWidget* m_Pages = nullptr;
  QTreeWidget* m_List = nullptr;
  QLabel* m_ListTitle = nullptr;
  QLabel* m_FormTitle = nullptr;
  QComboBox* m_Kind = nullptr;
  QComboBox* m_Status = nullptr;
  QPlainTextEdit* m_Note = nullptr;
};

}  // namespace proofread
