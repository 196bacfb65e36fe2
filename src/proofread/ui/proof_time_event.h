#pragma once
// ProofTimeEvent: the time message of the proofreading link as a Qt event, posted to
// the window that is to take it (the main view for wParam 0 and the re-posts, the
// proofreading screen for the rest). message is the registered id of the link or
// 5122, which the screen handles alike. QtTimeTarget posts it to one object.
// GUI thread only.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "proofread/proofread_file_map.h"

namespace proofread {

inline constexpr uint32_t kProofMessage = 5122;

class ProofTimeEvent final : public QEvent {
 public:
  ProofTimeEvent(uint32_t msg, int32_t w, int32_t l)
      : QEvent(type()), message(msg), wParam(w), lParam(l) {}
  static QEvent::Type type() {
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
  }
  // The registered id of the time message ("WM_USER_TIME"): the same for every
  // user of it in this program.
  static uint32_t timeMessage() { return uint32_t(type()); }
  uint32_t message;
  int32_t wParam;
  int32_t lParam;
};

class QtTimeTarget final : public TimeMessageTarget {
 public:
  explicit QtTimeTarget(QObject* receiver) : receiver_(receiver) {}
  void PostTimeMessage(uint32_t message, int32_t wParam, int32_t lParam) override {
    if (receiver_)
      QCoreApplication::postEvent(receiver_, new ProofTimeEvent(message, wParam, lParam));
  }

 private:
  QPointer<QObject> receiver_;
};

}  // namespace proofread
