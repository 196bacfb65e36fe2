/*
 * Builds the help window's three tabs beside a page browser and connects them to one help engine.
 * A choice in the contents, the index or the search results ends in a setSource() call on the
 * browser, so the browser's source is the one record of the page shown. Pages() walks the contents
 * model and then the engine's file list, and both homeUrl() and Search() work from its order. The
 * Show functions pick a tab through Raise(), which also loads the home page when the browser has
 * none yet.
 */
#include "app/help_window.h"

#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/help_browser.h"

namespace app {
namespace {

// The words of a search query (split at spaces, full-width ones too).
QStringList Words(const QString& query) {
  return query.split(QRegularExpression(QStringLiteral("[\\s\\x{3000}]+")), Qt::SkipEmptyParts);
}

// The text of a page as a reader sees it (markup removed).
QString PlainText(const QByteArray& html) {
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(html));
  return doc.toPlainText();
}

}  // namespace

HelpWindow::HelpWindow(QHelpEngine& engine) : engine_(engine) {
  setWindowTitle(QString::fromUtf8("Moriva ヘルプ"));
  // The studio ends when its main window closes, whether help is open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowIcon(QIcon(":/icons/help.svg"));
  resize(900, 640);

  auto* splitter = new QSplitter(this);
  tabs_ = new QTabWidget(splitter);
  browser_ = new HelpBrowser(engine_, splitter);

  QHelpContentWidget* contents = engine_.contentWidget();
  contents->setAccessibleName(QString::fromUtf8("目次"));
  // The tabs must be added in the order of the Tab enum, since Raise() and currentTab() convert
  // between enum and tab index.
  tabs_->addTab(contents, QString::fromUtf8("目次(&C)"));

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  auto* indexCaption = new QLabel(QString::fromUtf8("キーワード(&K):"), indexPage);
  indexLine_ = new QLineEdit(indexPage);
  indexLine_->setAccessibleName(QString::fromUtf8("索引のキーワード"));
  indexCaption->setBuddy(indexLine_);
  QHelpIndexWidget* index = engine_.indexWidget();
  index->setAccessibleName(QString::fromUtf8("索引"));
  indexLayout->addWidget(indexCaption);
  indexLayout->addWidget(indexLine_);
  indexLayout->addWidget(index);
  tabs_->addTab(indexPage, QString::fromUtf8("索引(&I)"));

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  auto* searchCaption = new QLabel(QString::fromUtf8("検索する語(&S):"), searchPage);
  searchLine_ = new QLineEdit(searchPage);
  searchLine_->setAccessibleName(QString::fromUtf8("検索する語"));
  searchCaption->setBuddy(searchLine_);
  results_ = new QListWidget(searchPage);
  results_->setAccessibleName(QString::fromUtf8("検索結果"));
  searchLayout->addWidget(searchCaption);
  searchLayout->addWidget(searchLine_);
  searchLayout->addWidget(results_);
  tabs_->addTab(searchPage, QString::fromUtf8("検索(&E)"));

  splitter->addWidget(tabs_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // The contents open with their first level unfolded.
  connect(engine_.contentModel(), &QHelpContentModel::contentsCreated, contents,
          [contents] { contents->expandToDepth(0); });
  connect(contents, &QHelpContentWidget::linkActivated, browser_,
          [this](const QUrl& url) { browser_->setSource(url); });
  connect(index, &QHelpIndexWidget::documentActivated, browser_,
          [this](const QHelpLink& link, const QString&) { browser_->setSource(link.url); });
  connect(index, &QHelpIndexWidget::documentsActivated, browser_,
          [this](const QList<QHelpLink>& links, const QString&) {
            if (!links.isEmpty()) browser_->setSource(links.first().url);
          });
  connect(indexLine_, &QLineEdit::textChanged, index,
          [index](const QString& text) { index->filterIndices(text); });
  connect(indexLine_, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
  connect(searchLine_, &QLineEdit::returnPressed, this, [this] { Search(searchLine_->text()); });
  connect(results_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { browser_->setSource(item->data(Qt::UserRole).toUrl()); });
}

HelpWindow::~HelpWindow() = default;

QUrl HelpWindow::homeUrl() const {
  // The first page of the contents; while the engine is still reading them, the page
  // named index.html.
  const std::vector<QUrl> pages = Pages();
  // The contents model fills in the background; while it is empty, Pages() holds just the engine's
  // file list, whose first entry need not be the start page. Without an index.html the first page
  // is taken, and with no pages an empty URL.
  if (engine_.contentModel()->rowCount() == 0)
    for (const QUrl& p : pages)
      if (p.fileName() == QLatin1String("index.html")) return p;
  return pages.empty() ? QUrl() : pages.front();
}

std::vector<QUrl> HelpWindow::Pages() const {
  std::vector<QUrl> pages;
  auto add = [&pages](QUrl url) {
    // Without its fragment a page counts once: entries for rec.html and rec.html#level become one,
    // at the place of the first.
    url.setFragment({});
    for (const QUrl& p : pages)
      if (p == url) return;
    pages.push_back(url);
  };
  // The contents first (their order is the reading order), then any other page.
  QHelpContentModel* model = engine_.contentModel();
  // An explicit stack gives a depth-first walk; rows are pushed last to first so that they pop in
  // reading order. With A (children A1, A2) and B: B and A are pushed, A pops, A2 and A1 follow,
  // and the result is A, A1, A2, B.
  std::vector<QModelIndex> stack;
  for (int r = model->rowCount() - 1; r >= 0; --r) stack.push_back(model->index(r, 0));
  while (!stack.empty()) {
    QModelIndex i = stack.back();
    stack.pop_back();
    if (QHelpContentItem* item = model->contentItemAt(i)) add(item->url());
    for (int r = model->rowCount(i) - 1; r >= 0; --r) stack.push_back(model->index(r, 0, i));
  }
  for (const QString& ns : engine_.registeredDocumentations())
    for (const QUrl& file : engine_.files(ns, QString(), QStringLiteral("html"))) add(file);
  return pages;
}

std::vector<QUrl> HelpWindow::Search(const QString& query) {
  // Shows the query when the call comes from code; no loop follows, as the search hangs on
  // returnPressed and not on text changes.
  searchLine_->setText(query);
  results_->clear();
  std::vector<QUrl> found;
  const QStringList words = Words(query);
  // A blank query ends with an empty list and without the row that says nothing was found.
  if (words.isEmpty()) return found;
  for (const QUrl& page : Pages()) {
    const QByteArray html = engine_.fileData(page);
    const QString text = PlainText(html);
    bool all = true;
    // Every word must occur, in any order and any letter case; a page with one word of two is
    // skipped.
    for (const QString& w : words) all = all && text.contains(w, Qt::CaseInsensitive);
    if (!all) continue;
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(html));
    QString title = doc.metaInformation(QTextDocument::DocumentTitle);
    auto* item = new QListWidgetItem(title.isEmpty() ? page.fileName() : title, results_);
    item->setData(Qt::UserRole, page);
    found.push_back(page);
  }
  if (results_->count() == 0)
    new QListWidgetItem(QString::fromUtf8("見つかりませんでした"), results_);
  return found;
}

void HelpWindow::Raise(Tab tab) {
  tabs_->setCurrentIndex(tab);
  // Loads the home page on first use; a page already open stays when just the tab changes.
  if (browser_->source().isEmpty()) browser_->setSource(homeUrl());
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowTopic(const QUrl& url) {
  // Set before Raise(), which would otherwise load the home page first in a fresh window.
  browser_->setSource(url);
  Raise(kContentsTab);
}

void HelpWindow::ShowContents() { Raise(kContentsTab); }

void HelpWindow::ShowIndex() {
  Raise(kIndexTab);
  indexLine_->setFocus();
}

void HelpWindow::ShowSearch(const QString& query) {
  Raise(kSearchTab);
  searchLine_->setText(query);
  // Search() clears the old results itself; for an empty query they are cleared here.
  if (!query.isEmpty())
    Search(query);
  else
    results_->clear();
  searchLine_->setFocus();
}

QUrl HelpWindow::currentUrl() const { return browser_->source(); }

HelpWindow::Tab HelpWindow::currentTab() const { return Tab(tabs_->currentIndex()); }

QString HelpWindow::currentPageText() const { return browser_->toPlainText(); }

}  // namespace app
