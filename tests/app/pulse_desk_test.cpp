// The desk on a real PulseAudio server (the null sink and its monitor that .ci/run
// starts), driven from the keys alone: a stretch played with D and stopped with H,
// playbacks that end by themselves at the end of the book, a take recorded at the end of
// the book (F standby, F start, H) and undone with U, a phrase cut after a take and
// undone, and the noise measurement on the monitor. The narrator is a tone pattern
// another client plays into the null sink, so what the monitor gives is known to be
// sound. Every step checks the book file, the mark file and the desk against each
// other; every wait polls with a deadline.
// Skipped outside CI when no server answers; with CI=true it fails instead.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/audio_choice.h"
#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "app/ui/status_panel.h"
#include "audio/audio_engine.h"
#include "audio/pulse_lock.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/audio_system.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "support/desk_fixture.h"

using app::CNarra_BoothView;
using app::StatusPanel;
namespace id = app::id;

namespace {

using desk_test::DataOf;
using desk_test::ReadAll;

constexpr uint32_t kBytesPerSec = 44100;
constexpr double kPi = 3.14159265358979323846;
// How long any one step may take on a loaded machine before the test gives up.
constexpr int kDeadlineMs = 20000;

void Put16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::string s = "RIFF";
  const uint32_t data = uint32_t(samples.size() * 2);
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 22050);
  Put32(s, 44100);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  s.append(reinterpret_cast<const char*>(samples.data()), data);
  std::ofstream(path, std::ios::binary) << s;
}

// Silence and tone by turns, in tenths of a second.
std::vector<int16_t> Phrases(std::initializer_list<int> tenths) {
  std::vector<int16_t> out;
  bool tone = false;
  for (int t : tenths) {
    size_t n = size_t(t) * 2205;
    for (size_t i = 0; i < n; ++i)
      out.push_back(tone ? int16_t(int(i) % 50 < 25 ? 12000 : -12000) : 0);
    tone = !tone;
  }
  return out;
}

// The largest sample magnitude of 16-bit PCM bytes.
int Peak(const std::string& pcm) {
  int peak = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, pcm.data() + i, 2);
    peak = std::max(peak, std::abs(int(s)));
  }
  return peak;
}

// The phrase table of a mark file (the lines after the "phrase information" line).
std::vector<uint32_t> MarkFileTable(const std::string& path) {
  std::istringstream in(ReadAll(path));
  std::vector<uint32_t> table;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("phrase information", 0) == 0)
      inTable = true;
    else if (inTable && !line.empty())
      table.push_back(uint32_t(std::stoul(line)));
  }
  return table;
}

// A whole file as it is on disk, or nothing when it does not exist.
std::optional<std::string> Snapshot(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadAll(path);
}

// A time display's text: "H:MM:SS" and a suffix.
QString Hms(int sec, const char* suffix) {
  return QString::asprintf("%d:%02d:%02d%s", sec / 3600, sec / 60 % 60, sec % 60, suffix);
}

bool ServerAnswers() {
  auto audio = platform::AudioSystem::create("pulse");
  return audio && audio->queryPlayback(platform::kDefaultDevice, platform::PcmFormat{}) == 0 &&
         audio->queryCapture(platform::kDefaultDevice, platform::PcmFormat{}) == 0;
}

// The narrator: another client of the server plays 0.8 s of a 440 Hz tone and 0.8 s
// of silence by turns into the default sink (the null sink, whose monitor the desk
// records), for about half a minute or until destroyed. Nothing is posted back: the
// buffers play in queue order by themselves.
class Narrator {
 public:
  Narrator() : audio_(platform::AudioSystem::create("pulse")) {
    constexpr size_t kSamples = 17640;  // 0.8 s
    tone_.resize(kSamples);
    for (size_t i = 0; i < kSamples; ++i) {
      const double fade = std::min(1.0, double(std::min(i, kSamples - i)) / 220.0);
      tone_[i] =
          int16_t(std::lround(0.4 * 32767 * fade * std::sin(2 * kPi * 440 * double(i) / 22050)));
    }
    silence_.assign(kSamples, 0);
    headers_.resize(40);
  }
  ~Narrator() {
    if (!device_) return;
    device_->reset();
    for (platform::WaveHeader& h : headers_) device_->unprepare(h);
    device_.reset();
  }
  // True when the pattern is queued and playing.
  bool start() {
    if (!audio_ || audio_->openPlayback(platform::kDefaultDevice, platform::PcmFormat{}, nullptr,
                                        device_) != 0)
      return false;
    for (size_t i = 0; i < headers_.size(); ++i) {
      platform::WaveHeader& h = headers_[i];
      std::vector<int16_t>& block = i % 2 == 0 ? tone_ : silence_;
      h.data = reinterpret_cast<uint8_t*>(block.data());
      h.bufferLength = uint32_t(block.size() * 2);
      if (device_->prepare(h) != 0 || device_->write(h) != 0) return false;
    }
    return true;
  }

 private:
  std::unique_ptr<platform::AudioSystem> audio_;
  std::unique_ptr<platform::PlaybackDevice> device_;
  std::vector<int16_t> tone_, silence_;
  std::vector<platform::WaveHeader> headers_;
};

// The book: 10 s, four phrases of tone between silences, and its mark file as the
// desk keeps it (the marks, the silence setting, the phrase table), phrase 2 marked.
const std::initializer_list<int> kBook = {5, 10, 10, 15, 10, 20, 6, 14, 10};
constexpr uint32_t kMarkedPhrase = 105840;
const char* const kBookMarks =
    "105840\r\nphrase information3\r\n0\r\n17640\r\n105840\r\n216090\r\n330750\r\n";

// One desk on the server's default devices over a book folder, as the studio makes
// it: the audio choice's PulseAudio devices, the settings of a narrator whose last
// test recording failed (recording is allowed with the correction neutral) and whose
// volumes are at the top (the server's own full volume).
struct Desk {
  Desk(const std::string& root, const std::string& folder)
      : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                           root + "/program", root + "/trash"}),
        log(shell, iconv),
        reporter(log, prompter),
        choice(app::AudioChoice::Make("pulse", log)) {
    QVERIFY2(choice.audio && !choice.simulated, choice.error.c_str());
    engine =
        std::make_unique<audio::c_audio_engine>(reporter, shell, progress, *choice.audio, settings);
    for (const char* d : {"/documents", "/data", "/program", "/tmp", "/share/moriva"})
      std::filesystem::create_directories(root + d);
    std::filesystem::copy_file(
        QCoreApplication::applicationDirPath().toStdString() + "/../../share/moriva/beep.data",
        root + "/share/moriva/beep.data", std::filesystem::copy_options::overwrite_existing);
    const std::string settingsKey = "SOFTWARE\\ORV\\Moriva\\V01";
    settings.set(settingsKey, "Folder", platform::RegValue::Sz(folder));
    settings.set(settingsKey, "TestRecFlag", platform::RegValue::Dword(2));
    settings.set(settingsKey, "PlayVolume", platform::RegValue::Dword(65535));
    settings.set(settingsKey, "MicVolume", platform::RegValue::Dword(65535));
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{*engine, reporter, shell, settings, *choice.audio}, false);
    keys = std::make_unique<app::CKeyFilter>(*frame);
    qApp->installEventFilter(keys.get());
    view().StartUp();
    QVERIFY(view().startedUp());
    QCOMPARE(view().m_TestRecFlag, 2);
    view().m_CheckpointMs = 10;
    frame->show();
    QVERIFY(activate());
    QVERIFY(view().OpenSelectedFile());
    book = folder + "/" + view().m_FileName;
    // The desk took the book's phrases and its mark from the mark file.
    QCOMPARE(engine->phrase.Info().mark_point, std::vector<uint32_t>{kMarkedPhrase});
    checkAgree();
    if (QTest::currentTestFailed()) return;
    ready = true;
  }
  ~Desk() {
    if (keys) qApp->removeEventFilter(keys.get());
    if (frame) frame->close();
  }
  // The offscreen platform has no window manager to give the frame its activation
  // back when another window (the undo checkpoint) closes: the test does.
  // Asked again while it polls: on a loaded machine the closing window may take the
  // first request for itself.
  bool activate() {
    return waitFor([&] {
      if (QApplication::activeWindow() != frame.get()) QApplication::setActiveWindow(frame.get());
      return QApplication::activeWindow() == frame.get() && frame->windowHandle() &&
             frame->windowHandle()->isActive();
    });
  }
  CNarra_BoothView& view() { return frame->view(); }
  QString text(int i) { return static_cast<QLabel*>(view().control(i))->text(); }
  void send(QEvent::Type type, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view();
    QKeyEvent e(type, k, m);
    QApplication::sendEvent(target, &e);
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    send(QEvent::KeyPress, k, m);
    send(QEvent::KeyRelease, k, m);
  }
  // An accelerator of the frame (Shift+X), through the shortcut map.
  void accelerator(int k) { QTest::keyClick(frame.get(), Qt::Key(k), Qt::ShiftModifier); }
  // The device notifications arrive from the server's thread: the event loop runs
  // until done() or the deadline.
  bool waitFor(const std::function<bool()>& done, int ms = kDeadlineMs) {
    return QTest::qWaitFor(done, ms);
  }
  // The desk takes keys again once the undo checkpoint has gone.
  bool checkpointOver() {
    return waitFor([&] { return frame->isEnabled() && !view().checkpointShown(); }) && activate();
  }
  std::vector<uint32_t> table() {
    std::vector<uint32_t> t;
    engine->phrase.Get_Phrase_List(t);
    return t;
  }
  void moveTo(uint32_t point) { view().OnWaveformClick(int(point / 4410)); }
  std::string mark() const { return book.substr(0, book.size() - 4) + ".mrk"; }
  // The book, the mark file and the desk agree.
  void checkAgree() {
    const std::string data = DataOf(book);
    QCOMPARE(uint32_t(data.size()), view().m_EndPoint);
    QCOMPARE(MarkFileTable(mark()), table());
    uint16_t no = 0xFFFF;
    int32_t carries = 0;
    QCOMPARE(engine->phrase.Get_PhraseNo(view().m_NowPoint, no, carries), base::kRcOk);
    QCOMPARE(view().m_NowPhraseNo, no);
    QCOMPARE(text(id::kNowNo), QString::number(no));
    QCOMPARE(view().m_TotalSec, int(data.size() / kBytesPerSec));
    QCOMPARE(text(id::kTotalTime), Hms(int(data.size() / kBytesPerSec), ""));
  }

  platform::FileShell shell;
  platform::IconvText iconv;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  app::AudioChoice choice;
  std::unique_ptr<audio::c_audio_engine> engine;
  std::unique_ptr<app::CMainFrame> frame;
  std::unique_ptr<app::CKeyFilter> keys;
  std::string book;
  bool ready = false;
};

}  // namespace

class PulseDeskTest : public QObject {
  Q_OBJECT

 private:
  std::string root_, folder_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<testing_support::ServerLock> lock_;

  // F from the stopped desk at the end of the book: standby hears the narrator and
  // writes nothing; F again records at least `seconds`; H ends it with the file
  // update; the take is in the book and the desk agrees with it.
  void recordAtTheEnd(Desk& desk, double seconds) {
    CNarra_BoothView& v = desk.view();
    const std::string before = DataOf(desk.book);
    const size_t phrasesBefore = desk.table().size();
    Narrator narrator;
    desk.key(Qt::Key_V);  // TAIL: the take continues the book
    QCOMPARE(v.m_NowPoint, v.m_EndPoint);
    desk.key(Qt::Key_F);
    QCOMPARE(v.m_Flag_Rec, 1);
    QCOMPARE(v.m_Flag_Pause, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecPaused));
    QVERIFY(!v.enabled(id::kPlay));
    QVERIFY(narrator.start());
    int loudest = -100;
    QVERIFY2(desk.waitFor([&] {
      loudest = std::max(loudest, v.m_InputLevel);
      return loudest > -30;
    }),
             qPrintable(QString("the standby meter never heard the narrator: %1 dB").arg(loudest)));
    QCOMPARE(DataOf(desk.book), before);  // standby writes nothing
    QCOMPARE(v.m_EndPoint, uint32_t(before.size()));

    desk.key(Qt::Key_F);
    QCOMPARE(v.m_Flag_Pause, 0);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kRecording));
    const uint32_t wanted = uint32_t(before.size()) + uint32_t(seconds * kBytesPerSec);
    QVERIFY2(desk.waitFor([&] { return v.m_EndPoint >= wanted; }),
             qPrintable(QString("the take reached %1 of %2 bytes").arg(v.m_EndPoint).arg(wanted)));
    QCOMPARE(v.m_Flag_Rec, 1);
    // The displays follow the take while it runs (polled: they change each second).
    QVERIFY2(desk.waitFor([&] {
      const int total = int(v.m_EndPoint / kBytesPerSec);
      return desk.text(id::kTotalTime) == Hms(total, "") &&
             desk.text(id::kNowTime) == Hms(total, "/");
    }),
             qPrintable(desk.text(id::kNowTime) + desk.text(id::kTotalTime)));

    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(v.m_Flag_Rec, 0);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kStopped));
    QVERIFY(desk.checkpointOver());
    const std::string after = DataOf(desk.book);
    QVERIFY2(after.size() >= wanted, qPrintable(QString::number(after.size())));
    QCOMPARE(after.size() % 2, size_t(0));
    QVERIFY(after.substr(0, before.size()) == before);
    // What the monitor gave is in the book: the narrator's tone, and a phrase of it.
    const int peak = Peak(after.substr(before.size()));
    QVERIFY2(peak > 4000, qPrintable(QString("the take's peak is %1").arg(peak)));
    QVERIFY2(
        desk.table().size() > phrasesBefore,
        qPrintable(QString("%1 phrases, %2 before").arg(desk.table().size()).arg(phrasesBefore)));
    desk.checkAgree();
    QVERIFY(v.enabled(id::kUndo));
    QVERIFY(std::filesystem::exists(desk.book + ".bak"));
  }

 private slots:
  void initTestCase() {
    if (!ServerAnswers()) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true")
        QFAIL("no PulseAudio server answers (PULSE_SERVER), but CI needs one");
      QSKIP("no PulseAudio server answers; start one with scripts/pulse-server.sh");
    }
  }
  void init() {
    // The null sink is shared with the engine's tests of the server: one at a time.
    lock_ = std::make_unique<testing_support::ServerLock>();
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->path().toStdString();
    folder_ = root_ + "/book";
    std::filesystem::create_directories(folder_);
    WriteWav(folder_ + "/a.wav", Phrases(kBook));
    std::ofstream(folder_ + "/a.mrk", std::ios::binary) << kBookMarks;
  }
  void cleanup() {
    dir_.reset();
    lock_.reset();
  }

  // D plays from the position: the position, the meter and the phrase display follow
  // what the server has played; H stops where it is. The book is untouched.
  void playsAStretch() {
    Desk desk(root_, folder_);
    QVERIFY(desk.ready);
    CNarra_BoothView& v = desk.view();
    const auto book = Snapshot(desk.book);
    const auto mark = Snapshot(desk.mark());
    const std::vector<uint32_t> t = desk.table();
    QVERIFY(t.size() >= 4);
    desk.moveTo(t[1]);
    const uint32_t from = v.m_NowPoint;
    desk.key(Qt::Key_D);
    QCOMPARE(v.m_Flag_Run, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kPlaying));
    int loudest = -100;
    QVERIFY2(desk.waitFor([&] {
      loudest = std::max(loudest, v.m_OutputLevel);
      return loudest > -30 && v.m_NowPoint >= from + kBytesPerSec / 2;
    }),
             qPrintable(QString("at %1 from %2, %3 dB").arg(v.m_NowPoint).arg(from).arg(loudest)));
    QCOMPARE(v.m_Flag_Run, 1);
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Run, 0);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(v.m_StatusMode, int(StatusPanel::kStopped));
    QVERIFY(v.m_NowPoint > from && v.m_NowPoint < v.m_EndPoint);
    desk.checkAgree();
    QCOMPARE(desk.text(id::kNowTime), Hms(int(v.m_NowPoint / kBytesPerSec), "/"));

    QVERIFY(v.enabled(id::kPlay));
    QCOMPARE(Snapshot(desk.book), book);
    QCOMPARE(Snapshot(desk.mark()), mark);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // D one second before the end, twice: each time the second is played (it cannot be
  // heard in much less than a second) and the desk stops by itself at the end.
  // The second D, right after the first playback ended by itself, ends at once
  // without playing (the simulated devices in real time do the same).
  void playsToTheEndTwice() {
    Desk desk(root_, folder_);
    QVERIFY(desk.ready);
    CNarra_BoothView& v = desk.view();
    for (int run = 1; run <= 2; ++run) {
      desk.moveTo(v.m_EndPoint - kBytesPerSec);
      const uint32_t from = v.m_NowPoint;
      QElapsedTimer clock;
      clock.start();
      desk.key(Qt::Key_D);
      QCOMPARE(v.m_Flag_Run, 1);
      QVERIFY2(desk.waitFor([&] { return v.m_Flag_Stop == 1; }),
               qPrintable(QString("run %1 still playing at %2").arg(run).arg(v.m_NowPoint)));
      const qint64 ms = clock.elapsed();
      QCOMPARE(v.m_StatusMode, int(StatusPanel::kStopped));
      QVERIFY(v.enabled(id::kPlay));
      QVERIFY2(ms >= 800 && v.m_NowPoint == v.m_EndPoint,
               qPrintable(QString("run %1 from %2 ended after %3 ms at %4 of %5")
                              .arg(run)
                              .arg(from)
                              .arg(ms)
                              .arg(v.m_NowPoint)
                              .arg(v.m_EndPoint)));
    }
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // The noise measurement (設定 > 騒音測定) on its own capture of the monitor: 1.1 s of
  // what the server gives, the threshold shown, the desk stopped again. A silent
  // null sink measures as a quiet room; with the narrator playing it is loud.
  void noiseMeasurementListensToTheMonitor_data() {
    QTest::addColumn<bool>("narrating");
    QTest::newRow("quiet") << false;
    QTest::newRow("narrator playing") << true;
  }
  void noiseMeasurementListensToTheMonitor() {
    QFETCH(bool, narrating);
    Desk desk(root_, folder_);
    QVERIFY(desk.ready);
    CNarra_BoothView& v = desk.view();
    Narrator narrator;
    if (narrating) QVERIFY(narrator.start());
    desk.prompter.expect("騒音測定を実行しますか？", platform::Answer::Yes);
    desk.prompter.expect("測定結果は", platform::Answer::Ok);
    v.OnCommand(32791);
    QCOMPARE(v.m_CaptureMode, 16);
    QVERIFY2(desk.waitFor([&] { return v.m_CaptureMode == 15; }),
             qPrintable(QString("%1 buffers measured").arg(v.m_CalibCount)));
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QVERIFY(v.m_NoiseMeasured);
    const double threshold = desk.engine->filter.GetNoiseThresholdDb();
    const QString shown = QString::fromStdString(desk.prompter.prompts().back().text);
    QCOMPARE(shown, QString::asprintf("測定結果は %lddB です。", long(std::trunc(threshold))));
    if (narrating)
      QVERIFY2(threshold > -30, qPrintable(shown));
    else
      QVERIFY2(threshold < -60, qPrintable(shown));
    QCOMPARE(v.m_Flag_Stop, 1);
    QVERIFY(v.enabled(id::kRec));
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // A take at the end of the book, then U: the book and its mark file are back byte
  // for byte, and the desk shows the book as it was.
  void recordsATakeAndUndoesIt() {
    Desk desk(root_, folder_);
    QVERIFY(desk.ready);
    CNarra_BoothView& v = desk.view();
    const auto book = Snapshot(desk.book);
    const auto mark = Snapshot(desk.mark());
    const std::vector<uint32_t> table = desk.table();
    recordAtTheEnd(desk, 2.5);
    if (QTest::currentTestFailed()) return;

    desk.prompter.expect("録音前の状態に戻します。", platform::Answer::Yes);
    desk.key(Qt::Key_U);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(Snapshot(desk.book), book);
    QCOMPARE(Snapshot(desk.mark()), mark);
    QCOMPARE(desk.table(), table);
    QCOMPARE(v.m_NowPoint, 0u);
    QVERIFY(!v.enabled(id::kUndo));
    desk.checkAgree();
    // The restored book plays.
    desk.key(Qt::Key_D);
    QCOMPARE(v.m_Flag_Run, 1);
    QVERIFY(desk.waitFor([&] { return v.m_NowPoint > 0; }));
    desk.key(Qt::Key_H);
    QCOMPARE(v.m_Flag_Stop, 1);
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }

  // After a take, IN and OUT around phrase 1 and Shift+X cut it; U puts the book as
  // the take left it back, byte for byte.
  void cutsAPhraseAfterATakeAndUndoesIt() {
    Desk desk(root_, folder_);
    QVERIFY(desk.ready);
    CNarra_BoothView& v = desk.view();
    recordAtTheEnd(desk, 1.5);
    if (QTest::currentTestFailed()) return;
    const auto book = Snapshot(desk.book);
    const auto mark = Snapshot(desk.mark());
    const std::string data = DataOf(desk.book);
    const std::vector<uint32_t> t = desk.table();

    desk.moveTo(t[1]);
    desk.key(Qt::Key_Q);
    desk.moveTo(t[2]);
    desk.key(Qt::Key_W);
    QCOMPARE(v.m_InPhraseNo, uint16_t(1));
    QCOMPARE(v.m_OutPhraseNo, uint16_t(2));
    desk.prompter.expect("1～1フレーズを切り取ります、よろしいですか？", platform::Answer::Yes);
    desk.accelerator(Qt::Key_X);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QVERIFY(desk.checkpointOver());
    QCOMPARE(DataOf(desk.book), data.substr(0, t[1]) + data.substr(t[2]));
    QCOMPARE(desk.table().size(), t.size() - 1);
    QCOMPARE(v.m_Undo_Kind, 2);
    desk.checkAgree();

    desk.prompter.expect("フレーズカット前の状態に戻します。", platform::Answer::Yes);
    desk.key(Qt::Key_U);
    QCOMPARE(desk.prompter.pending(), size_t(0));
    QCOMPARE(Snapshot(desk.book), book);
    QCOMPARE(Snapshot(desk.mark()), mark);
    QCOMPARE(desk.table(), t);
    QVERIFY(!v.enabled(id::kUndo));
    desk.checkAgree();
    QCOMPARE(desk.prompter.unexpected(), size_t(0));
  }
};

QTEST_MAIN(PulseDeskTest)
#include "pulse_desk_test.moc"
