#pragma once
// CDisplayLabel: a static text of the desk whose text changes (times, phrase numbers,
// volumes, speed, separation, the MARK-search text). Its accessible name is the role
// it plays ("現在時間"), its accessible value and text the text it shows ("0:01:23/"),
// its description what it shows (set by the view). Every change of the text sends
// value- and text-change events, so that a screen reader reads what the narrator
// sees; a display given an event interval (the running time) sends at most one
// within each interval and the last change of a burst when the interval is over.
// Lives as a child of the view; GUI thread only.

#include <QElapsedTimer>
#include <QLabel>

class QTimer;

namespace app {

class CDisplayLabel final : public QLabel {
  Q_OBJECT

 public:
  CDisplayLabel(const QString& role, const QString& text, QWidget* parent);
  // Shows text; a change is announced to assistive technology.
  void setDisplayText(const QString& text);
  // Change events at most once per ms milliseconds (0, the default: every change).
  void setEventInterval(int ms);
  // Change events sent so far (what a screen reader was told).
  int eventsSent() const { return m_EventsSent; }
  // The text the last change event carried.
  const QString& announcedText() const { return m_Announced; }

  // Makes QAccessible build the interface of this class (once per program).
  static void InstallAccessibility();

 private:
  void SendChange();

  int m_Interval = 0;
  int m_EventsSent = 0;
  QString m_Announced;  // the text of the last event
  QElapsedTimer m_LastEvent;
  QTimer* m_Deferred = nullptr;  // the event held back until the interval is over
};

}  // namespace app
