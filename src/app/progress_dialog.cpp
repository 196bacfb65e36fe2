/*
 * Shows the progress of a long operation while keeping the application's event loop turning.
 * Caption and range are stored in the object, so they can be set before or after create(), which
 * builds the widgets from them. Each step first runs pending events and then goes through
 * Refresh(), which updates the bar and the percentage. close() undoes create() and also serves the
 * destructor and a failed create(), so it has to cope with being called at any time.
 */
#include "app/progress_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace app {

namespace {

constexpr int kWidth = 333;
constexpr int kClientHeight = 63;
constexpr int kLabelPixels = 14;

// The window: the user cannot close it (no Escape, no close button); only
// ProgressDialog::close() ends it.
class Window final : public QDialog {
 public:
  explicit Window(QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
  // Set by ProgressDialog::close(); until then closeEvent() and reject() refuse to end the window.
  bool closing = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (closing)
      event->accept();
    else
      event->ignore();
  }
  void reject() override {
    if (closing) QDialog::reject();
  }
};

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner) : givenOwner_(owner) {}

ProgressDialog::~ProgressDialog() { close(); }

// A second call while the window exists changes nothing and reports success.
bool ProgressDialog::create() {
  if (window_) return true;
  QWidget* owner = givenOwner_.data();
  if (!owner) owner = QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  if (owner) owner = owner->window();
  owner_ = owner;
  ownerDisabled_ = false;
  // An owner that is already disabled is left alone, so that close() does not enable something
  // another party disabled.
  if (owner && owner->isEnabled()) {
    owner->setEnabled(false);
    ownerDisabled_ = true;
  }

  auto* w = new Window(owner);
  w->setObjectName(QStringLiteral("ProgressDialog"));
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->setModal(false);
  w->setWindowTitle(caption_);
  w->setFixedSize(kWidth, kClientHeight);
  bar_ = new QProgressBar(w);
  bar_->setObjectName(QString::number(kBarId));
  bar_->setAccessibleName(QStringLiteral("進行状況"));
  bar_->setTextVisible(false);
  bar_->setGeometry(28, 27, 270, 20);
  label_ = new QLabel(QStringLiteral(" 0 %"), w);
  label_->setObjectName(QString::number(kLabelId));
  label_->setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(kLabelPixels);
  label_->setFont(font);
  // 32 wide at x 147 as laid out; tall enough for the 14-pixel text, on the same centre
  // line as a 12-pixel row at y 11.
  label_->setGeometry(147, 9, 32, 16);
  label_->setAccessibleName(QStringLiteral("進行率"));
  bar_->setRange(low_, high_);
  bar_->setValue(low_);
  window_ = w;
  // A window inherits its parent's disabled state: this one must stay usable.
  w->setEnabled(true);
  w->show();
  // If the window did not appear, close() enables the owner again, which would otherwise stay
  // locked with nothing on screen.
  if (!w->isVisible()) {
    close();
    return false;
  }
  return true;
}

void ProgressDialog::setCaption(const std::string& caption) {
  caption_ = QString::fromStdString(caption);
  if (window_) window_->setWindowTitle(caption_);
}

void ProgressDialog::setRange(int low, int high) {
  low_ = low;
  high_ = high;
  if (bar_) bar_->setRange(low_, high_);
}

void ProgressDialog::setStep(int step) { step_ = step; }

void ProgressDialog::stepTo(int pos) {
  // Events handled here can reach code that closes this dialog, so Refresh() tests window_ only
  // afterwards.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  Refresh(pos);
}

void ProgressDialog::setPos(int pos) { Refresh(pos); }

void ProgressDialog::Refresh(int pos) {
  if (!window_) return;
  // QProgressBar ignores a value outside its range, so a position past the end is clamped to leave
  // the bar full.
  bar_->setValue(std::clamp(pos, bar_->minimum(), bar_->maximum()));
  const int p = platform::ProgressPercent(low_, high_, pos);
  // A negative result leaves the label as it was.
  if (p < 0) return;
  const QString text = QStringLiteral("%1%").arg(p);
  // Repaints at once, without waiting for the event loop, but only when the text changes, so many
  // small steps within one percent cost little.
  if (label_->text() != text) {
    label_->setText(text);
    label_->repaint();
  }
}

void ProgressDialog::close() {
  // The owner is enabled before the window is hidden, so that it can become active again. owner_
  // is a QPointer and reads null if the owner was destroyed meanwhile.
  if (ownerDisabled_ && owner_) owner_->setEnabled(true);
  ownerDisabled_ = false;
  if (window_) {
    static_cast<Window*>(window_.data())->closing = true;
    QDialog* w = window_.data();
    // The members are cleared before the widget is deleted, since the bar and label are its
    // children and die with it.
    window_ = nullptr;
    bar_ = nullptr;
    label_ = nullptr;
    w->hide();
    delete w;
  }
}

QString ProgressDialog::percentText() const { return label_ ? label_->text() : QString(); }

}  // namespace app
