// From the F key to capture running, with D held (the direct start: the playback
// that D started is stopped and the recording starts at the position), on the desk
// with the simulated devices (manual clock) on the offscreen platform. Each
// iteration times the F key press through the application's key filter up to the
// moment the manager's capture is running and writing; stopping the recording and
// the undo checkpoint after it are not timed. Goal: under 150 ms. Book: a one-hour
// speech-like file, so that stopping the playback and opening the take are measured
// on a book of real length.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "bench_support.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/sim/recording_progress.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

namespace {

void Key(QWidget& view, QEvent::Type type, int key) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = &view;
  QKeyEvent e(type, key, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

void BM_RecStartWithDHeld(benchmark::State& state) {
  // One application for the program, on the offscreen platform unless told otherwise.
  static int argc = 1;
  static char name[] = "bench_rec_start";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
  }
  const std::string root = bench::DataFolder() + "/rec-start";
  const std::string folder = root + "/book";
  std::filesystem::remove_all(root);
  for (const char* d : {"/book", "/documents", "/data", "/program", "/share/moriva"})
    std::filesystem::create_directories(root + d);
  {
    std::FILE* f = std::fopen((root + "/share/moriva/beep.data").c_str(), "wb");
    std::vector<char> zeros(4410);
    std::fwrite(zeros.data(), 1, zeros.size(), f);
    std::fclose(f);
  }
  std::filesystem::copy_file(bench::SpeechLikeWav(bench::DataFolder() + "/speech-3600.wav", 3600),
                             folder + "/book.wav");

  platform::FileShell shell(platform::FileShell::Folders{
      root + "/documents", root + "/data", root + "/tmp", root + "/program", root + "/trash"});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ScriptedPrompter prompter;
  prompter.answerAll(platform::Answer::Ok);
  base::c_reporter reporter(log, prompter);
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::SimAudioSystem audio(platform::SimAudioSystem::Options{});
  audio::c_audio_engine engine(reporter, shell, progress, audio, settings);
  settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder", platform::RegValue::Sz(folder));
  auto frame = std::make_unique<app::CMainFrame>(
      app::ViewServices{engine, reporter, shell, settings, audio}, true);
  app::CKeyFilter keys(*frame);
  qApp->installEventFilter(&keys);
  app::CNarra_BoothView& view = frame->view();
  view.StartUp();
  frame->show();
  QApplication::setActiveWindow(frame.get());
  if (!QTest::qWaitForWindowActive(frame.get()) || !view.OpenSelectedFile()) {
    state.SkipWithError("the desk did not open the book");
    for (auto _ : state) {
    }
    return;
  }
  view.m_TestRecFlag = 2;  // recording allowed with neutral correction
  view.m_CheckpointMs = 0;
  view.setFocus();
  uint32_t at = 600 * 44100;  // ten minutes in, then onwards
  for (auto _ : state) {
    state.PauseTiming();
    view.OnWaveformClick(int(at / 4410));
    Key(view, QEvent::KeyPress, Qt::Key_D);  // PLAY, and D stays down
    audio.deliver(3);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    Key(view, QEvent::KeyPress, Qt::Key_F);
    const base::RunState& run = engine.manager.State();
    if (run.m_State != base::kStateCapture || run.m_Paused != 0) {
      state.SkipWithError("the recording did not start");
      break;
    }
    state.PauseTiming();
    Key(view, QEvent::KeyRelease, Qt::Key_F);
    Key(view, QEvent::KeyRelease, Qt::Key_D);
    audio.deliver(3);
    QCoreApplication::processEvents();
    Key(view, QEvent::KeyPress, Qt::Key_H);
    Key(view, QEvent::KeyRelease, Qt::Key_H);
    // The checkpoint's timer gives the desk back.
    for (int i = 0; i < 100 && !frame->isEnabled(); ++i) QTest::qWait(1);
    at += 10 * 44100;
    state.ResumeTiming();
  }
  qApp->removeEventFilter(&keys);
  frame->close();
}
BENCHMARK(BM_RecStartWithDHeld)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
