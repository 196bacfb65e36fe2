#pragma once
// CFilterSettingsDlg: dialog 152 "フィルタ設定", where the user edits the five
// voice-correction settings: target (dB), noise gate, dynamics and limiter (percent)
// as whole numbers and the lead-in silencing as seconds. OK checks the fields in the
// order dynamics, limiter, noise gate, target, lead-in; the first one that is not a
// number or lies outside its range gets a prompt, keeps the focus and the dialog
// stays open. Enter acts as OK unless Cancel has the focus (then as Cancel); Escape
// cancels.
//
// Made by the main view for one run of the settings command (modal) and destroyed
// after it; the reporter that shows its prompts outlives it. GUI thread only.

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace base {
class c_reporter;
}

namespace correction {

class CFilterSettingsDlg final : public QDialog {
  Q_OBJECT

 public:
  // Control ids of dialog 152.
  enum Id : int {
    kTargetEdit = 5000,
    kNoiseGateEdit = 5001,
    kDynamicsEdit = 5002,
    kLimiterEdit = 5003,
    kLeadInEdit = 5006,
    kOk = 5004,
    kCancel = 5005,
    kTargetLabel = 1088,
    kNoiseGateLabel = 1089,
    kDynamicsLabel = 1090,
    kLimiterLabel = 1091,
    kLeadInLabel = 1092,
  };

  struct Values {
    int target = -6;
    int noiseGate = 50;
    int dynamics = 100;
    int limiter = 100;
    double leadInSeconds = 0.0;
  };

  CFilterSettingsDlg(base::c_reporter& reporter, const Values& values, QWidget* parent = nullptr);

  // What the fields held when OK closed the dialog (the values it was made with before).
  const Values& values() const { return m_Values; }
  // The widget of a control id (nullptr for an unknown id).
  QWidget* control(int id) const;

  // OK: checks every field; closes with Accepted when all are valid.
  void OnOK();

  // A field's text as a whole number or a real number (C locale, surrounding blanks
  // allowed); nothing when it is not one.
  static std::optional<int> ParseInteger(const QString& text);
  static std::optional<double> ParseReal(const QString& text);
  // Seconds as shown in the lead-in field (0.3 for 3 tenths).
  static QString SecondsText(double seconds);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLineEdit* AddRow(int labelId, const char* label, int editId, int y);
  // Checks one whole-number field; on failure prompts and focuses it.
  bool CheckInteger(int editId, int min, int max, int& out);
  bool CheckReal(int editId, double min, double max, double& out);
  void Refuse(int editId, const QString& prompt);

  base::c_reporter& m_Reporter;
  Values m_Values;
};

}  // namespace correction
