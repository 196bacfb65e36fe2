// The five correction settings: how they load from and save to the settings store
// (texts, ranges, defaults), the band value of the correction status box, dialog 152
// (the range of every field, the order of the checks, Enter and Escape), and the
// desk's settings command, start-up and exit with the user's or the neutral values.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "app/filter_settings.h"
#include "calibration_desk.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/filter_settings_dialog.h"
#include "platform/posix/memory_registry.h"

using app::FilterSettings;
using calib_test::Desk;
using calib_test::PassesUntouched;
using correction::CFilterSettingsDlg;

namespace {

// The tests write and read the store under this one path, so it must match the path FilterSettings
// and the desk use. If it differed, Load would miss the planted values and return the defaults,
// and rows such as "target -20" would fail.
const std::string kKey = "SOFTWARE\\ORV\\Moriva\\V01";

// The cast is unchecked, so i must be the id of one of the five edit fields. For the buttons kOk
// and kCancel use control() directly, as dialogEnterAndEscape does.
QLineEdit* Edit(CFilterSettingsDlg& d, int i) { return static_cast<QLineEdit*>(d.control(i)); }

// Runs fill on dialog 152 once the settings command has opened it.
void WhenDialogOpens(const std::function<void(CFilterSettingsDlg&)>& fill) {
  // Call this before OnCommand(32797), which does not return until the dialog has closed: the zero
  // timer waits in the queue and fires inside the dialog's own event loop. fill is captured by
  // copy because this function has returned by then, and it has to close the dialog itself or the
  // command would not come back. QVERIFY leaves just the lambda here, though the failure is still
  // recorded.
  QTimer::singleShot(0, [fill] {
    auto* d = qobject_cast<CFilterSettingsDlg*>(QApplication::activeModalWidget());
    QVERIFY(d);
    fill(*d);
  });
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init and cleanup around every run.
class FilterSettingsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() { dir_ = std::make_unique<QTemporaryDir>(); }
  // A Desk is a local of its test, so it is destroyed before this removes its directory, even when
  // a failed check returns early.
  void cleanup() { dir_.reset(); }

  // One stored value at a time; the other four keep their defaults.
  void loadsEachValueWithItsRange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");  // "#n": a number of another type
    QTest::addColumn<double>("expected");
    // A number outside the range is replaced by the default, not moved to the nearest limit: -25
    // gives -6, not -20.
    QTest::newRow("target -25: default") << "Target"
                                         << "-25" << -6.0;
    QTest::newRow("target -20") << "Target"
                                << "-20" << -20.0;
    QTest::newRow("target 1: default") << "Target"
                                       << "1" << -6.0;
    // Text with no leading digits reads as 0. That is inside 0 to 100, so it is kept and the
    // default of 50 is not used.
    QTest::newRow("noise gate abc: 0") << "NoiseGate"
                                       << "abc" << 0.0;
    QTest::newRow("noise gate 101: default") << "NoiseGate"
                                             << "101" << 50.0;
    QTest::newRow("dynamics 200") << "Dynamics"
                                  << "200" << 200.0;
    // 150 would be in range, so it is the length of four characters that brings back the default
    // of 100.
    QTest::newRow("dynamics of 4 characters: default") << "Dynamics"
                                                       << "0150" << 100.0;
    // Leading blanks are skipped and reading ends at the first character that is not a digit. The
    // dialog is stricter and refuses such text.
    QTest::newRow("limiter ' 7x': 7") << "Limiter"
                                      << " 7x" << 7.0;
    // An empty text counts as a stored 0, unlike a missing value, which would give 100.
    QTest::newRow("limiter empty: 0") << "Limiter"
                                      << "" << 0.0;
    QTest::newRow("no voice 10: default") << "NoVoice"
                                          << "10" << 0.0;
    QTest::newRow("no voice 9") << "NoVoice"
                                << "9" << 9.0;
    // The text "5" would be accepted, so the default here comes from the value's type alone.
    QTest::newRow("no voice as a number: default") << "NoVoice"
                                                   << "#5" << 0.0;
  }
  void loadsEachValueWithItsRange() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(double, expected);
    platform::MemoryRegistry registry;
    // "#5" becomes the numeric value 5; other texts are stored unchanged, the empty one included.
    const platform::RegValue value = text.startsWith('#')
                                         ? platform::RegValue::Dword(text.mid(1).toUInt())
                                         : platform::RegValue::Sz(text.toStdString());
    registry.set(kKey, name.toStdString(), value);
    FilterSettings s;
    s.Load(registry);
    // All five fields are compared below, so a value that lands in the wrong field fails the row
    // as well. A name that matches none of the five would leave want at the plain defaults.
    FilterSettings want;  // the defaults, with the one value expected
    if (name == "Target") want.target = expected;
    if (name == "NoiseGate") want.noiseGate = expected;
    if (name == "Dynamics") want.dynamics = expected;
    if (name == "Limiter") want.limiter = expected;
    if (name == "NoVoice") want.noVoice = expected;
    QCOMPARE(s.target, want.target);
    QCOMPARE(s.noiseGate, want.noiseGate);
    QCOMPARE(s.dynamics, want.dynamics);
    QCOMPARE(s.limiter, want.limiter);
    QCOMPARE(s.noVoice, want.noVoice);
  }

  void noKeyGivesTheDefaults() {
    platform::MemoryRegistry registry;
    FilterSettings s;
    s.target = 3;  // Load starts from the defaults
    s.Load(registry);
    QCOMPARE(s.target, -6.0);
    QCOMPARE(s.noiseGate, 50.0);
    QCOMPARE(s.dynamics, 100.0);
    QCOMPARE(s.limiter, 100.0);
    QCOMPARE(s.noVoice, 0.0);
    QCOMPARE(s.BandValue(), -12);
  }

  void savesDecimalTexts() {
    platform::MemoryRegistry registry;
    FilterSettings s;
    s.target = -6.0;
    s.noiseGate = 0;
    s.dynamics = 100.0;
    s.limiter = 99.9;  // cut toward zero
    s.noVoice = 3;
    QVERIFY(s.Save(registry));
    // Looks at the stored text directly, not through Load, so the written form is checked apart
    // from the parsing.
    auto text = [&](const char* name) { return registry.query(kKey, name)->sz; };
    QCOMPARE(text("Target"), std::string("-6"));
    QCOMPARE(text("NoiseGate"), std::string("0"));
    QCOMPARE(text("Dynamics"), std::string("100"));
    QCOMPARE(text("Limiter"), std::string("99"));
    QCOMPARE(text("NoVoice"), std::string("3"));
    // The round trip loses the fraction for good: 99.9 was stored as "99" and comes back as 99.0.
    FilterSettings back;
    back.Load(registry);
    QCOMPARE(back.target, -6.0);
    QCOMPARE(back.limiter, 99.0);
    QCOMPARE(back.noVoice, 3.0);
  }

  void bandValue_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("dynamics");
    QTest::addColumn<int>("band");
    // The four rows fit target minus 6 % of dynamics: -6 - 6 = -12 and -20 - 12 = -32. The last
    // gives -10 - 3.3 = -13.3, which becomes -13, where rounding down would give -14.
    QTest::newRow("defaults") << -6.0 << 100.0 << -12;
    QTest::newRow("lowest") << -20.0 << 200.0 << -32;
    QTest::newRow("zero") << 0.0 << 0.0 << 0;
    QTest::newRow("cut toward zero") << -10.0 << 55.0 << -13;
  }
  void bandValue() {
    QFETCH(double, target);
    QFETCH(double, dynamics);
    QFETCH(int, band);
    QCOMPARE(FilterSettings::BandValue(target, dynamics), band);
  }

  // A field below its range, above it, or not a number: the prompt, the focus stays
  // on the field and the dialog stays open.
  void dialogRefusesBadFields_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prompt");
    const QString integer = QString::fromUtf8("整数を入力してください。");
    const QString real = QString::fromUtf8("数値を入力してください。");
    // The limits are passed as texts so that they appear in the prompt exactly as written, "0.9"
    // included.
    auto range = [](const char* lo, const char* hi, bool isInteger) {
      return QString::fromUtf8("%1 から %2 までの%3を入力してください。")
          .arg(lo, hi, QString::fromUtf8(isInteger ? "整数" : "数値"));
    };
    QTest::newRow("target below") << int(CFilterSettingsDlg::kTargetEdit) << "-21"
                                  << range("-20", "0", true);
    QTest::newRow("target above") << int(CFilterSettingsDlg::kTargetEdit) << "1"
                                  << range("-20", "0", true);
    QTest::newRow("target not a number") << int(CFilterSettingsDlg::kTargetEdit) << "x" << integer;
    QTest::newRow("noise gate below")
        << int(CFilterSettingsDlg::kNoiseGateEdit) << "-1" << range("0", "100", true);
    QTest::newRow("noise gate above")
        << int(CFilterSettingsDlg::kNoiseGateEdit) << "101" << range("0", "100", true);
    // 5.5 lies between 0 and 100, yet the prompt asks for an integer and does not name the range.
    QTest::newRow("noise gate real") << int(CFilterSettingsDlg::kNoiseGateEdit) << "5.5" << integer;
    QTest::newRow("dynamics below")
        << int(CFilterSettingsDlg::kDynamicsEdit) << "-1" << range("0", "200", true);
    QTest::newRow("dynamics above")
        << int(CFilterSettingsDlg::kDynamicsEdit) << "201" << range("0", "200", true);
    // Empty is refused here, although Load takes an empty stored text as 0.
    QTest::newRow("dynamics empty") << int(CFilterSettingsDlg::kDynamicsEdit) << "" << integer;
    QTest::newRow("limiter below")
        << int(CFilterSettingsDlg::kLimiterEdit) << "-1" << range("0", "100", true);
    QTest::newRow("limiter above")
        << int(CFilterSettingsDlg::kLimiterEdit) << "101" << range("0", "100", true);
    QTest::newRow("limiter not a number")
        << int(CFilterSettingsDlg::kLimiterEdit) << "1e" << integer;
    QTest::newRow("lead-in below")
        << int(CFilterSettingsDlg::kLeadInEdit) << "-0.1" << range("0", "0.9", false);
    // The limit of 0.9 s matches the stored NoVoice range, which counts tenths from 0 to 9.
    QTest::newRow("lead-in above")
        << int(CFilterSettingsDlg::kLeadInEdit) << "1" << range("0", "0.9", false);
    QTest::newRow("lead-in not a number") << int(CFilterSettingsDlg::kLeadInEdit) << "0,3" << real;
  }
  void dialogRefusesBadFields() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, prompt);
    Desk desk(dir_->path().toStdString(), false);
    CFilterSettingsDlg d(desk.reporter, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Edit(d, field)->setText(text);
    // The answer has to be queued first, because the prompt comes up while keyClick is still
    // running.
    desk.prompter.expect(prompt.toStdString(), platform::Answer::Ok);
    // Return goes to the target field whichever field is bad. In the other rows, finding the focus
    // on the refused field therefore shows that the dialog moved it there.
    QTest::keyClick(Edit(d, CFilterSettingsDlg::kTargetEdit), Qt::Key_Return);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(desk.prompter.prompts().size(), size_t(1));
    QVERIFY(d.isVisible());
    QCOMPARE(QApplication::focusWidget(), d.control(field));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // The fields are checked dynamics, limiter, noise gate, target, lead-in.
  void dialogChecksInItsOrder() {
    Desk desk(dir_->path().toStdString(), false);
    CFilterSettingsDlg d(desk.reporter, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (int i : {CFilterSettingsDlg::kTargetEdit, CFilterSettingsDlg::kNoiseGateEdit,
                  CFilterSettingsDlg::kLimiterEdit, CFilterSettingsDlg::kDynamicsEdit,
                  CFilterSettingsDlg::kLeadInEdit})
      Edit(d, i)->setText("x");
    // With all five fields bad, the focus after OnOK tells which check came first.
    const int order[] = {CFilterSettingsDlg::kDynamicsEdit, CFilterSettingsDlg::kLimiterEdit,
                         CFilterSettingsDlg::kNoiseGateEdit, CFilterSettingsDlg::kTargetEdit,
                         CFilterSettingsDlg::kLeadInEdit};
    for (int i : order) {
      // This ending is common to the integer and the number prompt, so one expectation serves all
      // five fields.
      desk.prompter.expect("入力してください。", platform::Answer::Ok);
      d.OnOK();
      QCOMPARE(QApplication::focusWidget(), d.control(i));
      // Repairs just the field that was refused, so the next OnOK must stop at the following one.
      // 0 is within all five ranges, which lets the sixth call, after the loop, succeed.
      Edit(d, i)->setText("0");
    }
    d.OnOK();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.values().target, 0);
    QCOMPARE(d.values().leadInSeconds, 0.0);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // Enter is OK unless Cancel has the focus; Escape is Cancel.
  void dialogEnterAndEscape_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter in a field")
        << int(CFilterSettingsDlg::kLimiterEdit) << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter on OK")
        << int(CFilterSettingsDlg::kOk) << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Enter on Cancel")
        << int(CFilterSettingsDlg::kCancel) << int(Qt::Key_Return) << int(QDialog::Rejected);
    QTest::newRow("Escape in a field")
        << int(CFilterSettingsDlg::kTargetEdit) << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Escape on OK") << int(CFilterSettingsDlg::kOk) << int(Qt::Key_Escape)
                                  << int(QDialog::Rejected);
  }
  void dialogEnterAndEscape() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    Desk desk(dir_->path().toStdString(), false);
    CFilterSettingsDlg d(desk.reporter, {-6, 50, 100, 100, 0.3});
    QCOMPARE(Edit(d, CFilterSettingsDlg::kLeadInEdit)->text(), QString("0.3"));
    QCOMPARE(Edit(d, CFilterSettingsDlg::kTargetEdit)->text(), QString("-6"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // An edit not yet confirmed: OK must carry it into values() as 150, while Cancel must leave
    // the 100 given to the constructor.
    Edit(d, CFilterSettingsDlg::kDynamicsEdit)->setText("150");
    d.control(focus)->setFocus();
    QTest::keyClick(d.control(focus), Qt::Key(key));
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), result);
    QCOMPARE(d.values().dynamics, result == QDialog::Accepted ? 150 : 100);
    QCOMPARE(desk.prompter.prompts().size(), size_t(0));
  }

  // The settings command: OK stores the values (lead-in 0.35 s as 3 tenths, shown as
  // 0.3 next time) and applies them, except after a failed test recording.
  void settingsCommand() {
    Desk desk(dir_->path().toStdString());
    app::CNarra_BoothView& v = desk.view();
    QVERIFY(v.CommandEnabled(32797));
    WhenDialogOpens([](CFilterSettingsDlg& d) {
      Edit(d, CFilterSettingsDlg::kTargetEdit)->setText("-10");
      Edit(d, CFilterSettingsDlg::kDynamicsEdit)->setText("55");
      Edit(d, CFilterSettingsDlg::kLeadInEdit)->setText("0.35");
      d.OnOK();
    });
    v.OnCommand(32797);
    QCOMPARE(v.m_Target, -10.0);
    QCOMPARE(v.m_Dynamics, 55.0);
    QCOMPARE(v.m_NoVoice, 3);
    // -10 - 3.3 = -13.3, cut to -13.
    QCOMPARE(v.m_CorrectionBand, -13);
    if (correction::CorrectionStatusBox* box = v.correctionBox()) {
      // A second box given the same band serves as the reference, so the test needs no knowledge
      // of how the box places it.
      correction::CorrectionStatusBox expected;
      expected.SetBand(-13);
      QCOMPARE(box->BandStart(), expected.BandStart());
    }

    QString shown;
    // Capturing shown by reference is sound because OnCommand returns after the dialog has closed,
    // while shown still exists. The -3 typed here is dropped by Escape, so the target stays at
    // -10.
    WhenDialogOpens([&shown](CFilterSettingsDlg& d) {
      shown = Edit(d, CFilterSettingsDlg::kLeadInEdit)->text();
      Edit(d, CFilterSettingsDlg::kTargetEdit)->setText("-3");
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    v.OnCommand(32797);
    QCOMPARE(shown, QString("0.3"));
    QCOMPARE(v.m_Target, -10.0);

    // After a failed test recording: stored, not applied (the filter stays neutral).
    v.m_TestRecFlag = 2;
    // Setting the flag changes just a field; this call is what puts the filter into its neutral
    // state before the command runs.
    QVERIFY(v.ApplyNeutralFilterSettings());
    WhenDialogOpens([](CFilterSettingsDlg& d) {
      Edit(d, CFilterSettingsDlg::kTargetEdit)->setText("-20");
      d.OnOK();
    });
    v.OnCommand(32797);
    QCOMPARE(v.m_Target, -20.0);
    // Had the new target been applied, the band would be -20 - 3.3, cut to -23. The old -13 shows
    // that it was not.
    QCOMPARE(v.m_CorrectionBand, -13);
    QVERIFY(PassesUntouched(desk.engine.filter));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // Start-up loads the five values and applies the user's or the neutral ones by the
  // calibration state; exit writes them back as texts.
  void startUpAndExit_data() {
    QTest::addColumn<int>("testRecFlag");
    QTest::newRow("never tested") << 0;
    QTest::newRow("test passed") << 1;
    QTest::newRow("test failed") << 2;
  }
  void startUpAndExit() {
    QFETCH(int, testRecFlag);
    // NoiseGate and Limiter are left out on purpose of the planted values, so start-up has to fill
    // them with defaults. The callback plants the rest before the view loads its settings.
    Desk desk(dir_->path().toStdString(), false, [&](platform::Registry& r) {
      r.set(kKey, "Target", platform::RegValue::Sz("-10"));
      r.set(kKey, "Dynamics", platform::RegValue::Sz("50"));
      r.set(kKey, "NoVoice", platform::RegValue::Sz("4"));
      r.set(kKey, "TestRecFlag", platform::RegValue::Dword(uint32_t(testRecFlag)));
    });
    app::CNarra_BoothView& v = desk.view();
    QCOMPARE(v.m_Target, -10.0);
    QCOMPARE(v.m_Dynamics, 50.0);
    QCOMPARE(v.m_NoiseGate, 50.0);
    QCOMPARE(v.m_NoVoice, 4);
    // Status and filter follow different rules. The status is 1 just for flag 1, while the filter
    // is neutral just for flag 2, so a desk that was never tested runs the user's values with
    // status 0.
    QCOMPARE(v.m_CorrectionStatus, testRecFlag == 1 ? 1 : 0);
    if (correction::CorrectionStatusBox* box = v.correctionBox())
      QCOMPARE(box->Status(), testRecFlag == 1 ? 1 : 0);
    QCOMPARE(PassesUntouched(desk.engine.filter), testRecFlag == 2);
    if (testRecFlag != 2) QCOMPARE(v.m_CorrectionBand, -13);
    // Changed in memory without the dialog, so the "80" found below can come from nothing but the
    // save in ShutDown. NoiseGate was not planted either, and its "50" shows that loaded defaults
    // are written out too.
    v.m_Limiter = 80;
    v.ShutDown();
    QCOMPARE(desk.settings.query(kKey, "Target")->sz, std::string("-10"));
    QCOMPARE(desk.settings.query(kKey, "Limiter")->sz, std::string("80"));
    QCOMPARE(desk.settings.query(kKey, "NoVoice")->sz, std::string("4"));
    QCOMPARE(desk.settings.query(kKey, "NoiseGate")->sz, std::string("50"));
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FilterSettingsTest)
#include "filter_settings_test.moc"
