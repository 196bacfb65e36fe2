#pragma once
// QtEventSink: the EventSink of the studio. A device backend's thread posts each
// notification as a DeviceQEvent to the main view, whose event() hands it to the
// window-procedure dispatch on the GUI thread, in posting order. post() is
// thread-safe (QCoreApplication::postEvent); the sink must outlive the devices
// opened with it. Made and owned by the view.

#include <QEvent>

#include "platform/event_sink.h"

class QObject;

namespace app {

// One device notification on its way to the view.
class DeviceQEvent final : public QEvent {
 public:
  static QEvent::Type type();
  explicit DeviceQEvent(const platform::DeviceEvent& e) : QEvent(type()), device(e) {}
  platform::DeviceEvent device;
};

class QtEventSink final : public platform::EventSink {
 public:
  explicit QtEventSink(QObject* receiver) : receiver_(receiver) {}
  void post(const platform::DeviceEvent& event) override;

 private:
  QObject* receiver_;
};

}  // namespace app
