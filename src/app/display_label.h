#pragma once
// CDisplayLabel: a static text of the desk whose text changes (times, phrase numbers,
// volumes, speed, separation, the MARK-search text). Its accessible name is the role
// it plays ("現在時間"), its accessible value the text it shows ("0:01:23/"), and every
// change of the text sends a value-change event, so that a screen reader reads what
// the narrator sees. Lives as a child of the view; GUI thread only.

#include <QLabel>

namespace app {

class CDisplayLabel final : public QLabel {
  Q_OBJECT

 public:
  CDisplayLabel(const QString& role, const QString& text, QWidget* parent);
  // Shows text; a change is announced to assistive technology.
  void setDisplayText(const QString& text);

  // Makes QAccessible build the interface of this class (once per program).
  static void InstallAccessibility();
};

}  // namespace app
