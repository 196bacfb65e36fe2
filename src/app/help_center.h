#pragma once
// HelpCenter: the studio's help requests. Owns the help engine over the compiled help
// collection (opened on the first request) and the help window (made on the first
// request, a top-level window of its own). A request names a context id and a help
// command as the frame's help operation takes them; the context ids are the control
// ids of the desk and its dialogs, and 101 is the desk itself. When the collection is
// missing or cannot be read, every request does nothing. Made by the main frame,
// lives as long as it; GUI thread only.

#include <QString>

#include <memory>

class QHelpEngine;
class QWidget;

namespace app {

class HelpWindow;

// The help commands (the numbers the frame's help operation takes).
constexpr int HELP_CONTEXT = 1;
constexpr int HELP_CONTENTS = 3;
constexpr int HELP_HELPONHELP = 4;
constexpr int HELP_FINDER = 11;

class HelpCenter final {
 public:
  // What a request showed.
  enum class Shown { kNothing, kTopic, kContents, kSearch, kIndex };

  // collection: the help collection file; empty for the installed one beside the
  // program (<program folder>/../share/moriva/help/moriva.qhc).
  explicit HelpCenter(QString collection = {});
  ~HelpCenter();

  static QString InstalledCollection();
  const QString& collection() const { return collection_; }
  // Another collection file (the window and the engine are made again for it).
  void SetCollection(const QString& collection);

  // The frame's help operation. HELP_CONTEXT opens the topic of contextId, or the
  // contents when there is none; HELP_CONTENTS the contents, HELP_HELPONHELP the
  // full-text search with an empty query, HELP_FINDER the index.
  Shown Help(int contextId, int command);

  // F1 over a control: none for id -1; for id 9 or an id that is not positive the
  // topic of the control's window (the desk for the main window), the contents when
  // the window has none; otherwise the control's own topic.
  Shown HelpOnControl(QWidget* control);

  // The control id a widget stands for: its own or that of the nearest parent inside
  // its window that has one ("c1011" or "1011" as object name), 0 when none has.
  static int ControlId(const QWidget* widget);
  // The context id of a window: its "helpContextId" property, 0 when it has none.
  static int WindowContextId(const QWidget* window);

  // The help window once a request has made it (nullptr before).
  HelpWindow* window() const { return window_.get(); }

 private:
  bool Open();  // the engine over the collection: false when it is missing or unreadable

  QString collection_;
  std::unique_ptr<QHelpEngine> engine_;
  std::unique_ptr<HelpWindow> window_;
};

}  // namespace app
