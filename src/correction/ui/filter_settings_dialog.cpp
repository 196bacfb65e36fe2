/*
 * Builds the settings form in code and lets OK close it only when all five fields hold valid
 * values. Each control's id becomes its object name, by which control finds it, so AddRow has to
 * run before a field is read or focused. OnOK sends the fields through CheckInteger and CheckReal,
 * which parse, test the range and hand failures to Refuse. The results gather in a local Values
 * and replace m_Values together, so a refused or cancelled dialog leaves values() as it was.
 */
#include "correction/ui/filter_settings_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <cmath>

#include "base/reporter.h"

namespace correction {

namespace {

constexpr int kWidth = 262;
constexpr int kHeight = 206;
// Five rows from y 14 put the last at 134, which ends just above the buttons at 166.
constexpr int kRowStep = 30;

QFont DialogFont(int pixels) {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(pixels);
  return f;
}

// Fifteen digits hide binary rounding, so 0.30000000000000004 shows as 0.3; the decimal point is
// '.' in any locale, as ParseReal needs.
QString Number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

CFilterSettingsDlg::CFilterSettingsDlg(base::c_reporter& reporter, const Values& values,
                                       QWidget* parent)
    : QDialog(parent), m_Reporter(reporter), m_Values(values) {
  setObjectName(QStringLiteral("152"));
  setWindowTitle(QStringLiteral("フィルタ設定"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  AddRow(kTargetLabel, "ターゲット（-20～0dB）", kTargetEdit, 14)
      ->setText(QString::number(values.target));
  AddRow(kNoiseGateLabel, "ノイズゲート（0～100%）", kNoiseGateEdit, 14 + kRowStep)
      ->setText(QString::number(values.noiseGate));
  AddRow(kDynamicsLabel, "ダイナミクス（0～200%）", kDynamicsEdit, 14 + 2 * kRowStep)
      ->setText(QString::number(values.dynamics));
  AddRow(kLimiterLabel, "リミッター（0～100%）", kLimiterEdit, 14 + 3 * kRowStep)
      ->setText(QString::number(values.limiter));
  AddRow(kLeadInLabel, "出だし無音化（0～0.9秒）", kLeadInEdit, 14 + 4 * kRowStep)
      ->setText(SecondsText(values.leadInSeconds));

  auto button = [this](int id, const char* text, int x) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setFont(DialogFont(12));
    b->setGeometry(x, 166, 88, 26);
    // Enter is this dialog's own rule (keyPressEvent), not the focused button's.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* ok = button(kOk, "OK(&O)", 34);
  QPushButton* cancel = button(kCancel, "キャンセル(&C)", 140);
  // This gives OK the default look; keyPressEvent takes Enter before QDialog could click the
  // default button.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CFilterSettingsDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  control(kTargetEdit)->setFocus();
}

QLineEdit* CFilterSettingsDlg::AddRow(int labelId, const char* label, int editId, int y) {
  auto* l = new QLabel(QString::fromUtf8(label), this);
  l->setObjectName(QString::number(labelId));
  l->setFont(DialogFont(14));
  l->setGeometry(14, y, 168, 22);
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::number(editId));
  e->setFont(DialogFont(16));
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  e->setGeometry(186, y - 1, 60, 24);
  e->setAccessibleName(l->text());
  l->setBuddy(e);
  return e;
}

QWidget* CFilterSettingsDlg::control(int id) const {
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// from_chars takes a minus but no plus, hence the skip. Stopping short of the end refuses "12a"
// and "1.5"; a number too big for int comes back as an error, and empty text or a lone "+" also
// gives nothing.
std::optional<int> CFilterSettingsDlg::ParseInteger(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  int v = 0;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e || b == e) return std::nullopt;
  return v;
}

std::optional<double> CFilterSettingsDlg::ParseReal(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  double v = 0;
  // from_chars reads the C locale's numbers only: no hex, no ',' of another desktop.
  auto [end, ec] = std::from_chars(b, e, v, std::chars_format::fixed);
  // from_chars also reads "inf" and "nan"; a NaN let through would pass CheckReal, since both of
  // its range comparisons would be false.
  if (ec != std::errc() || end != e || b == e || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString CFilterSettingsDlg::SecondsText(double seconds) { return Number(seconds); }

// Selecting the whole text lets the next keystroke replace the refused entry.
void CFilterSettingsDlg::Refuse(int editId, const QString& prompt) {
  m_Reporter.Ask(prompt.toStdString(), platform::Icon::Warning, platform::Buttons::Ok,
                 platform::Answer::Ok);
  auto* e = static_cast<QLineEdit*>(control(editId));
  e->setFocus();
  e->selectAll();
}

// Both limits are themselves allowed, and out is written only on success.
bool CFilterSettingsDlg::CheckInteger(int editId, int min, int max, int& out) {
  const auto v = ParseInteger(static_cast<QLineEdit*>(control(editId))->text());
  if (!v) {
    Refuse(editId, QStringLiteral("整数を入力してください。"));
    return false;
  }
  if (*v < min || *v > max) {
    Refuse(editId, QStringLiteral("%1 から %2 までの整数を入力してください。").arg(min).arg(max));
    return false;
  }
  out = *v;
  return true;
}

bool CFilterSettingsDlg::CheckReal(int editId, double min, double max, double& out) {
  const auto v = ParseReal(static_cast<QLineEdit*>(control(editId))->text());
  if (!v) {
    Refuse(editId, QStringLiteral("数値を入力してください。"));
    return false;
  }
  if (*v < min || *v > max) {
    Refuse(
        editId,
        QStringLiteral("%1 から %2 までの数値を入力してください。").arg(Number(min), Number(max)));
    return false;
  }
  out = *v;
  return true;
}

void CFilterSettingsDlg::OnOK() {
  Values v;
  // The chain stops at the first failure, so one press of OK brings up at most one prompt.
  if (!CheckInteger(kDynamicsEdit, 0, 200, v.dynamics) ||
      !CheckInteger(kLimiterEdit, 0, 100, v.limiter) ||
      !CheckInteger(kNoiseGateEdit, 0, 100, v.noiseGate) ||
      !CheckInteger(kTargetEdit, -20, 0, v.target) ||
      !CheckReal(kLeadInEdit, 0.0, 0.9, v.leadInSeconds))
    return;
  // Stored before accept, whose signals may lead a listener to read values().
  m_Values = v;
  accept();
}

// Enter arrives here because line edits pass it on and, with auto-default off, so do the buttons.
void CFilterSettingsDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focusWidget() == control(kCancel))
        reject();
      else
        OnOK();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

}  // namespace correction
