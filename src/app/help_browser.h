#pragma once
// HelpBrowser: the page view of the help window. Reads the pages, style sheets and
// pictures of qthelp: URLs from the help engine; links to other schemes open in the
// desktop's browser. Owned by the help window; GUI thread only.

#include <QTextBrowser>

class QHelpEngineCore;

namespace app {

class HelpBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  HelpBrowser(QHelpEngineCore& engine, QWidget* parent);

  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QHelpEngineCore& engine_;
};

}  // namespace app
