#pragma once
// BookFileDialog: what the new-file, split and join dialogs share: controls kept by
// control id at fixed pixel rectangles, the fonts (IPAPGothic for "ＭＳＰ ゴシック" at
// 12 pixels for buttons, 14 for labels and group boxes, 16 for edits), the stop-icon
// message that puts the focus on the field it is about, and the keys: Enter acts as
// OK unless the Cancel button has the focus (then as Cancel), Escape as Cancel.
//
// A base for one modal run of one dialog, made and destroyed by the main view; the
// reporter outlives it. GUI thread only.

#include <QDialog>
#include <QRect>

#include <map>
#include <string>

class QLineEdit;
class QPushButton;

namespace base {
class c_reporter;
}

namespace files {

class BookFileDialog : public QDialog {
  Q_OBJECT

 public:
  // The widget of a control id (nullptr for an unknown id).
  QWidget* control(int id) const;
  QLineEdit* edit(int id) const;
  // The text of an edit as UTF-8.
  std::string text(int id) const;

  // What the two buttons do (also Enter and Escape).
  virtual void OnOK() = 0;
  virtual void OnCancel() = 0;

 protected:
  BookFileDialog(base::c_reporter& reporter, const char* title, int okId, int cancelId,
                 QWidget* parent);

  void AddLabel(int id, const char* text, QRect at);
  void AddGroup(int id, const char* text, QRect at);
  QLineEdit* AddEdit(int id, QRect at);
  void AddButtons(QRect ok, QRect cancel);
  // Keeps a control made by the dialog itself under its id.
  void RegisterControl(int id, QWidget* w) { m_Controls[id] = w; }
  // The client area's fixed size.
  void SetClientSize(int width, int height);

  // A stop-icon message; the focus goes to the edit focusId (0: none). Gives false so
  // a check can end with return Fail(...).
  bool Fail(const std::string& text, int focusId);
  void SetText(int id, const std::string& text);

  void keyPressEvent(QKeyEvent* e) override;

  base::c_reporter& m_Reporter;

 private:
  std::map<int, QWidget*> m_Controls;
  int m_OkId, m_CancelId;
};

// The message for a name holding a forbidden character: prefix (the field's name,
// "ファイル名" or "結合ファイル名"), the nine characters and the end of the sentence.
std::string ForbiddenNameMessage(const char* prefix);

}  // namespace files
