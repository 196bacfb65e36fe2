// The proofreading screens on the desk (offscreen, simulated devices): the time F7
// sends with the start-position correction, F7 while the add screen is open, delete
// with no screen and with a read-only .prof, the hidden list prepared when a file with
// notes is opened, the notes following an edit, a jump from an entry into a file of
// another folder, and dialog 176's inputs.

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "proofread/prof_file.h"
#include "proofread/proofread_file_map.h"
#include "proofread/ui/proof_screen_dlg.h"
#include "proofread/ui/proof_time_event.h"
#include "proofread/ui/time_correct_dlg.h"
#include "support/desk_fixture.h"
#include "support/test_support.h"
#include <QLineEdit>
#include <QPlainTextEdit>

using app::CNarra_BoothView;
using proofread::C_ctlProofread;

namespace {

// A book of seconds: 0.1 s of a tone (3000) and 0.1 s of silence by turns.
void WriteWav(const std::string& path, uint32_t seconds) {
  std::vector<int16_t> samples(size_t(seconds) * 22050);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i % 4410 < 2205 ? 3000 : 0);
  desk_test::WriteWav(path, samples);
}

// The desk without its key filter, shown but not waited on to be active.
struct Desk : desk_test::Desk {
  Desk(const std::string& root, const std::string& folder)
      : desk_test::Desk(root, folder, Options()) {}
  static desk_test::DeskOptions Options() {
    desk_test::DeskOptions o;
    o.extraFolders = {"/tmp", "/trash"};
    o.keyFilter = false;
    o.activate = false;
    o.checkpointMs = 10;
    return o;
  }
  void open(const std::string& name) {
    auto* list = static_cast<QListWidget*>(view().control(app::id::kFileList));
    const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->clearSelection();
    list->setCurrentItem(found.front());
    found.front()->setSelected(true);
    QVERIFY(view().OpenSelectedFile());
  }
  proofread::CProofScreenDlg* screen() { return view().m_pProofScreen; }
};

using Texts = std::vector<std::string>;
const std::string kNotes =
    "MorivaProof\t1\n2.000000\tノイズ\t未修正\t\tclick\n6.000000\t間\t未修正\t\tpause\n";

}  // namespace

class ProofreadTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::string root_, book_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    std::filesystem::create_directories(book_);
    WriteWav(book_ + "/a.wav", 12);
    WriteWav(book_ + "/b.wav", 12);
    std::ofstream(book_ + "/a.prof") << kNotes;
  }
  void cleanup() { dir_.reset(); }

  void openingAFileWithNotesPreparesTheHiddenList() {
    Desk desk(root_, book_);
    desk.open("a.wav");
    QVERIFY(desk.screen());
    QTRY_COMPARE(desk.screen()->control().notes().Entries().size(), size_t(2));
    QVERIFY(!desk.screen()->isVisible());
    QCOMPARE(desk.screen()->windowTitle(), QString::fromUtf8("校正票一覧画面"));
    // A file without notes: the screen goes.
    desk.open("b.wav");
    QVERIFY(!desk.screen());
    QCOMPARE(desk.prompts(), Texts{});
  }

  void f7SendsTheCorrectedTime() {
    Desk desk(root_, book_);
    desk.open("b.wav");
    CNarra_BoothView& v = desk.view();
    v.m_TimeCorrect = "-2.0";
    struct Case {
      const char* what;
      uint32_t point;
      int run, pause;
      double sent;
    } cases[] = {
        {"paused at 1.5 s: negative, no correction", 66150, 1, 1, 1.5},
        {"paused at 10 s", 441000, 1, 1, 8.0},
        {"stopped at 10 s: no correction", 441000, 0, 0, 10.0},
    };
    for (const Case& c : cases) {
      v.m_NowPoint = c.point;
      v.m_Flag_Run = c.run;
      v.m_Flag_Pause = c.pause;
      QCOMPARE(v.ProofTimeToSend(), c.sent);
    }
    v.m_Flag_Run = v.m_Flag_Pause = 0;
    v.m_NowPoint = 441000;
    v.OnCommand(32805);
    QVERIFY(desk.screen() && desk.screen()->isVisible());
    std::string path;
    double seconds = 0;
    QVERIFY(v.proofLink().ReadPathTime(path, seconds));
    QCOMPARE(path, book_ + "/b.wav");
    QCOMPARE(seconds, 10.0);
    QTRY_COMPARE(desk.screen()->windowTitle(), QString::fromUtf8("校正票追加画面"));
    QCOMPARE(desk.screen()->control().mode(), C_ctlProofread::kAdd);

    // F7 again with the add screen open: the notice, the screen as it was.
    v.OnCommand(32805);
    QCOMPARE(
        desk.prompts(),
        Texts{"校正票一覧を編集中は送信できません。\n校正票画面を閉じてから実行してください。"});
    QCOMPARE(desk.screen()->windowTitle(), QString::fromUtf8("校正票追加画面"));
    // Opening another file is refused too.
    auto* list = static_cast<QListWidget*>(v.control(app::id::kFileList));
    list->clearSelection();
    list->findItems("a.wav", Qt::MatchExactly).front()->setSelected(true);
    QVERIFY(!v.OpenSelectedFile());
    QCOMPARE(desk.prompts().size(), size_t(1));
    QCOMPARE(v.m_FileName, std::string("b.wav"));

    // Saving (Enter reaches the control as Ctrl+Enter) writes b.prof and goes back to the list.
    desk.screen()->control().noteEdit()->setPlainText(QString::fromUtf8("読み直し"));
    desk.screen()->activateWindow();
    desk.screen()->control().noteEdit()->setFocus();
    QTest::keyClick(desk.screen()->control().noteEdit(), Qt::Key_Return);
    QTRY_COMPARE(desk.screen()->windowTitle(), QString::fromUtf8("校正票一覧画面"));
    const auto saved = proofread::ProfFile::Parse(testing_support::ReadFile(book_ + "/b.prof"));
    QCOMPARE(saved.entries.size(), size_t(1));
    QCOMPARE(saved.entries[0].time, 10.0);
    QCOMPARE(saved.entries[0].note, std::string("読み直し"));
  }

  void deleteNeedsTheListAndAWritableFile() {
    Desk desk(root_, book_);
    desk.open("b.wav");
    QVERIFY(!desk.screen());
    desk.view().OnCommand(32806);  // no screen: nothing at all
    QCOMPARE(desk.prompts(), Texts{});

    desk.open("a.wav");
    QVERIFY(desk.screen());
    ::chmod((book_ + "/a.prof").c_str(), 0444);
    desk.prompter.expect("a.profの校正情報を全て削除してもよろしいですか？", platform::Answer::Yes);
    desk.view().OnCommand(32806);
    QCOMPARE(desk.prompts(),
             (Texts{"a.profの校正情報を全て削除してもよろしいですか？",
                    "指定された校正データファイルは読取専用のため削除出来ません。"}));
    QVERIFY(desk.screen());
    QVERIFY(std::filesystem::exists(book_ + "/a.prof"));

    ::chmod((book_ + "/a.prof").c_str(), 0644);
    desk.prompter.expect("の校正情報を全て削除", platform::Answer::Yes);
    desk.view().OnCommand(32806);
    QVERIFY(!desk.screen());
    QVERIFY(!std::filesystem::exists(book_ + "/a.prof"));
  }

  void notesFollowAnEditAndAJumpOpensTheFile() {
    std::filesystem::create_directories(root_ + "/other");
    WriteWav(root_ + "/other/c.wav", 12);
    Desk desk(root_, book_);
    desk.open("a.wav");
    QTRY_COMPARE(desk.screen()->control().notes().Entries().size(), size_t(2));
    // A replace of 1..3 s by 0.5 s: the entry at 2 s is flagged and kept, the one at 6 s moves by
    // -1.5 s.
    desk.view().ProofRangeChange(44100, 132300, -66150);
    QTRY_COMPARE(desk.screen()->control().notes().Entries()[1].time, 4.5);
    QVERIFY(desk.screen()->control().notes().Entries()[0].rangeChanged);
    QCOMPARE(proofread::ProfFile::Parse(testing_support::ReadFile(book_ + "/a.prof")).entries,
             desk.screen()->control().notes().Entries());

    // The control's jump (path and time, wParam 0) opens that file at that time.
    proofread::QtTimeTarget toView(&desk.view());
    QVERIFY(desk.view().proofLink().SendJump(&toView, root_ + "/other/c.wav", 3.5));
    QTRY_COMPARE(desk.view().m_FileName, std::string("c.wav"));
    QCOMPARE(desk.view().m_Folder, root_ + "/other");
    QCOMPARE(desk.view().m_NowPoint, uint32_t(154350));
  }

  void correctionDialogInputs() {
    struct Case {
      const char* typed;
      bool accepted;
      const char* shown;
    } cases[] = {
        {"-2.5", true, "-2.5"},  {"-0.0", true, "0.0"}, {"0", true, "0.0"},
        {"-3.1", false, "-3.1"}, {"1a", false, "1a"},   {"-2.3", true, "-2.3"},
        {"-3", true, "-3.0"},    {"", false, ""},
    };
    for (const Case& c : cases) {
      QString shown;
      QCOMPARE(proofread::CTimeCorrectDlg::Check(QString::fromUtf8(c.typed), shown), c.accepted);
      QCOMPARE(shown, QString::fromUtf8(c.shown));
    }
    // -2.55 cannot be typed: the box takes four characters.
    std::vector<std::string> warned;
    proofread::CTimeCorrectDlg dialog(nullptr, "-2.0",
                                      [&](const std::string& t) { warned.push_back(t); });
    dialog.edit()->clear();
    QTest::keyClicks(dialog.edit(), "-2.55");
    QCOMPARE(dialog.edit()->text(), QString("-2.5"));
    dialog.edit()->setText("-3.1");
    dialog.accept();
    QCOMPARE(warned, Texts{"-3.0～0.0の範囲の値を入力してください。"});
    QCOMPARE(dialog.value(), QString("-2.0"));
    dialog.edit()->setText("-0.0");
    dialog.accept();
    QCOMPARE(dialog.value(), QString("0.0"));
  }
};

QTEST_MAIN(ProofreadTest)
#include "proofread_test.moc"
