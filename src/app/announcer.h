#pragma once
// CAnnouncer: the desk's announcement line for screen readers. A status-bar object
// that draws nothing (one pixel in the desk's top-left corner, under every control,
// blind to the mouse, never focused) whose name, value and text are the last result
// the desk announced ("IN 12", "録音開始", "フレーズカット完了"). Each Say() sends
// name-, value- and text-change events, also when the same text comes again, so that
// a screen reader speaks every command's result without a modal box.
//
// A child of the main view, living as long as it; Of() finds it from the view. GUI
// thread only.

#include <QString>
#include <QWidget>

namespace app {

class CAnnouncer final : public QWidget {
  Q_OBJECT

 public:
  explicit CAnnouncer(QWidget* parent);

  // Announces text (nothing for an empty one).
  void Say(const QString& text);
  // The last text announced ("" before the first).
  const QString& lastText() const { return m_Text; }
  // How many announcements were made.
  int count() const { return m_Count; }

  // The announcer among desk's children (nullptr when it has none).
  static CAnnouncer* Of(const QWidget* desk);
  // Says text through the desk's announcer, when it has one.
  static void Say(const QWidget* desk, const QString& text);

 private:
  QString m_Text;
  int m_Count = 0;
};

}  // namespace app
