// The book's files on the desk (offscreen, simulated devices): the file list of a
// folder, files the desk opens for playback only, a read-only WAV and folder, the
// new-file, split and join dialogs and delete to the trash, and a book another desk
// is editing. Every folder is built by the test.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/ui/join_dialog.h"
#include "files/ui/new_file_dialog.h"
#include "files/ui/split_dialog.h"
#include "platform/file_lock.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
namespace id = app::id;
namespace fs = std::filesystem;
using platform::Answer;

namespace {

// Appends v low byte first, the byte order RIFF files use: 16 becomes 10 00 in hex.
void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
// Same order over four bytes: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

using desk_test::Desk;
using desk_test::Phrases;
using desk_test::ReadAll;
using desk_test::WriteWav;

// The samples of a WAV written by WriteWav (data after the 44-byte header).
std::string DataOf(const std::string& path) {
  const std::string all = ReadAll(path);
  // substr(44) would throw on a string shorter than 44 bytes, so a missing or cut file yields an
  // empty result and the caller's comparison fails instead.
  return all.size() < 44 ? std::string() : all.substr(44);
}

// A WAV with a format block of its own: tag, channels, rate, bits.
void WriteWavFormat(const std::string& path, uint16_t tag, uint16_t channels, uint32_t rate,
                    uint16_t bits, uint32_t dataBytes) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  Put32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, tag);
  Put16(s, channels);
  Put32(s, rate);
  // Bytes per second, then bytes per sample frame below: 44100 Hz, 2 channels, 16 bits give 176400
  // and 4.
  Put32(s, rate * channels * bits / 8);
  Put16(s, uint16_t(channels * bits / 8));
  Put16(s, bits);
  s += "data";
  Put32(s, dataBytes);
  // No pad byte is added, and RIFF chunks are padded to an even length, so dataBytes has to be
  // even.
  s.append(dataBytes, '\0');
  std::ofstream(path, std::ios::binary) << s;
}

// Runs fn on the modal dialog of type T once it is up (the view's exec() waits in it).
template <typename T>
void WhenDialog(std::function<void(T&)> fn) {
  // Must be called before the command that opens the dialog: that command blocks in exec(), and
  // the timer fires from the event loop running inside it. Whatever fn captures by reference has
  // to live until then.
  QTimer::singleShot(0, [fn] {
    if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      if (!QTest::qWaitForWindowActive(d)) qWarning("the dialog never became active");
      // A failed QCOMPARE inside fn returns from fn alone, so the lines after it still run and
      // close the dialog. The pointer stays usable after an accepted OK because exec() cannot
      // return before this callback does.
      fn(*d);
      if (d->isVisible()) d->reject();  // a dialog the test left open ends here
      return;
    }
    // With no modal widget, or one of another type, the cast gives null and the search repeats
    // every 5 ms without limit, so the command that follows has to open a T.
    QTimer::singleShot(5, [fn] { WhenDialog<T>(fn); });
  });
}

QStringList Items(QWidget* w) {
  auto* list = static_cast<QListWidget*>(w);
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// The cast is unchecked: w has to be a QLabel.
QString Text(QWidget* w) { return static_cast<QLabel*>(w)->text(); }

// Expected to be disabled whenever no file is open: in an empty folder and after the open file was
// deleted.
const std::vector<int> kDeskButtons = {1004, 1005, 1006, 1007, 1008, 1009, 1020, 1010,
                                       1011, 1012, 1013, 1014, 1015, 1016, 1017, 1113};
// Expected to be disabled when a file of another format is opened for playback or refused.
const std::vector<int> kEditButtons = {id::kIn,   id::kOut,  id::kMark, id::kRec,
                                       id::kUndo, id::kBack, id::kNext, id::kSplit};

}  // namespace

// Each test writes its WAV files, builds a Desk over the folder, queues the prompts it expects
// with their answers, and then drives the view. The prompts have to be queued before the action
// that raises them, since the answer is needed while the action runs. Results are read from the
// controls, the engine and the disk, and NoUnexpected closes the test by settling the account of
// prompts.
class BookFilesTest : public QObject {
  Q_OBJECT

 private:
  // The parent of the book folder; the trash and the second book folder lie here too, so they
  // vanish with it.
  std::string root_;
  std::string book_;
  // Owns the folder on disk: destroying it removes everything under root_.
  std::unique_ptr<QTemporaryDir> dir_;

  std::string at(const std::string& name) const { return book_ + "/" + name; }
  // Checks both directions: no prompt came up that was not expected, and none that was expected
  // stayed away. A failure here returns from this helper only, though the test is still recorded
  // as failed.
  static void NoUnexpected(Desk& d) {
    QCOMPARE(d.prompter.unexpected(), size_t(0));
    QCOMPARE(d.prompter.pending(), size_t(0));
  }

 private slots:
  // Qt Test runs this before each test function and cleanup after it, so no test sees another's
  // files. A test's Desk is a local and is gone before its folder is removed.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    book_ = root_ + "/book";
    fs::create_directories(book_);
  }
  void cleanup() { dir_.reset(); }

  void listsWavFilesOfAnyCaseAndAnEmptyFolder() {
    {
      Desk d(root_, book_);
      QVERIFY(!d.on(id::kOpen));
      QVERIFY(!d.on(id::kDelete));
      for (int i : kDeskButtons) QVERIFY2(!d.on(i), qPrintable(QString::number(i)));
      NoUnexpected(d);
    }
    for (const char* name : {"b.wav", "Ch1.Wav", "A.WAV"}) WriteWav(at(name), Phrases({5, 10, 5}));
    std::ofstream(at("notes.txt")) << "x";
    Desk d(root_, book_);
    // The order ignores case; plain byte order would put Ch1.Wav before b.wav. notes.txt has to be
    // absent.
    QCOMPARE(Items(d.c(id::kFileList)), (QStringList{"A.WAV", "b.wav", "Ch1.Wav"}));
    QVERIFY(d.on(id::kOpen));
    QVERIFY(d.on(id::kDelete));
    // Ch1.Wav opens for editing with its side files from the same base.
    static_cast<QListWidget*>(d.c(id::kFileList))->setCurrentRow(2);
    d.openSelected();
    QCOMPARE(d.view().m_FileName, std::string("Ch1.Wav"));
    QVERIFY(d.on(id::kRec));
    // Open mode 1 goes with editing, 0 with playback only, throughout these tests.
    QCOMPARE(d.engine.manager.OpenMode(), 1);
    NoUnexpected(d);
  }

  void otherFormatsOpenForPlaybackOnly() {
    // tag is the WAVE format code: 1 is PCM, 2 ADPCM, 3 floating point. The book's own format is
    // 22050 Hz, mono, 16 bits, and one differing field is enough: eight.wav differs only in its
    // bits.
    struct Case {
      const char* name;
      uint16_t tag, channels;
      uint32_t rate;
      uint16_t bits;
      bool plays;  // the playback device takes the format
    } cases[] = {
        {"cd.wav", 1, 2, 44100, 16, true},    {"eight.wav", 1, 1, 22050, 8, true},
        {"deep.wav", 1, 1, 48000, 24, true},  {"float.wav", 3, 1, 44100, 32, true},
        {"adpcm.wav", 2, 1, 22050, 8, false},
    };
    for (const Case& c : cases) {
      // Leaves the case's file as the only one in the list, so it is the one OpenSelectedFile
      // takes.
      fs::remove_all(book_);
      fs::create_directories(book_);
      // Two seconds of data, which m_TotalSec is checked against: cd.wav gets 44100 * 2 * 16 / 8 *
      // 2 = 352800 bytes.
      WriteWavFormat(at(c.name), c.tag, c.channels, c.rate, c.bits,
                     c.rate * c.channels * c.bits / 8 * 2);
      Desk d(root_, book_);
      d.prompter.expect("フォーマット形式が違うため、再生機能のみ有効にします。", Answer::Ok);
      if (!c.plays) d.prompter.expect("", Answer::Ok);  // the player says why
      QCOMPARE(d.view().OpenSelectedFile(), c.plays);
      // A file the device cannot play is not opened; the desk goes on.
      QVERIFY(d.frame->isVisible());
      QCOMPARE(d.view().fileOpen(), c.plays);
      for (int i : kEditButtons)
        QVERIFY2(!d.on(i), qPrintable(QString("%1 %2").arg(c.name).arg(i)));
      QCOMPARE(d.on(id::kPlay), c.plays);
      if (c.plays) {
        QCOMPARE(d.engine.manager.OpenMode(), 0);
        QCOMPARE(d.view().m_TotalSec, 2);
      }
      NoUnexpected(d);
    }
  }

  void aFileTheReaderRefusesIsNotOpened() {
    // Has the RIFF and WAVE words but no format chunk. It sorts before good.wav and so is the file
    // tried; good.wav must not be opened in its place.
    std::ofstream(at("broken.wav")) << "RIFF....WAVEnothing here";
    WriteWav(at("good.wav"), Phrases({5, 10, 5}));
    Desk d(root_, book_);
    d.prompter.expect("一般的なWaveファイルではありません。", Answer::Ok);
    QVERIFY(!d.view().OpenSelectedFile());
    QVERIFY(!d.view().fileOpen());
    QVERIFY(d.frame->isVisible());
    NoUnexpected(d);
  }

  void readOnlyWavOpensLockedOrWritable() {
    for (Answer answer : {Answer::No, Answer::Yes}) {
      WriteWav(at("Ch1.wav"), Phrases({5, 10, 5}));
      fs::permissions(at("Ch1.wav"), fs::perms::owner_write, fs::perm_options::remove);
      Desk d(root_, book_);
      d.prompter.expect("選択したWaveファイルは読取専用です。", answer);
      d.openSelected();
      const bool editable = answer == Answer::Yes;
      QCOMPARE(d.on(id::kRec), editable);
      QCOMPARE(d.engine.manager.OpenMode(), editable ? 1 : 0);
      // The test took the write permission away, so finding it set again shows that answering Yes
      // made the desk restore it on disk.
      QCOMPARE(
          (fs::status(at("Ch1.wav")).permissions() & fs::perms::owner_write) != fs::perms::none,
          editable);
      NoUnexpected(d);
    }
  }

  void readOnlyFolderIsPlaybackOnly() {
    if (::geteuid() == 0)
      QSKIP("the superuser writes into read-only folders (the engine tests cover it)");
    WriteWav(at("Ch1.wav"), Phrases({5, 10, 5}));
    for (Answer answer : {Answer::No, Answer::Yes}) {
      fs::permissions(book_, fs::perms::owner_write, fs::perm_options::remove);
      // Not started yet, because StartUp itself raises the folder prompt and the answer has to be
      // queued first.
      Desk d(root_, book_, desk_test::NotStarted());
      d.prompter.expect("選択したフォルダは読取専用です。", answer);
      d.view().StartUp();
      QCOMPARE(d.view().m_PlayOnly, answer == Answer::Yes ? 0 : 1);
      QCOMPARE(d.on(id::kNew), answer == Answer::Yes);
      d.openSelected();
      QCOMPARE(d.engine.manager.OpenMode(), answer == Answer::Yes ? 1 : 0);
      NoUnexpected(d);
    }
  }

  void aBookAnotherDeskEditsOpensForPlayback() {
    WriteWav(at("Ch1.wav"), Phrases({5, 10, 5}));
    // Plays the other desk from within this process. Declared before d, it is destroyed after it,
    // so the lock is held for the desk's whole life.
    platform::FileLock other;
    QCOMPARE(other.lock(at("Ch1.MorivaLock")), platform::FileLock::Result::Locked);
    Desk d(root_, book_);
    d.prompter.expect("ほかのMorivaで編集中", Answer::Ok);
    d.openSelected();
    QVERIFY(d.frame->isVisible());
    QCOMPARE(d.engine.manager.OpenMode(), 0);
    QVERIFY(!d.on(id::kRec));
    QVERIFY(d.on(id::kPlay));
    NoUnexpected(d);
  }

  void newFileProposesTheNextTakeAndOpensIt() {
    // Take01 to Take09 exist, so the proposal has to carry into the tens: Take10.
    for (int n = 1; n <= 9; ++n) WriteWav(at("Take0" + std::to_string(n) + ".wav"), Phrases({5}));
    Desk d(root_, book_);
    QString proposed;
    WhenDialog<files::NewFileDialog>([&](files::NewFileDialog& dialog) {
      proposed = dialog.edit(files::NewFileDialog::kName)->text();
      QCOMPARE(dialog.windowTitle(), QString::fromUtf8("新規作成"));
      QCOMPARE(dialog.size(), QSize(407, 87));
      QCOMPARE(dialog.control(files::NewFileDialog::kName)->geometry(), QRect(91, 11, 296, 23));
      // A taken name keeps the dialog open; Enter is OK.
      d.prompter.expect("同名のWaveファイルが存在します。", Answer::Ok);
      // Differs from the existing Take01.wav in case and includes the extension, yet has to count
      // as the same name.
      dialog.edit(files::NewFileDialog::kName)->setText("Take01.WAV");
      dialog.OnOK();
      QVERIFY(dialog.isVisible());
      d.prompter.expect("ファイル名に使用出来ない文字 \\/:*?\"<>| が入力されています。",
                        Answer::Ok);
      dialog.edit(files::NewFileDialog::kName)->setText("a/b");
      dialog.OnOK();
      dialog.edit(files::NewFileDialog::kName)->setText(proposed);
      dialog.edit(files::NewFileDialog::kName)->setFocus();
      QTest::keyClick(dialog.edit(files::NewFileDialog::kName), Qt::Key_Return);
    });
    d.view().OnCommand(id::kNew);
    QCOMPARE(proposed, QString("Take10"));
    QCOMPARE(d.view().m_FileName, std::string("Take10.wav"));
    // Just the 44-byte header, no samples, hence the total time of 0:00:00.
    QCOMPARE(fs::file_size(at("Take10.wav")), uintmax_t(44));
    QCOMPARE(Text(d.c(id::kTotalTime)), QString("0:00:00"));
    auto* list = static_cast<QListWidget*>(d.c(id::kFileList));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().front()->text(), QString("Take10.wav"));
    QVERIFY(d.on(id::kRec));
    NoUnexpected(d);
  }

  void splitAtAPhraseGivesTheTwoHalves() {
    // Phrases 0 (lead silence) .. 4; split after phrase 2.
    WriteWav(at("Take01.wav"), Phrases({5, 10, 10, 15, 10, 20, 6, 14, 10}));
    const std::string before = ReadAll(at("Take01.wav"));
    Desk d(root_, book_);
    d.openSelected();
    // A byte offset into the sample data, taken from the engine rather than worked out from the
    // durations; the halves are cut at it below.
    uint32_t start3 = 0;
    QCOMPARE(d.engine.phrase.Get_Phrase_Point(3, start3), base::kRcOk);
    QVERIFY(start3 > 0);
    WhenDialog<files::SplitDialog>([&](files::SplitDialog& dialog) {
      QCOMPARE(dialog.edit(files::SplitDialog::kName1)->text(), QString("Take01_1"));
      QCOMPARE(dialog.edit(files::SplitDialog::kName2)->text(), QString("Take01_2"));
      QCOMPARE(dialog.size(), QSize(361, 227));
      dialog.edit(files::SplitDialog::kPhrase)->setText("9");
      d.prompter.expect("分割フレーズは1～", Answer::Ok);
      dialog.OnOK();
      QVERIFY(d.prompter.prompts().back().text.find("1～") != std::string::npos);
      dialog.edit(files::SplitDialog::kPhrase)->setText("1a");
      d.prompter.expect("分割フレーズに数値以外が入力されています。", Answer::Ok);
      dialog.OnOK();
      // Equal to the first name once case and extension are ignored. The phrase is set to a valid
      // 2 as well, so that the name clash is what OK stops at.
      dialog.edit(files::SplitDialog::kName2)->setText("Take01_1.WAV");
      dialog.edit(files::SplitDialog::kPhrase)->setText("2");
      d.prompter.expect("ファイル１とファイル２は違う名前にして下さい。", Answer::Ok);
      dialog.OnOK();
      dialog.edit(files::SplitDialog::kName2)->setText("Take01_2");
      dialog.OnOK();
      QVERIFY(!dialog.isVisible());
    });
    d.view().OnCommand(id::kSplit);
    QCOMPARE(Items(d.c(id::kFileList)),
             (QStringList{"Take01.wav", "Take01_1.wav", "Take01_2.wav"}));
    const std::string data = before.substr(44);
    // Splitting at phrase 2 keeps phrases 0 to 2 here and starts the second file at phrase 3.
    // Together the two comparisons show that no byte is lost or doubled at the cut.
    QCOMPARE(DataOf(at("Take01_1.wav")), data.substr(0, start3));
    QCOMPARE(DataOf(at("Take01_2.wav")), data.substr(start3));
    QCOMPARE(ReadAll(at("Take01.wav")), before);
    QCOMPARE(d.view().m_FileName, std::string("Take01.wav"));
    auto* list = static_cast<QListWidget*>(d.c(id::kFileList));
    QCOMPARE(list->selectedItems().front()->text(), QString("Take01.wav"));
    QVERIFY(d.on(id::kRec));
    QVERIFY(!fs::exists(at("Take01_1.mrk")));
    // The first new file's phrases: the three of the source before the point.
    d.view().OnCommand(id::kOpen);  // the selection is the open file: nothing changes
    list->clearSelection();
    list->item(1)->setSelected(true);
    list->setCurrentRow(1);
    d.openSelected();
    uint16_t last = 0;
    int32_t mark = 0;
    QCOMPARE(d.engine.phrase.Get_PhraseNo(d.view().m_EndPoint, last, mark), base::kRcOk);
    // The number of the phrase at the end point: 2 means phrases 0, 1 and 2.
    QCOMPARE(last, uint16_t(2));
    NoUnexpected(d);
  }

  void joinOfTwoTenSecondFiles() {
    // Lengths are in tenths of a second: 5 + 50 + 45 and 10 + 80 + 10 are 100 each, so 10 s per
    // file.
    std::vector<int16_t> a = Phrases({5, 50, 45}), b = Phrases({10, 80, 10});
    WriteWav(at("A.wav"), a);
    WriteWav(at("B.wav"), b);
    Desk d(root_, book_);
    auto* list = static_cast<QListWidget*>(d.c(id::kFileList));
    // Both files are selected beforehand because the dialog fills its two file boxes from the
    // selection, leaving the name as the box to type in.
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    WhenDialog<files::JoinDialog>([&](files::JoinDialog& dialog) {
      QCOMPARE(dialog.edit(files::JoinDialog::kFile1)->text().toStdString(), at("A.wav"));
      QCOMPARE(dialog.edit(files::JoinDialog::kFile2)->text().toStdString(), at("B.wav"));
      QCOMPARE(dialog.focusWidget(), dialog.control(files::JoinDialog::kName));
      QCOMPARE(dialog.size(), QSize(458, 242));
      d.prompter.expect("結合ファイル名が入力されていません。", Answer::Ok);
      dialog.OnOK();
      dialog.edit(files::JoinDialog::kName)->setText("All");
      dialog.OnOK();
    });
    d.view().OnCommand(id::kJoin);
    QCOMPARE(DataOf(at("All.wav")), DataOf(at("A.wav")) + DataOf(at("B.wav")));
    // 20 s at 44100 bytes a second (22050 samples of 2 bytes) plus one header: 882044 bytes, so
    // the second file's header is not carried over.
    QCOMPARE(fs::file_size(at("All.wav")), uintmax_t(44 + 20 * 44100));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().front()->text(), QString("All.wav"));
    NoUnexpected(d);
  }

  void joinRefusesAnotherFormat() {
    WriteWav(at("A.wav"), Phrases({5, 10, 5}));
    WriteWavFormat(at("cd.wav"), 1, 2, 44100, 16, 1000);
    Desk d(root_, book_);
    WhenDialog<files::JoinDialog>([&](files::JoinDialog& dialog) {
      dialog.edit(files::JoinDialog::kFile1)->setText(QString::fromStdString(at("A.wav")));
      dialog.edit(files::JoinDialog::kFile2)->setText(QString::fromStdString(at("cd.wav")));
      dialog.edit(files::JoinDialog::kName)->setText("x");
      d.prompter.expect("結合出来ないファイルです。", Answer::Ok);
      dialog.OnOK();
      QVERIFY(dialog.isVisible());
      // The focus goes to the file that does not fit. The dialog is still open here, and
      // WhenDialog rejects it so that OnCommand can return.
      QCOMPARE(dialog.focusWidget(), dialog.control(files::JoinDialog::kFile2));
    });
    d.view().OnCommand(id::kJoin);
    QVERIFY(!fs::exists(at("x.wav")));
    NoUnexpected(d);
  }

  void deleteMovesFilesToTheTrash() {
    for (const char* name : {"A.wav", "B.wav", "C.wav"}) WriteWav(at(name), Phrases({5, 10, 5}));
    // Two companions of B.wav with different fates: the .mrk file has to arrive in the trash with
    // it, the .bak file only has to be gone from the book folder.
    std::ofstream(at("B.mrk")) << "";
    std::ofstream(at("B.wav.bak")) << "old";
    Desk d(root_, book_);
    auto* list = static_cast<QListWidget*>(d.c(id::kFileList));
    d.openSelected();  // A.wav
    // Another file: declined first, then deleted; A stays open.
    list->clearSelection();
    list->setCurrentRow(1);
    d.prompter.expect("「B.wav」をごみ箱に移動しますか？", Answer::No);
    d.view().OnCommand(id::kDelete);
    QVERIFY(fs::exists(at("B.wav")));
    d.prompter.expect("「B.wav」をごみ箱に移動しますか？", Answer::Yes);
    d.view().OnCommand(id::kDelete);
    QCOMPARE(Items(list), (QStringList{"A.wav", "C.wav"}));
    // The selection falls back to the file that is still open.
    QCOMPARE(list->selectedItems().front()->text(), QString("A.wav"));
    QCOMPARE(d.view().m_FileName, std::string("A.wav"));
    QVERIFY(d.on(id::kRec) && d.on(id::kPlay));
    const std::string trash = root_ + "/trash";
    QVERIFY(fs::exists(trash + "/files/B.wav") && fs::exists(trash + "/files/B.mrk"));
    QVERIFY(!fs::exists(at("B.wav.bak")));
    const std::string info = ReadAll(trash + "/info/B.wav.trashinfo");
    // Only the beginning is compared, since the deletion date varies from run to run.
    QVERIFY2(info.find("[Trash Info]\nPath=" + at("B.wav") + "\nDeletionDate=") == 0, info.c_str());
    // The open file, through the engine.
    list->clearSelection();
    list->setCurrentRow(0);
    d.prompter.expect("「A.wav」をごみ箱に移動しますか？", Answer::Yes);
    d.view().OnCommand(id::kDelete);
    QVERIFY(!d.view().fileOpen());
    QVERIFY(d.engine.manager.BookFile().empty());
    QCOMPARE(Items(list), QStringList{"C.wav"});
    QCOMPARE(Text(d.c(id::kTotalTime)), QString("-:--:--"));
    QCOMPARE(d.view().m_StatusMode, 0);
    QVERIFY(fs::exists(trash + "/files/A.wav"));
    QVERIFY(fs::exists(trash + "/info/A.wav.trashinfo"));
    QVERIFY(!fs::exists(at("A.MorivaLock")));
    // C.wav is still listed, but nothing is opened in place of the deleted file, so the buttons go
    // back to their state without a file.
    for (int i : kDeskButtons) QVERIFY2(!d.on(i), qPrintable(QString::number(i)));
    NoUnexpected(d);
  }

  void commandLineFileInAnotherFolderSwitchesTheFolder() {
    const std::string other = root_ + "/other";
    fs::create_directories(other);
    WriteWav(other + "/Ch2.wav", Phrases({5, 20, 5}));
    // A file in the folder the desk was built with, so that staying there would show up as the
    // wrong folder and name.
    WriteWav(at("Ch1.wav"), Phrases({5, 10, 5}));
    Desk d(root_, book_, desk_test::NotStarted());
    // The second argument is the start position in bytes: 44100 is 1 s into the 3 s file.
    d.view().StartUp(other + "/Ch2.wav", 44100);
    QCOMPARE(d.view().m_Folder, other);
    QCOMPARE(d.view().m_FileName, std::string("Ch2.wav"));
    QCOMPARE(d.view().m_NowPoint, uint32_t(44100));
    NoUnexpected(d);
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after the
// class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(BookFilesTest)
#include "book_files_test.moc"
