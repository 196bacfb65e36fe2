#pragma once
// HelpKeyFilter: F1 anywhere in the studio (the desk, its dialogs) asks for help on
// the control that has the keyboard focus, the way the desk is worked without the
// mouse; F1 inside the help window itself is left to it. An event filter on the
// application, installed by start-up before the desk's key filter sees keys; lives as
// long as the frame; GUI thread only.

#include <QObject>

namespace app {

class HelpCenter;

class HelpKeyFilter final : public QObject {
  Q_OBJECT

 public:
  explicit HelpKeyFilter(HelpCenter& help, QObject* parent = nullptr)
      : QObject(parent), help_(help) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HelpCenter& help_;
};

}  // namespace app
