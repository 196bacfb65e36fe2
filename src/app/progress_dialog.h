#pragma once
// ProgressDialog: the progress window of a long file operation. create() shows a
// small modeless window (a title, no system menu, not closable by the user) with a
// bar (1022) and a centred percentage label (1023, " 0 %" until the first step), and
// disables its owner unless the owner was already disabled, so no command of the main
// window can start; stepTo() lets every pending event through (paint, timers, device
// notifications) before it moves the bar; close() enables the owner again (when
// create() disabled it) and destroys the window. The owner is the widget given at
// construction, else the active modal dialog, else the active window.
//
// One object serves one operation at a time; destroying it closes an open window.
// GUI thread only.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "platform/progress.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace app {

class ProgressDialog final : public platform::Progress {
 public:
  static constexpr int kBarId = 1022;
  static constexpr int kLabelId = 1023;

  explicit ProgressDialog(QWidget* owner = nullptr);
  ~ProgressDialog() override;
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  bool create() override;
  void setCaption(const std::string& caption) override;
  void setRange(int low, int high) override;
  void setStep(int step) override;
  void stepTo(int pos) override;
  void setPos(int pos) override;
  void close() override;

  // The window while it exists (nullptr before create() and after close()).
  QDialog* window() const { return window_; }
  // The label's text (" 0 %", "37%", ...); "" without a window.
  QString percentText() const;
  QProgressBar* bar() const { return bar_; }
  int step() const { return step_; }
  // The owner found by create(), and whether create() disabled it.
  QWidget* owner() const { return owner_; }
  bool ownerDisabled() const { return ownerDisabled_; }

 private:
  void Refresh(int pos);

  QPointer<QWidget> givenOwner_;
  QPointer<QWidget> owner_;
  bool ownerDisabled_ = false;
  QPointer<QDialog> window_;
  QProgressBar* bar_ = nullptr;
  QLabel* label_ = nullptr;
  QString caption_;
  int low_ = 0;
  int high_ = 100;
  int step_ = 10;
};

}  // namespace app
