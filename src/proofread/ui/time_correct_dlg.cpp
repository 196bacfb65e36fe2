/*
 * Asks for a correction in seconds and hands it on as text with one decimal. OK leads to accept,
 * which lets Check normalise and test the input, and closes the dialog only for a value from -3.0
 * to 0.0. m_Value starts as the given text and changes only on success, so cancelling keeps it.
 */
#include "proofread/ui/time_correct_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <cmath>

namespace proofread {
namespace {

QFont Face(int pixels) {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

CTimeCorrectDlg::CTimeCorrectDlg(QWidget* parent, const QString& value,
                                 std::function<void(const std::string&)> warn)
    : QDialog(parent), m_Warn(std::move(warn)), m_Value(value) {
  setWindowTitle(QString::fromUtf8("校正開始の補正値設定"));
  setModal(true);
  auto* label = new QLabel(QString::fromUtf8("補正値（-3.0～0.0秒）"), this);
  label->setObjectName(QStringLiteral("1120"));
  label->setFont(Face(14));
  label->setGeometry(23, 18, 137, 15);
  m_Edit = new QLineEdit(value, this);
  m_Edit->setObjectName(QStringLiteral("1121"));
  m_Edit->setAccessibleName(QString::fromUtf8("補正値"));
  m_Edit->setAlignment(Qt::AlignRight);
  // Room for the longest value in range, such as "-3.0".
  m_Edit->setMaxLength(4);
  m_Edit->setFont(Face(16));
  m_Edit->setGeometry(168, 14, 49, 23);
  m_Ok = new QPushButton(QString::fromUtf8("OK(&O)"), this);
  m_Ok->setObjectName(QStringLiteral("1118"));
  m_Cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ(&C)"), this);
  m_Cancel->setObjectName(QStringLiteral("1119"));
  for (QPushButton* b : {m_Ok, m_Cancel}) b->setFont(Face(12));
  m_Ok->setGeometry(21, 59, 88, 21);
  m_Cancel->setGeometry(130, 59, 88, 21);
  // Enter presses the button that has the focus, else OK.
  m_Ok->setDefault(true);
  m_Ok->setAutoDefault(true);
  m_Cancel->setAutoDefault(true);
  connect(m_Ok, &QPushButton::clicked, this, &CTimeCorrectDlg::accept);
  connect(m_Cancel, &QPushButton::clicked, this, &CTimeCorrectDlg::reject);
  setFixedSize(242, 99);
  m_Edit->setFocus();
}

void CTimeCorrectDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (size() != QSize(242, 99)) resize(242, 99);
}

// Returns whether text is a number in range. shown receives the number cut to one decimal even
// when it is out of range, but stays equal to text when it is no number.
bool CTimeCorrectDlg::Check(const QString& text, QString& shown) {
  shown = text;
  const std::string s = text.toStdString();
  const char* begin = s.data();
  const char* end = begin + s.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
  // The whole text must be used up, so "-1s" fails; "nan" and "inf" parse but are turned away by
  // isfinite.
  if (begin == end || ec != std::errc() || stop != end || !std::isfinite(value)) return false;
  // Cut to tenths toward zero; a product a rounding step off a whole number
  // (-2.3 x 10 = -22.999...) is that number.
  double tenths = value * 10.0;
  const double nearest = std::round(tenths);
  tenths = std::fabs(tenths - nearest) < 1e-9 ? nearest : std::trunc(tenths);
  double cut = tenths / 10.0;
  if (cut == 0) cut = 0;  // no "-0.0"
  shown = QString::asprintf("%.1f", cut);
  // Tested after the cut: "0.05" gives 0 tenths and passes as "0.0", "-.55" gives -5 and passes as
  // "-0.5", while "-3.1" gives -31 and fails.
  return tenths >= -30 && tenths <= 0;
}

void CTimeCorrectDlg::accept() {
  QString shown;
  const bool ok = Check(m_Edit->text(), shown);
  // Written back before the result is tested, so the user sees the cut value next to the warning.
  m_Edit->setText(shown);
  if (!ok) {
    if (m_Warn) m_Warn("-3.0～0.0の範囲の値を入力してください。");
    m_Edit->setFocus();
    return;
  }
  m_Value = shown;
  QDialog::accept();
}

}  // namespace proofread
