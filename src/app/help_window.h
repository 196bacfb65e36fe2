#pragma once
// HelpWindow: the help window: the table of contents, the index (with a filter line)
// and the full-text search on tabs beside the page browser. The pages and the index
// come from the help engine it is given; the search reads every page of the help
// through the engine and lists those whose text holds all the words of the query
// (Japanese text has no spaces between words, so it matches within the text). A
// top-level window with no owner; made by HelpCenter, lives as long as it; GUI thread.

#include <QUrl>
#include <QWidget>

#include <vector>

class QHelpEngine;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace app {

class HelpBrowser;

class HelpWindow final : public QWidget {
  Q_OBJECT

 public:
  enum Tab { kContentsTab = 0, kIndexTab = 1, kSearchTab = 2 };

  explicit HelpWindow(QHelpEngine& engine);
  ~HelpWindow() override;

  // Shows the window on top with the page of url and the contents tab.
  void ShowTopic(const QUrl& url);
  // Shows the window with a tab; the search tab with query in its line (run when it is
  // not empty).
  void ShowContents();
  void ShowIndex();
  void ShowSearch(const QString& query = {});

  // The pages (qthelp URLs) whose text holds every word of query, in contents order;
  // the result list shows them.
  std::vector<QUrl> Search(const QString& query);

  // The page shown now, with its fragment.
  QUrl currentUrl() const;
  Tab currentTab() const;
  QString currentPageText() const;
  // The first page of the table of contents.
  QUrl homeUrl() const;

 private:
  void Raise(Tab tab);
  std::vector<QUrl> Pages() const;  // every page of the help, contents order first

  QHelpEngine& engine_;
  QTabWidget* tabs_ = nullptr;
  HelpBrowser* browser_ = nullptr;
  QLineEdit* indexLine_ = nullptr;
  QLineEdit* searchLine_ = nullptr;
  QListWidget* results_ = nullptr;
};

}  // namespace app
