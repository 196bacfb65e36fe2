#pragma once
// CTimeCorrectDlg: dialog 176, 校正開始の補正値設定: the start-position correction in
// seconds (-3.0 to 0.0, one decimal) that F7 adds to the time while playback is
// paused. OK cuts the text to one decimal toward zero, shows it, and accepts it only
// inside the range; Enter is OK unless Cancel has the focus; Escape is Cancel.
// Modal, made for one use by the main view; GUI thread only.

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace proofread {

class CTimeCorrectDlg final : public QDialog {
  Q_OBJECT

 public:
  // warn shows the range notice (exclamation icon).
  CTimeCorrectDlg(QWidget* parent, const QString& value,
                  std::function<void(const std::string&)> warn);

  // What OK does with text: shown is what the box shows afterwards; true when the
  // value is accepted.
  static bool Check(const QString& text, QString& shown);

  QString value() const { return m_Value; }
  QLineEdit* edit() const { return m_Edit; }
  QPushButton* okButton() const { return m_Ok; }
  QPushButton* cancelButton() const { return m_Cancel; }

  void accept() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::function<void(const std::string&)> m_Warn;
  QString m_Value;
  QLineEdit* m_Edit = nullptr;
  QPushButton* m_Ok = nullptr;
  QPushButton* m_Cancel = nullptr;
};

}  // namespace proofread
