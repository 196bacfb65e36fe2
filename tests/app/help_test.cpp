// Help on the offscreen platform over the collection the build compiles: each help
// command, topics by control id (ids -1 and 9 included), F1 on the desk, the index,
// the full-text search, and a missing or damaged collection doing nothing.

#include <QApplication>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/help_center.h"
#include "app/help_key_filter.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

using app::HelpCenter;
using Shown = app::HelpCenter::Shown;

Q_DECLARE_METATYPE(app::HelpCenter::Shown)

namespace {

// The collection of this build (tests run from build/tests/app).
QString BuildCollection() {
  return QCoreApplication::applicationDirPath() + "/../../share/moriva/help/moriva.qhc";
}

// The page and fragment of a help URL ("transport.html#rec").
QString Page(const QUrl& url) {
  QString page = url.fileName();
  if (url.hasFragment()) page += "#" + url.fragment();
  return page;
}

void PressF1(QWidget* to) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(to, &release);
}

// The desk with its frame on the simulated devices, no book open.
struct Desk {
  explicit Desk(const std::string& root)
      : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, text),
        reporter(log, prompter),
        audio(platform::SimAudioSystem::Options{}),
        engine(reporter, shell, progress, audio, settings) {
    for (const char* d : {"/documents", "/data", "/program"})
      std::filesystem::create_directories(root + d);
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{engine, reporter, shell, settings, audio}, true);
    frame->show();
  }
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::SimAudioSystem audio;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  audio::c_audio_engine engine;
  std::unique_ptr<app::CMainFrame> frame;
};

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFileInfo::exists(BuildCollection()), qPrintable(BuildCollection()));
  }

  void commands_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<int>("command");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");  // empty: the first page of the contents
    QTest::newRow("REC button") << 1011 << app::HELP_CONTEXT << Shown::kTopic
                                << int(app::HelpWindow::kContentsTab) << "transport.html#rec";
    QTest::newRow("IN button") << 1005 << app::HELP_CONTEXT << Shown::kTopic
                               << int(app::HelpWindow::kContentsTab) << "phrases.html#in";
    QTest::newRow("file list") << 1021 << app::HELP_CONTEXT << Shown::kTopic
                               << int(app::HelpWindow::kContentsTab) << "files.html#list";
    QTest::newRow("filter dialog target")
        << 5000 << app::HELP_CONTEXT << Shown::kTopic << int(app::HelpWindow::kContentsTab)
        << "dialogs.html#filter";
    QTest::newRow("the desk") << 101 << app::HELP_CONTEXT << Shown::kTopic
                              << int(app::HelpWindow::kContentsTab) << "index.html";
    QTest::newRow("no topic: the contents") << 1060 << app::HELP_CONTEXT << Shown::kContents
                                            << int(app::HelpWindow::kContentsTab) << "";
    QTest::newRow("contents") << 0 << app::HELP_CONTENTS << Shown::kContents
                              << int(app::HelpWindow::kContentsTab) << "";
    QTest::newRow("help on help: search")
        << 0 << app::HELP_HELPONHELP << Shown::kSearch << int(app::HelpWindow::kSearchTab) << "";
    QTest::newRow("finder: index")
        << 0 << app::HELP_FINDER << Shown::kIndex << int(app::HelpWindow::kIndexTab) << "";
  }
  void commands() {
    QFETCH(int, context);
    QFETCH(int, command);
    QFETCH(Shown, shown);
    QFETCH(int, tab);
    QFETCH(QString, page);
    HelpCenter help(BuildCollection());
    QCOMPARE(help.Help(context, command), shown);
    QVERIFY(help.window() && help.window()->isVisible());
    QCOMPARE(int(help.window()->currentTab()), tab);
    if (page.isEmpty())
      QCOMPARE(help.window()->currentUrl(), help.window()->homeUrl());
    else
      QCOMPARE(Page(help.window()->currentUrl()), page);
    QVERIFY(!help.window()->currentPageText().trimmed().isEmpty());
    QVERIFY(!help.window()->parentWidget());  // a window of its own
  }

  // Closing the main window ends the program even while the help window is open.
  void helpWindowDoesNotKeepTheProgramRunning() {
    QWidget main;
    main.show();
    HelpCenter help(BuildCollection());
    QCOMPARE(help.Help(0, app::HELP_CONTENTS), Shown::kContents);
    QVERIFY(help.window()->isVisible());
    // The event loop ends with 0 when the last window that ends the program closes,
    // with 1 when it is still running a few seconds later.
    QTimer::singleShot(0, &main, [&main] { main.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
  }

  // A topic request after another shows the new topic in the same window.
  void secondRequestReusesTheWindow() {
    HelpCenter help(BuildCollection());
    help.Help(1011, app::HELP_CONTEXT);
    app::HelpWindow* first = help.window();
    QCOMPARE(help.Help(1013, app::HELP_CONTEXT), Shown::kTopic);
    QCOMPARE(help.window(), first);
    QCOMPARE(Page(help.window()->currentUrl()), QString("transport.html#stop"));
  }

  void controlIds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QString>("page");
    QTest::newRow("desk button c1012") << "c1012" << Shown::kTopic << "transport.html#play";
    QTest::newRow("numeric name 1056") << "1056" << Shown::kTopic << "displays.html#status";
    QTest::newRow("static label -1") << "-1" << Shown::kNothing << "";
    QTest::newRow("c-1") << "c-1" << Shown::kNothing << "";
    QTest::newRow("id 9: the window's topic") << "9" << Shown::kTopic << "index.html";
    QTest::newRow("id 0: the window's topic") << "0" << Shown::kTopic << "index.html";
    QTest::newRow("negative id: the window's topic") << "-5" << Shown::kTopic << "index.html";
    QTest::newRow("no id: the window's topic") << "" << Shown::kTopic << "index.html";
  }
  void controlIds() {
    QFETCH(QString, name);
    QFETCH(Shown, shown);
    QFETCH(QString, page);
    QWidget window;
    window.setProperty("helpContextId", 101);
    auto* control = new QLabel("x", &window);
    control->setObjectName(name);
    auto* inner = new QWidget(control);  // a part of the control stands for it
    HelpCenter help(BuildCollection());
    QCOMPARE(help.HelpOnControl(inner), shown);
    if (shown == Shown::kNothing) {
      QVERIFY(!help.window() || !help.window()->isVisible());
    } else {
      QCOMPARE(Page(help.window()->currentUrl()), page);
    }
  }

  // A window without a topic of its own: id 9 and no id open the contents.
  void windowWithoutTopic() {
    QWidget window;
    auto* control = new QPushButton("help", &window);
    control->setObjectName("9");
    HelpCenter help(BuildCollection());
    QCOMPARE(help.HelpOnControl(control), Shown::kContents);
    QCOMPARE(help.window()->currentUrl(), help.window()->homeUrl());
  }

  void missingOrDamagedCollectionDoesNothing() {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("moriva.qhc");
    std::ofstream(damaged.toStdString()) << "not a help collection";
    for (const QString& path : {dir.filePath("missing.qhc"), damaged, dir.path()}) {
      HelpCenter help(path);
      for (int command :
           {app::HELP_CONTEXT, app::HELP_CONTENTS, app::HELP_HELPONHELP, app::HELP_FINDER})
        QCOMPARE(help.Help(1011, command), Shown::kNothing);
      QLabel label;
      label.setObjectName("c1011");
      QCOMPARE(help.HelpOnControl(&label), Shown::kNothing);
      QVERIFY(!help.window());
    }
    QVERIFY(!QApplication::overrideCursor());  // the wait cursor is gone again
  }

  void search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("pages");   // some of the pages found
    QTest::addColumn<QStringList>("absent");  // pages that must not be found
    QTest::newRow("word inside Japanese text")
        << "プリロール" << QStringList{"transport.html", "retake.html"}
        << QStringList{"files.html"};
    QTest::newRow("two words, both needed")
        << "挿入 UNDO" << QStringList{"insert.html"} << QStringList{"files.html", "keys.html"};
    QTest::newRow("letters in any case") << "rec" << QStringList{"transport.html"} << QStringList{};
    QTest::newRow("nothing found") << "存在しない語句" << QStringList{} << QStringList{};
    QTest::newRow("empty query") << "　 " << QStringList{} << QStringList{};
  }
  void search() {
    QFETCH(QString, query);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, absent);
    HelpCenter help(BuildCollection());
    QCOMPARE(help.Help(0, app::HELP_HELPONHELP), Shown::kSearch);
    QStringList found;
    for (const QUrl& url : help.window()->Search(query)) found << url.fileName();
    for (const QString& p : pages) QVERIFY2(found.contains(p), qPrintable(found.join(' ')));
    for (const QString& p : absent) QVERIFY2(!found.contains(p), qPrintable(found.join(' ')));
    if (pages.isEmpty()) QVERIFY2(found.isEmpty(), qPrintable(found.join(' ')));
  }

  // The index lists the keywords, and a keyword leads to its page.
  void index() {
    HelpCenter help(BuildCollection());
    QCOMPARE(help.Help(0, app::HELP_FINDER), Shown::kIndex);
    auto* index = help.window()->findChild<QHelpIndexWidget*>();
    QVERIFY(index);
    QTRY_VERIFY(index->model() && index->model()->rowCount() > 40);
    index->filterIndices(QString::fromUtf8("REC（録音）"));
    QTRY_VERIFY(index->currentIndex().isValid());
    index->activateCurrentItem();
    QCOMPARE(Page(help.window()->currentUrl()), QString("transport.html#rec"));
  }

  // F1 on a desk button opens its topic; on the desk itself, the desk's topic.
  void f1OnTheDesk() {
    QTemporaryDir root;
    Desk desk(root.path().toStdString());
    desk.frame->help().SetCollection(BuildCollection());
    app::HelpKeyFilter filter(desk.frame->help());
    qApp->installEventFilter(&filter);
    QWidget* rec = desk.frame->view().control(app::id::kRec);
    rec->setFocus();
    QApplication::setActiveWindow(desk.frame.get());
    QTRY_COMPARE(QApplication::focusWidget(), rec);
    PressF1(rec);
    QVERIFY(desk.frame->help().window() && desk.frame->help().window()->isVisible());
    QCOMPARE(Page(desk.frame->help().window()->currentUrl()), QString("transport.html#rec"));

    QWidget* list = desk.frame->view().control(app::id::kFileList);
    list->setFocus();
    QApplication::setActiveWindow(desk.frame.get());
    QTRY_COMPARE(QApplication::focusWidget(), list);
    PressF1(list);
    QCOMPARE(Page(desk.frame->help().window()->currentUrl()), QString("files.html#list"));

    // F1 inside the help window is the help window's own.
    desk.frame->help().window()->hide();
    qApp->removeEventFilter(&filter);
  }

  // The Help menu holds help, the demo book and the About box; 32790 opens the contents.
  void helpMenu() {
    QTemporaryDir root;
    Desk desk(root.path().toStdString());
    for (int c : {32790, app::kDemoBookCommand, 57664}) QVERIFY(desk.frame->action(c));
    desk.frame->help().SetCollection(BuildCollection());
    desk.frame->view().OnCommand(32790);
    QVERIFY(desk.frame->help().window()->isVisible());
    QCOMPARE(desk.frame->help().window()->currentTab(), app::HelpWindow::kContentsTab);
    QVERIFY(desk.frame->view().CommandEnabled(app::kDemoBookCommand));
  }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
