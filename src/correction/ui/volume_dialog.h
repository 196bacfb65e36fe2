#pragma once
// CVolumeDialog: dialog 183 "音圧増幅", where the operator picks the factor by which
// the waveform selection's volume changes. The list holds the 13 factors from ×2.0 to
// ×0.0 in columns of 80 pixels, ×1.0 selected at opening. OK (the default button,
// Enter) takes the selected row; Cancel and Escape close without an edit.
//
// Made by the desk's volume command for one question, modal. GUI thread only.

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace base {
class c_reporter;
}

namespace correction {

class CVolumeDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kId = 183;
  static constexpr int kFactorCount = 13;
  static constexpr int kPreselected = 6;  // ×1.0

  // selectionText goes into label 1128; reporter shows the dialog's own errors.
  CVolumeDialog(const std::string& selectionText, base::c_reporter& reporter,
                QWidget* parent = nullptr);

  // The factor of a list row (single precision, as the range edit takes it); false
  // for a row that is not in the list.
  static bool FactorOf(int row, float& factor);
  static const char* FactorText(int row);  // "×2.0" .. "×0.0"; "" outside the list

  // After OK: the factor of the row that was selected.
  float factor() const { return m_Factor; }
  int selectedRow() const;
  QListWidget* list() const { return m_List; }
  QPushButton* okButton() const { return m_Ok; }
  QPushButton* cancelButton() const { return m_Cancel; }
  QWidget* control(int id) const;

 private:
  void OnOk();

  base::c_reporter& m_Reporter;
  QListWidget* m_List = nullptr;
  QPushButton* m_Ok = nullptr;
  QPushButton* m_Cancel = nullptr;
  float m_Factor = 1.0f;
};

}  // namespace correction
