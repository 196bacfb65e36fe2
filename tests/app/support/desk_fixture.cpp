/*
 * Makes WAV input, reads results back, and builds a running desk that tests drive with keys and
 * device notifications. The constructor prepares folders and settings, makes the frame, runs its
 * start-up, applies the overrides and opens a file, in that order. Afterwards a test alternates
 * key events with deliveries, and each delivery helper runs the event loop so that the view can
 * handle what was posted.
 */
#include "desk_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sim/pcm_file_source.h"
#include "support/test_support.h"

namespace desk_test {

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels,
              uint32_t rate) {
  testing_support::Bytes body;
  // The samples go last, behind the format block, so they start at byte 44, where MicFile begins
  // to read.
  body.chunk("fmt ", testing_support::FormatBlock(1, channels, rate, 16));
  body.chunk("data", testing_support::Bytes().samples(samples));
  // Written as it stands: a test may rewrite a file it has made read-only, and the
  // file then keeps what it held.
  std::ofstream(path, std::ios::binary) << testing_support::RiffWave(body);
}

std::vector<int16_t> Phrases(std::initializer_list<int> tenths, int period) {
  std::vector<int16_t> out;
  bool tone = false;
  for (int t : tenths) {
    // 2205 samples are a tenth of a second at 22050 Hz. With {1, 10} and period 80 this gives 2205
    // zeros, then 22050 samples in alternating runs of 40 at 12000 and 40 at -12000.
    const size_t n = size_t(t) * 2205;
    for (size_t i = 0; i < n; ++i)
      out.push_back(tone ? int16_t(int(i) % period < period / 2 ? 12000 : -12000) : 0);
    tone = !tone;
  }
  return out;
}

std::vector<int16_t> Phrases(std::initializer_list<int> tenths, std::initializer_list<int> amps) {
  std::vector<int16_t> out;
  bool tone = false;
  auto amp = amps.begin();
  for (int t : tenths) {
    const size_t n = size_t(t) * 2205;
    // Only tones consume an amplitude, so amps needs one value for every second entry of tenths:
    // {5, 10, 5, 10} takes two.
    const int a = tone ? *amp++ : 0;
    for (size_t i = 0; i < n; ++i) out.push_back(int16_t(i % 50 < 25 ? a : -a));
    tone = !tone;
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string DataOf(const std::string& path) {
  const std::string f = ReadAll(path);
  size_t at = 12;
  while (at + 8 <= f.size()) {
    uint32_t len = 0;
    std::memcpy(&len, f.data() + at + 4, 4);
    if (f.compare(at, 4, "data") == 0) return f.substr(at + 8, len);
    // A chunk of odd length is followed by a pad byte. From 12, a 16-byte chunk leads to 36, a
    // 5-byte one to 26.
    at += 8 + len + (len & 1);
  }
  return {};
}

platform::SimAudioSystem::Options MicFile(const std::string& path) {
  platform::SimAudioSystem::Options o;
  if (path.empty()) return o;
  auto source = std::make_shared<platform::PcmFileSource>();
  // Everything behind the header counts as samples, so the data chunk must be the last. file_size
  // throws when the file is missing.
  source->open(path, 44, std::filesystem::file_size(path) - 44);
  o.input = source;
  return o;
}

DeskOptions NotStarted() {
  DeskOptions o;
  o.startUp = false;
  return o;
}

DeskOptions Editing() {
  DeskOptions o;
  o.extraFolders = {"/tmp"};
  o.checkpointMs = 10;
  return o;
}

namespace {

platform::ScriptedPrompter::Handler PromptHandler(bool failOnUnexpected) {
  if (!failOnUnexpected) return {};
  return [](const platform::Prompt& p) {
    // QFAIL records the failure and returns from this lambda only; the test function itself runs
    // on.
    QFAIL(qPrintable(QString::fromStdString("unexpected prompt: " + p.text)));
  };
}

}  // namespace

Desk::Desk(const std::string& root, const std::string& folder, const DeskOptions& options)
    : shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp",
                                         root + "/program", root + "/trash"}),
      log(shell, iconv),
      prompter(PromptHandler(options.failOnUnexpectedPrompt)),
      reporter(log, prompter),
      audio(options.audio),
      engine(reporter, shell, progress, audio, settings) {
  // tmp and trash are named to the shell above but not made here; a test that needs them lists
  // them in extraFolders.
  for (const char* d : {"/documents", "/data", "/program", "/share/moriva"})
    std::filesystem::create_directories(root + d);
  for (const std::string& d : options.extraFolders) std::filesystem::create_directories(root + d);
  // The beep sample of the build, where the engine looks for it beside the program.
  std::filesystem::copy_file(
      QCoreApplication::applicationDirPath().toStdString() + "/../../share/moriva/beep.data",
      root + "/share/moriva/beep.data", std::filesystem::copy_options::overwrite_existing);
  // Set before the presets, so a preset may replace it; book is still built from the folder
  // argument.
  settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder", platform::RegValue::Sz(folder));
  if (options.presets) options.presets(settings);
  frame = std::make_unique<app::CMainFrame>(
      app::ViewServices{engine, reporter, shell, settings, audio}, true);
  if (options.keyFilter) {
    keys = std::make_unique<app::CKeyFilter>(*frame);
    qApp->installEventFilter(keys.get());
  }
  if (options.startUp) view().StartUp();
  // The overrides follow StartUp, so they have the last word over values it restores.
  if (options.checkpointMs >= 0) view().m_CheckpointMs = options.checkpointMs;
  if (options.testRecFlag >= 0) view().m_TestRecFlag = options.testRecFlag;
  frame->show();
  if (options.activate) {
    QApplication::setActiveWindow(frame.get());
    // On failure this leaves the constructor early: no file is opened and book stays empty.
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  if (options.open == DeskOptions::Open::Selected) openSelected();
  if (options.open == DeskOptions::Open::FirstRow) open(0);
  book = folder + "/" + view().m_FileName;
}

Desk::~Desk() {
  // The filter comes off the application first, then the frame closes while the engine and devices
  // still exist.
  if (keys) qApp->removeEventFilter(keys.get());
  frame->close();
}

QString Desk::text(int i) { return static_cast<QLabel*>(view().control(i))->text(); }

void Desk::openSelected() { QVERIFY(view().OpenSelectedFile()); }

void Desk::open(int row) {
  static_cast<QListWidget*>(c(app::id::kFileList))->setCurrentRow(row);
  QVERIFY(view().OpenSelectedFile());
}

void Desk::send(QEvent::Type type, int k, Qt::KeyboardModifiers m, bool repeat, QWidget* to) {
  QWidget* target = to ? to : (QApplication::focusWidget() ? QApplication::focusWidget() : &view());
  QKeyEvent e(type, k, m, QString(), repeat);
  // Delivered synchronously, so the key has been handled on return and the event can live on the
  // stack.
  QApplication::sendEvent(target, &e);
}

void Desk::key(int k, Qt::KeyboardModifiers m, bool repeat, QWidget* to) {
  // The target is chosen once, for the press and the release.
  QWidget* target = to ? to : (QApplication::focusWidget() ? QApplication::focusWidget() : &view());
  send(QEvent::KeyPress, k, m, repeat, target);
  send(QEvent::KeyRelease, k, m, repeat, target);
}

// Events passed straight to sendEvent do not trigger shortcuts; keyClick does.
void Desk::accelerator(int k) { QTest::keyClick(frame.get(), Qt::Key(k), Qt::ShiftModifier); }

void Desk::deliver(int n) {
  for (int i = 0; i < n; ++i) {
    audio.deliver(1);
    QCoreApplication::processEvents();
  }
}

void Desk::deliverAtOnce(int n) {
  audio.deliver(n);
  QCoreApplication::processEvents();
}

bool Desk::deliverUntil(const std::function<bool()>& done, int max) {
  // done() is asked before each delivery and once more at the end, so it should have no side
  // effects. If it already holds, nothing is delivered.
  for (int i = 0; i < max && !done(); ++i) deliver(1);
  return done();
}

void Desk::playToEnd() {
  // The bound ends the wait for a run that does not stop; no failure is recorded, so the caller
  // checks the state.
  for (int i = 0; i < 2000 && view().m_Flag_Run; ++i) {
    audio.deliver(1);
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
}

void Desk::checkpointGone() {
  // Keeps the event loop running while it waits; on a timeout it returns before the frame is
  // activated again.
  QTRY_VERIFY(!view().checkpointShown());
  QApplication::setActiveWindow(frame.get());
  QVERIFY(QTest::qWaitForWindowActive(frame.get()));
}

std::vector<std::string> Desk::prompts() {
  std::vector<std::string> texts;
  for (const platform::Prompt& p : prompter.prompts()) texts.push_back(p.text);
  prompter.clear();
  return texts;
}

}  // namespace desk_test
