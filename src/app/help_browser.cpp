#include "app/help_browser.h"

#include <QDesktopServices>
#include <QHelpEngineCore>

namespace app {

HelpBrowser::HelpBrowser(QHelpEngineCore& engine, QWidget* parent)
    : QTextBrowser(parent), engine_(engine) {
  // Links are followed here: pages of the help in this browser, anything else in the
  // desktop's browser.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    const QUrl url = source().resolved(link);
    if (url.scheme() == QLatin1String("qthelp"))
      setSource(url);
    else
      QDesktopServices::openUrl(url);
  });
  setAccessibleName(QString::fromUtf8("ヘルプの本文"));
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  if (name.scheme() == QLatin1String("qthelp")) {
    QUrl file = name;
    file.setFragment({});
    return engine_.fileData(file);
  }
  // Nothing outside the help is loaded into the page.
  (void)type;
  return {};
}

}  // namespace app
