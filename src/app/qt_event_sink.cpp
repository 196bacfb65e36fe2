/*
 * Carries device events to the receiver's thread by copying each into a posted event, which Qt
 * deletes after delivery.
 */
#include "app/qt_event_sink.h"

#include <QCoreApplication>

namespace app {

QEvent::Type DeviceQEvent::type() {
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

void QtEventSink::post(const platform::DeviceEvent& event) {
  QCoreApplication::postEvent(receiver_, new DeviceQEvent(event));
}

}  // namespace app
