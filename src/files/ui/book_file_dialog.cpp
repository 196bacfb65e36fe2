/*
 * Lays out dialog controls at fixed pixel positions and files each under its number in m_Controls,
 * through which they are later read, filled and focused. Clicks and keys meet in the same two
 * handlers, OnOK and OnCancel. Fail reports a bad entry and leads the user back to it.
 */
#include "files/ui/book_file_dialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/reporter.h"
#include "files/book_names.h"

namespace files {

namespace {

// Sized in pixels, not points, so the text keeps its proportion to the pixel rectangles whatever
// the screen's resolution.
QFont Gothic(int pixels) {
  QFont f(QStringLiteral("IPAPGothic"));
  f.setPixelSize(pixels);
  f.setWeight(QFont::Normal);
  return f;
}

}  // namespace

// prefix opens the sentence and must not be null, since a std::string is built from it.
std::string ForbiddenNameMessage(const char* prefix) {
  return std::string(prefix) + "に使用出来ない文字 " + kForbiddenChars + " が入力されています。";
}

BookFileDialog::BookFileDialog(base::c_reporter& reporter, const char* title, int okId,
                               int cancelId, QWidget* parent)
    : QDialog(parent), m_Reporter(reporter), m_OkId(okId), m_CancelId(cancelId) {
  setWindowTitle(QString::fromUtf8(title));
  setAccessibleName(QString::fromUtf8(title));
  setModal(true);
}

QWidget* BookFileDialog::control(int id) const {
  auto it = m_Controls.find(id);
  return it == m_Controls.end() ? nullptr : it->second;
}

// Null for an unknown number and also for a control that is not a line edit. text() then returns
// "" and SetText does nothing, so a wrong number passes silently.
QLineEdit* BookFileDialog::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }

std::string BookFileDialog::text(int id) const {
  QLineEdit* e = edit(id);
  return e ? e->text().toStdString() : std::string();
}

void BookFileDialog::SetText(int id, const std::string& text) {
  if (QLineEdit* e = edit(id)) e->setText(QString::fromStdString(text));
}

void BookFileDialog::AddLabel(int id, const char* text, QRect at) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setFont(Gothic(14));
  label->setGeometry(at);
  label->setObjectName(QString::number(id));
  m_Controls[id] = label;
}

void BookFileDialog::AddGroup(int id, const char* text, QRect at) {
  auto* group = new QGroupBox(QString::fromUtf8(text), this);
  group->setFont(Gothic(14));
  group->setGeometry(at);
  group->setObjectName(QString::number(id));
  // Put behind its siblings; otherwise the box would cover controls created before it and take
  // their clicks.
  group->lower();
  m_Controls[id] = group;
}

QLineEdit* BookFileDialog::AddEdit(int id, QRect at) {
  auto* e = new QLineEdit(this);
  e->setFont(Gothic(16));
  e->setGeometry(at);
  e->setObjectName(QString::number(id));
  m_Controls[id] = e;
  return e;
}

void BookFileDialog::AddButtons(QRect ok, QRect cancel) {
  auto add = [this](int id, const char* caption, QRect at, void (BookFileDialog::*handler)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setFont(Gothic(12));
    b->setGeometry(at);
    b->setObjectName(QString::number(id));
    // Enter is this dialog's own rule (keyPressEvent), not the focused button's.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    m_Controls[id] = b;
    return b;
  };
  // keyPressEvent handles Enter before QDialog can, so being the default affects this button's
  // look and not what Enter does.
  add(m_OkId, "OK(&O)", ok, &BookFileDialog::OnOK)->setDefault(true);
  add(m_CancelId, "キャンセル(&C)", cancel, &BookFileDialog::OnCancel);
}

void BookFileDialog::SetClientSize(int width, int height) { setFixedSize(width, height); }

// Returns false in every case, so a check can end with "return Fail(...)". The focus moves once
// Ask has returned, and the selected text is replaced by the next typing. An unknown focusId
// leaves the focus alone.
bool BookFileDialog::Fail(const std::string& text, int focusId) {
  m_Reporter.Ask(text, platform::Icon::Stop, platform::Buttons::Ok, platform::Answer::Ok);
  if (QWidget* w = control(focusId)) {
    w->setFocus();
    if (QLineEdit* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
  return false;
}

void BookFileDialog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter means OK from every control except the Cancel button, including from a line edit,
      // which passes the key on to the dialog.
      if (focusWidget() == control(m_CancelId))
        OnCancel();
      else
        OnOK();
      return;
    case Qt::Key_Escape:
      // Sent to OnCancel because QDialog's own handling would call reject() directly.
      OnCancel();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

}  // namespace files
