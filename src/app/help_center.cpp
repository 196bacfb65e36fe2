/*
 * Turns help requests into pages of a Qt help collection. HelpOnControl() finds an id for the
 * widget and passes it to Help(), which clears the way with HelpRequestScope, gets engine and
 * window from Open(), and picks the view to show. Engine and window are made together on the first
 * request that succeeds and kept until the collection changes or the object goes.
 */
#include "app/help_center.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpLink>
#include <QWhatsThis>

#include <cstdio>

#include "app/help_window.h"

namespace app {
namespace {

// A control id from an object name: "c1011", "1011" or "-1"; 0 when it is none.
int ParseId(const QString& name) {
  // One leading 'c' is dropped before the conversion, so "close" is tried as "lose", which is no
  // number and gives 0.
  QStringView digits(name);
  if (digits.startsWith(u'c')) digits = digits.mid(1);
  bool ok = false;
  const int id = digits.toInt(&ok);
  return ok ? id : 0;
}

// What the frame does before any help request: the wait cursor while it works, no
// help mode, no open pop-up menu, no mouse capture.
class HelpRequestScope {
 public:
  HelpRequestScope() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    // Closing one pop-up can leave another active, hence the loop. It stops when a pop-up refuses
    // to close, as it would otherwise never end.
    while (QWidget* popup = QApplication::activePopupWidget())
      if (!popup->close()) break;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
  ~HelpRequestScope() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

HelpCenter::HelpCenter(QString collection)
    : collection_(collection.isEmpty() ? InstalledCollection() : std::move(collection)) {}

HelpCenter::~HelpCenter() {
  // The window's widgets belong to the engine: the window goes first.
  window_.reset();
  engine_.reset();
}

QString HelpCenter::InstalledCollection() {
  return QFileInfo(QCoreApplication::applicationDirPath() +
                   QStringLiteral("/../share/moriva/help/moriva.qhc"))
      .absoluteFilePath();
}

void HelpCenter::SetCollection(const QString& collection) {
  window_.reset();
  engine_.reset();
  collection_ = collection;
}

bool HelpCenter::Open() {
  // The file is looked for on each request, even with the engine already open, so requests do
  // nothing while it is gone.
  if (!QFileInfo(collection_).isFile()) return false;
  if (engine_) return true;
  auto engine = std::make_unique<QHelpEngine>(collection_);
  engine->setReadOnly(true);
  engine->setUsesFilterEngine(true);
  if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
    std::fprintf(stderr, "moriva: the help collection %s cannot be read: %s\n",
                 qPrintable(collection_), qPrintable(engine->error()));
    return false;
  }
  // The engine is kept only after it has proved readable, so a failed attempt is repeated on the
  // next request. The window is made right after it, which lets Help() use window_ without a null
  // check.
  engine_ = std::move(engine);
  window_ = std::make_unique<HelpWindow>(*engine_);
  return true;
}

HelpCenter::Shown HelpCenter::Help(int contextId, int command) {
  HelpRequestScope scope;
  if (!Open()) return Shown::kNothing;
  // A help window opened from a modal dialog must take input above it.
  const bool modal =
      QApplication::activeModalWidget() && QApplication::activeModalWidget() != window_.get();
  // Qt ignores a change of modality while a window is visible, so it is hidden here and shown
  // again below.
  if (window_->isVisible() && modal != window_->isModal()) window_->hide();
  window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  switch (command) {
    case HELP_CONTEXT: {
      const QList<QHelpLink> links = engine_->documentsForIdentifier(QString::number(contextId));
      if (!links.isEmpty()) {
        window_->ShowTopic(links.first().url);
        return Shown::kTopic;
      }
      window_->ShowContents();
      return Shown::kContents;
    }
    case HELP_CONTENTS:
      window_->ShowContents();
      return Shown::kContents;
    case HELP_HELPONHELP:
      window_->ShowSearch();
      return Shown::kSearch;
    case HELP_FINDER:
      window_->ShowIndex();
      return Shown::kIndex;
    default:
      return Shown::kNothing;
  }
}

int HelpCenter::ControlId(const QWidget* widget) {
  // The walk stops before the window, so the window's own object name is never taken for an id. An
  // id of -1 is not zero and ends the walk as well.
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
    if (const int id = ParseId(w->objectName())) return id;
  return 0;
}

int HelpCenter::WindowContextId(const QWidget* window) {
  return window ? window->property("helpContextId").toInt() : 0;
}

HelpCenter::Shown HelpCenter::HelpOnControl(QWidget* control) {
  const int id = ControlId(control);
  // This has to come before the next test, which would otherwise take -1 as a request for the
  // window's help.
  if (id == -1) return Shown::kNothing;
  if (id == 9 || id <= 0) {
    // The window's own help: its topic, or the contents.
    const int windowId = control ? WindowContextId(control->window()) : 0;
    return windowId > 0 ? Help(windowId, HELP_CONTEXT) : Help(0, HELP_CONTENTS);
  }
  return Help(id, HELP_CONTEXT);
}

}  // namespace app
