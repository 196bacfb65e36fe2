// DeskSettings: the defaults of a first start, the thirteen values written by Save(),
// and each range rule applied to stored values; the folder fallbacks; the speed and
// separation menu tables and their enable rules.
#include <QTest>
#include <filesystem>

#include "app/desk_settings.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/memory_registry.h"
#include "support/test_support.h"

using app::DeskSettings;
using platform::RegValue;

namespace {

const std::string kKey(DeskSettings::kKey);
// Place 600, 300 is the centred one Load() uses when no position is stored; 1920 by 1080 is the
// screen size that stored positions are checked against.
const DeskSettings::Screen kScreen{600, 300, 1920, 1080};

// A shell whose documents and program folders live in a temporary folder.
struct Fixture {
  // Must stay above shell: members are initialised in declaration order, and the shell's folder
  // paths are built from dir.
  testing_support::TempDir dir;
  platform::FileShell shell;
  // With withDocuments false the shell is still given the Documents path, but nothing exists
  // there. The program folder is always created, because it is the last fallback for the work
  // folder.
  explicit Fixture(bool withDocuments = true)
      : shell(platform::FileShell::Folders{dir.file("Documents"), dir.file("data"), dir.file("tmp"),
                                           dir.file("prog"), ""}) {
    if (withDocuments) std::filesystem::create_directories(dir.file("Documents"));
    std::filesystem::create_directories(dir.file("prog"));
  }
  // Only builds the path; creating the folder is left to Load().
  std::string work() { return dir.file("Documents/Moriva/work"); }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Tests that load settings build their own Fixture and registry, so none
// depends on what another one stored.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartHasTheDefaultsAndSavesAllThirteen() {
    Fixture f;
    platform::MemoryRegistry reg;
    DeskSettings s;
    s.speed = 5;  // Load starts from the defaults, whatever was there
    // An empty registry makes Load() return false, yet every field is still filled with its
    // default.
    QVERIFY(!s.Load(reg, f.shell, kScreen));
    QVERIFY(!s.restored);
    QCOMPARE(s.folder, f.work());
    QVERIFY(std::filesystem::is_directory(f.work()));
    QCOMPARE(s.speed, 2u);
    QCOMPARE(s.section, 3u);
    QCOMPARE(s.playVolume, 0u);
    QCOMPARE(s.micVolume, 0u);
    QCOMPARE(s.windowSize, 0u);
    QCOMPARE(s.testRecFlag, 0u);
    QCOMPARE(s.waveView, 1u);
    QCOMPARE(s.timeCorrect, std::string("-2.0"));
    QCOMPARE(s.phraseView, 1u);
    QCOMPARE(s.markView, 1u);

    // A negative place checks the sign's way through an unsigned value: -12 is stored as
    // 4294967284 and has to come back as -12.
    s.windowX = -12;  // where the frame stands at shut-down
    s.windowY = 40;
    QVERIFY(s.Save(reg));
    const std::pair<const char*, RegValue> expected[] = {
        {"Folder", RegValue::Sz(f.work())},    {"Speed", RegValue::Dword(2)},
        {"Section", RegValue::Dword(3)},       {"PlayVolume", RegValue::Dword(0)},
        {"MicVolume", RegValue::Dword(0)},     {"WindowSize", RegValue::Dword(0)},
        {"TestRecFlag", RegValue::Dword(0)},   {"WindowX", RegValue::Dword(uint32_t(-12))},
        {"WindowY", RegValue::Dword(40)},      {"WaveView", RegValue::Dword(1)},
        {"TimeCorrect", RegValue::Sz("-2.0")}, {"PhraseView", RegValue::Dword(1)},
        {"MarkView", RegValue::Dword(1)},
    };
    // The count catches a value too many, which the loop below, looking up only expected names,
    // would miss.
    QCOMPARE(reg.valueNames(kKey).size(), std::size(expected));
    for (const auto& [name, value] : expected) QVERIFY2(reg.query(kKey, name) == value, name);

    // A fresh object, so the values can only come from the registry and not from fields set above.
    DeskSettings again;
    QVERIFY(again.Load(reg, f.shell, kScreen));
    QCOMPARE(again.windowX, -12);
    QCOMPARE(again.windowY, 40);
    QCOMPARE(again.folder, f.work());
  }

  // One stored value, what Load() makes of it, as Save() writes it back.
  void storedValues_data() {
    // A row fills either the text or the number columns and leaves the others empty or 0.
    // storedValues() picks the expectation by the type Save() wrote, not by isText.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("number");
    QTest::addColumn<QString>("expectText");
    QTest::addColumn<quint32>("expectNumber");
    auto num = [](const char* tag, const char* name, quint32 v, quint32 expect) {
      QTest::newRow(tag) << name << false << QString() << v << QString() << expect;
    };
    auto txt = [](const char* tag, const char* name, const char* v, const char* expect) {
      QTest::newRow(tag) << name << true << QString::fromUtf8(v) << 0u << QString::fromUtf8(expect)
                         << 0u;
    };
    num("speed 1", "Speed", 1, 1);
    num("speed 7 line output", "Speed", 7, 7);
    // Speeds outside 1 to 7 fall back to the default 2 and are not clamped: 8 gives 2, not 7.
    num("speed 0", "Speed", 0, 2);
    num("speed 8", "Speed", 8, 2);
    num("speed all bits", "Speed", 0xFFFFFFFFu, 2);
    // Section is a code from a list, not a range: 29 is accepted while its neighbours 28 and 30
    // become the default 3.
    num("section 29", "Section", 29, 29);
    num("section 6", "Section", 6, 6);
    num("section 7", "Section", 7, 3);
    num("section 0", "Section", 0, 3);
    num("section 28", "Section", 28, 3);
    num("section 30", "Section", 30, 3);
    // Play volume has no upper limit here; 70000 is above 65535 and still comes back unchanged.
    num("play volume any", "PlayVolume", 70000, 70000);
    num("mic volume", "MicVolume", 65535, 65535);
    num("window size 1", "WindowSize", 1, 1);
    num("window size 2", "WindowSize", 2, 0);
    num("test rec 2", "TestRecFlag", 2, 2);
    num("test rec 3", "TestRecFlag", 3, 0);
    num("wave view 0", "WaveView", 0, 0);
    // For the three view flags 0 stays 0, and a number other than 0 or 1 becomes the default 1.
    num("wave view 2", "WaveView", 2, 1);
    num("phrase view 0", "PhraseView", 0, 0);
    num("phrase view 5", "PhraseView", 5, 1);
    num("mark view 0", "MarkView", 0, 0);
    num("mark view 2", "MarkView", 2, 1);
    // The frame may hang off the left edge by up to 680. Beyond either limit the result is 0,
    // neither the nearest limit nor the centred 600.
    num("x -680 stays", "WindowX", uint32_t(-680), uint32_t(-680));
    num("x -681", "WindowX", uint32_t(-681), 0);
    num("x last column", "WindowX", 1919, 1919);
    num("x screen width", "WindowX", 1920, 0);
    // Unlike x, y has no allowance for negative values, so -1 already becomes 0.
    num("y -1", "WindowY", uint32_t(-1), 0);
    num("y last row", "WindowY", 1079, 1079);
    num("y screen height", "WindowY", 1080, 0);
    txt("time -3", "TimeCorrect", "-3", "-3.0");
    txt("time 0", "TimeCorrect", "0", "0.0");
    // Cutting -0.05 to one decimal leaves zero, which must be written without a minus sign.
    txt("time -0.05", "TimeCorrect", "-0.05", "0.0");
    // Further decimals are cut off, not rounded: -1.99 becomes -1.9, where rounding would give
    // -2.0.
    txt("time -1.99", "TimeCorrect", "-1.99", "-1.9");
    txt("time -2.55", "TimeCorrect", "-2.55", "-2.5");
    // Values with one decimal must survive unchanged. The doubles nearest to 2.3 and 0.7 lie
    // slightly below them, so careless cutting could give -2.2 or -0.6.
    txt("time -2.3", "TimeCorrect", "-2.3", "-2.3");
    txt("time -0.7", "TimeCorrect", "-0.7", "-0.7");
    // The accepted range is -3 to 0; outside it the default -2.0 is used, not the nearer end.
    txt("time 0.5", "TimeCorrect", "0.5", "-2.0");
    txt("time -3.1", "TimeCorrect", "-3.1", "-2.0");
    txt("time not a number", "TimeCorrect", "abc", "-2.0");
    // The whole text has to be a number: a valid start such as -1.5 does not count when anything
    // surrounds it.
    txt("time trailing text", "TimeCorrect", "-1.5s", "-2.0");
    txt("time leading space", "TimeCorrect", " -1.5", "-2.0");
    txt("time decimal comma", "TimeCorrect", "-1,5", "-2.0");
    txt("time empty", "TimeCorrect", "", "-2.0");
    // Comparisons with nan are false, so a check that only asks "below -3 or above 0" would let it
    // through.
    txt("time nan", "TimeCorrect", "nan", "-2.0");
    txt("time -inf", "TimeCorrect", "-inf", "-2.0");
    // A number stored with another type is treated as missing.
    QTest::newRow("speed as text") << "Speed" << true << "4" << 0u << QString() << 2u;
    QTest::newRow("time as number") << "TimeCorrect" << false << QString() << 1u << "-2.0" << 0u;
  }

  void storedValues() {
    QFETCH(QString, name);
    QFETCH(bool, isText);
    QFETCH(QString, text);
    QFETCH(quint32, number);
    QFETCH(QString, expectText);
    QFETCH(quint32, expectNumber);
    Fixture f;
    platform::MemoryRegistry reg;
    const std::string n = name.toStdString();
    reg.set(kKey, n, isText ? RegValue::Sz(text.toStdString()) : RegValue::Dword(number));
    DeskSettings s;
    // True even in the rows whose only stored value is rejected.
    QVERIFY(s.Load(reg, f.shell, kScreen));
    QVERIFY(s.Save(reg));
    const auto back = reg.query(kKey, n);
    QVERIFY(back);
    // In the "speed as text" row Save() must have replaced the text by a number; a leftover "4"
    // would be compared with an empty expectText and fail.
    if (back->type == platform::ValueType::Sz)
      QCOMPARE(QString::fromStdString(back->sz), expectText);
    else
      QCOMPARE(back->dword, expectNumber);
  }

  void sectionLabels() {
    Fixture f;
    platform::MemoryRegistry reg;
    DeskSettings s;
    reg.set(kKey, "Section", RegValue::Dword(29));
    s.Load(reg, f.shell, kScreen);
    QCOMPARE(app::SectionLabelText(int(s.section)), std::string_view("区切り 3秒"));
    // Code 7 is not in the list, so Load() sets 3, whose label is 0.4 seconds.
    reg.set(kKey, "Section", RegValue::Dword(7));
    s.Load(reg, f.shell, kScreen);
    QCOMPARE(app::SectionLabelText(int(s.section)), std::string_view("区切り 0.4秒"));
  }

  void windowPlace() {
    Fixture f;
    platform::MemoryRegistry reg;
    reg.createKey(kKey);
    DeskSettings s;
    s.Load(reg, f.shell, kScreen);  // key without position values: the centred place
    QCOMPARE(s.windowX, 600);
    QCOMPARE(s.windowY, 300);
    reg.set(kKey, "WindowX", RegValue::Dword(100));
    reg.set(kKey, "WindowY", RegValue::Dword(200));
    s.Load(reg, f.shell, kScreen);
    QCOMPARE(s.windowX, 100);
    QCOMPARE(s.windowY, 200);
    // The stored 100, 200 cannot be checked without a screen size, so 0 is used, although a
    // centred place is given.
    s.Load(reg, f.shell, DeskSettings::Screen{600, 300, std::nullopt, std::nullopt});
    QCOMPARE(s.windowX, 0);  // the screen size is unknown
    QCOMPARE(s.windowY, 0);
  }

  void folderFallbacks() {
    {  // a stored folder that still exists is kept, without a trailing '/'
      Fixture f;
      platform::MemoryRegistry reg;
      std::filesystem::create_directories(f.dir.file("book"));
      reg.set(kKey, "Folder", RegValue::Sz(f.dir.file("book") + "/"));
      DeskSettings s;
      s.Load(reg, f.shell, kScreen);
      QCOMPARE(s.folder, f.dir.file("book"));
    }
    {  // a folder that disappeared becomes the default work folder
      Fixture f;
      platform::MemoryRegistry reg;
      reg.set(kKey, "Folder", RegValue::Sz(f.dir.file("gone")));
      DeskSettings s;
      s.Load(reg, f.shell, kScreen);
      QCOMPARE(s.folder, f.work());
    }
    {  // no documents folder: program/work when it exists, else the program's folder
      Fixture f(false);
      platform::MemoryRegistry reg;
      DeskSettings s;
      s.Load(reg, f.shell, kScreen);
      // Load() creates the work folder only below an existing documents folder; here it creates
      // neither Documents nor prog/work.
      QCOMPARE(s.folder, f.dir.file("prog"));
      QVERIFY(!std::filesystem::exists(f.dir.file("Documents")));
      // The same registry is loaded again: nothing was saved, so the fallback is worked out anew
      // and now finds prog/work.
      std::filesystem::create_directories(f.dir.file("prog/work"));
      s.Load(reg, f.shell, kScreen);
      QCOMPARE(s.folder, f.dir.file("prog/work"));
    }
  }

  void fileStoreKeepsFilterValues() {
    Fixture f;
    const std::string file = f.dir.file("config/settings.conf");
    {
      // The inner block ends this registry's life before the file is opened again, so the checks
      // below read what reached the file. The config folder is not created by the test.
      platform::FileRegistry reg(file);
      // It shares the key with the desk settings, so Save() must write its own values without
      // clearing the key.
      reg.set(kKey, "Target", RegValue::Sz("-6"));  // the filter settings' own value
      DeskSettings s;
      s.Load(reg, f.shell, kScreen);
      s.speed = 4;
      s.timeCorrect = "-1.5";
      QVERIFY(s.Save(reg));
    }
    platform::FileRegistry reg(file);
    DeskSettings s;
    QVERIFY(s.Load(reg, f.shell, kScreen));
    QCOMPARE(s.speed, 4u);
    QCOMPARE(s.timeCorrect, std::string("-1.5"));
    QVERIFY(reg.query(kKey, "Target") == RegValue::Sz("-6"));
  }

  void saveFailsWhenTheStoreCannotBeWritten() {
    Fixture f;
    // A regular file stands where the settings folder would have to be, so the path cannot be
    // created whatever the user's rights.
    testing_support::WriteFile(f.dir.file("blocker"), "a file, not a folder");
    platform::FileRegistry reg(f.dir.file("blocker/settings.conf"));
    DeskSettings s;
    s.Load(reg, f.shell, kScreen);
    QVERIFY(!s.Save(reg));
  }

  void menuTables() {
    QCOMPARE(app::SpeedChoices().size(), size_t(7));
    QCOMPARE(app::SectionChoices().size(), size_t(7));
    // Speed menu ids follow the codes without gaps, 32775 for code 1 to 32781 for code 7, which is
    // why 32782 finds nothing below. Comparing pointers shows that both lookups return the same
    // table entry.
    for (int code = 1; code <= 7; ++code) {
      const app::MenuChoice* c = app::SpeedByCode(code);
      QVERIFY(c);
      QCOMPARE(c->menuId, 32774 + code);
      QCOMPARE(app::SpeedByMenuId(c->menuId), c);
    }
    QCOMPARE(app::SpeedByCode(7)->menuText, std::string_view("x2.00 (ライン出力)"));
    QCOMPARE(app::SpeedLabelText(7), std::string_view("スピード x2.00L"));
    QCOMPARE(app::SpeedLabelText(1), std::string_view("スピード  x0.75"));
    // An unknown code gets the label of normal speed instead of an empty one.
    QCOMPARE(app::SpeedLabelText(9), std::string_view("スピード  x1.00"));
    // Section ids have no fixed distance to their codes: 32787 is code 6, 32802 is code 29. They
    // have to be looked up, not calculated.
    QCOMPARE(app::SectionByMenuId(32802)->code, 29);
    QCOMPARE(app::SectionByMenuId(32787)->code, 6);
    QCOMPARE(app::SectionByCode(29)->menuText, std::string_view("3秒"));
    QVERIFY(!app::SectionByCode(7));
    QVERIFY(!app::SpeedByMenuId(32782));
    QCOMPARE(app::SectionLabelText(2), std::string_view("区切り 0.3秒"));
  }

  void menuEnableRules() {
    // Each flag is set alone, which shows that any single one is enough to disable the menu.
    QVERIFY(app::SpeedMenuEnabled(false, false, false));
    QVERIFY(!app::SpeedMenuEnabled(true, false, false));
    QVERIFY(!app::SpeedMenuEnabled(false, true, false));
    QVERIFY(!app::SpeedMenuEnabled(false, false, true));
    QVERIFY(app::SectionMenuEnabled(false, false, false, false));
    QVERIFY(!app::SectionMenuEnabled(true, false, false, false));  // playing
    QVERIFY(!app::SectionMenuEnabled(false, true, false, false));
    QVERIFY(!app::SectionMenuEnabled(false, false, true, false));
    QVERIFY(!app::SectionMenuEnabled(false, false, false, true));
  }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
