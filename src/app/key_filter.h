#pragma once
// CKeyFilter: the desk's keyboard pre-translation as an event filter on the
// application. It sees every key press and release before any widget does; those
// meant for the main window (the frame, the view or any of its controls, never a
// dialog or a menu) go to the view's PreTranslateKey, which consumes the keys of its
// key map. While the frame is disabled (a progress window runs) or a modal box is up,
// key presses are left to Qt, which gives them to no disabled or blocked window.
// Installed by start-up for the life of the frame; GUI thread only.

#include <QObject>

namespace app {

class CMainFrame;

class CKeyFilter final : public QObject {
  Q_OBJECT

 public:
  explicit CKeyFilter(CMainFrame& frame, QObject* parent = nullptr)
      : QObject(parent), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CMainFrame& frame_;
};

}  // namespace app
