/*
 * Asks logind over D-Bus for a sleep inhibitor and holds it as a file descriptor. Acquire()
 * returns at once; the answer arrives later in the watcher's callback, which stores the descriptor
 * and emits answered(). Without a bus, answered(false) is emitted before Acquire() returns.
 * watcher_ marks the call whose answer still counts, and Release() clears it as well as closing
 * the descriptor.
 */
#include "app/sleep_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

namespace app {

namespace {
constexpr int kTimeoutMs = 5000;
}

SleepInhibitor::SleepInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

SleepInhibitor::~SleepInhibitor() { Release(); }

void SleepInhibitor::Acquire() {
  // Neither a held lock nor a pending request is asked for twice.
  if (holds() || watcher_) return;
  error_.clear();
  if (!bus_.isConnected()) {
    error_ = QStringLiteral("no system bus");
    emit answered(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QStringLiteral("Moriva") << QString::fromUtf8(kWhy)
       << QStringLiteral("block");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kTimeoutMs), this);
  watcher_ = watcher;
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // After a Release() and a new Acquire() two calls may be pending; only the newer one matches.
    if (w != watcher_) return;  // released while the call was under way
    watcher_ = nullptr;
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
    if (reply.isError() || !reply.value().isValid()) {
      error_ = reply.isError() ? reply.error().message() : QStringLiteral("no descriptor");
      emit answered(false);
      return;
    }
    // The reply's descriptor closes with it: keep a copy of our own, not inherited by
    // the programs we start.
    fd_ = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) error_ = QStringLiteral("dup failed");
    emit answered(fd_ >= 0);
  });
}

void SleepInhibitor::Release() {
  watcher_ = nullptr;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace app
