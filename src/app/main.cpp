// moriva: the recording studio. Start-up checks for a display and for a running copy,
// chooses the audio devices and the platform services, makes the engine, the main
// frame and its view, and runs the event loop. `moriva BOOK.wav BYTES` opens that
// file at that position (in the running copy, when there is one); `--version` and
// `--help` answer on stdout without a display.
//
// MORIVA_FIRST_FRAME_REPORT=1 (for bench/bench_studio): once the first frame of the
// desk is painted, print "first_frame rss_kb=N" on stdout and close the window as the
// user would.

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "app/audio_choice.h"
#include "app/help_key_filter.h"
#include "app/key_filter.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "app/progress_dialog.h"
#include "app/qt_prompter.h"
#include "app/single_instance.h"
#include "app/sleep_inhibitor.h"
#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/iconv_text.h"
#include "platform/qt/qt_shared_block.h"
#include "platform/qt/qt_shell.h"

namespace {

// Whether Qt can show a window: a platform chosen explicitly (offscreen, vnc, ...)
// or a display to connect to.
bool HaveDisplay() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  std::string platform = qpa ? qpa : "";
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return true;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The WAV path and byte position of the command line (both absent when not given).
struct OpenRequest {
  std::string path;
  uint32_t point = 0;
};

OpenRequest ParseOpen(const QStringList& args) {
  OpenRequest r;
  if (args.size() >= 2) {
    r.path = QFileInfo(args[0]).absoluteFilePath().toStdString();
    bool ok = false;
    qulonglong point = args[1].toULongLong(&ok);
    r.point = ok && point <= 0xFFFFFFFFull ? uint32_t(point) : 0;
  }
  return r;
}

// SIGTERM and SIGINT close the main window as the user would, so that a run is
// stopped and the book file and the settings are left whole: the handler only writes
// to a pipe that the event loop watches.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Resident memory of this process in kB (0 when /proc cannot tell).
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Reports the first painted frame of a widget (after its paint has run), then
// closes the window.
class FirstFrameReport final : public QObject {
 public:
  explicit FirstFrameReport(QWidget& window) : window_(window) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            std::printf("first_frame rss_kb=%ld\n", ResidentKb());
            std::fflush(stdout);
            window_.close();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget& window_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: moriva [--audio=pulse|sim] [BOOK.wav BYTES]\n"
          "       moriva --version | --help\n"
          "\n"
          "Moriva, the recording studio for spoken-word audio books.\n"
          "  BOOK.wav BYTES   open that book file at that byte position of its data\n"
          "                   (in the running copy, when one runs)\n"
          "  --audio=pulse    record and play through the sound server (default)\n"
          "  --audio=sim      simulated devices (also MORIVA_AUDIO=sim; MORIVA_SIM_INPUT=FILE.wav\n"
          "                   is what the simulated microphone records)\n"
          "  --version        print the version and end\n"
          "  --help, -h       print this help and end\n"
          "Help for the desk: F1 over a control, or the Help menu.\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("moriva %s\n", MORIVA_VERSION);
      return 0;
    }
  }
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "moriva: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): start it "
                 "in a desktop session, or see it on a virtual screen with `make run`\n");
    return 1;
  }
  const std::string backend = app::AudioChoice::Requested(args);
  if (!backend.empty() && backend != "pulse" && backend != "sim") {
    std::fprintf(stderr, "moriva: --audio must be pulse or sim, not '%s'\n", backend.c_str());
    return 2;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Moriva");
  QApplication::setApplicationVersion(MORIVA_VERSION);
  QGuiApplication::setDesktopFileName("jp.orv.Moriva");
  QStringList positional;
  for (const std::string& a : args) positional << QString::fromStdString(a);
  const OpenRequest open = ParseOpen(positional);

  app::SingleInstance instance;
  if (!instance.Acquire()) {
    if (!instance.anotherRunning()) {
      std::fprintf(stderr, "moriva: %s\n", instance.errorString().toLocal8Bit().constData());
      return 1;
    }
    QMessageBox::information(nullptr, "Moriva", QString::fromUtf8("既に起動しています"));
    QStringList handOver;
    if (!open.path.empty())
      handOver << QString::fromStdString(open.path) << QString::number(open.point);
    instance.Send(handOver);
    return 0;
  }

  platform::QtShell shell;
  platform::IconvText text;
  base::c_error_log log(shell, text);
  app::AudioChoice audio = app::AudioChoice::Make(backend, log);
  if (!audio.audio) {
    std::fprintf(stderr, "moriva: %s\n", audio.error.c_str());
    return 1;
  }
  app::QtPrompter prompter;
  base::c_reporter reporter(log, prompter);
  app::ProgressDialog progress;
  platform::FileRegistry settings(platform::QtShell::SettingsFile());
  audio::c_audio_engine engine(reporter, shell, progress, *audio.audio, settings);

  app::CMainFrame frame(app::ViewServices{engine, reporter, shell, settings, *audio.audio},
                        audio.simulated);
  prompter.setParent(&frame);
  // The proofreading link's block and lock, shared with the user's other programs.
  platform::QtSharedBlock proofBlock;
  platform::QtNamedMutex proofMutex;
  frame.view().SetProofPlatform(&proofBlock, &proofMutex);
  app::CKeyFilter keys(frame);
  application.installEventFilter(&keys);
  // Installed after the desk's key filter, so it sees F1 first.
  app::HelpKeyFilter helpKeys(frame.help());
  application.installEventFilter(&helpKeys);

  app::SleepInhibitor inhibitor;
  inhibitor.Acquire();
  QObject::connect(&instance, &app::SingleInstance::activated, &frame,
                   [&frame](const QStringList& handed) {
                     app::SingleInstance::Raise(&frame);
                     OpenRequest r = ParseOpen(handed);
                     if (!r.path.empty()) frame.view().OpenFileAtPoint(r.path, r.point);
                   });
  // Logging out ends the run as closing the window does: the devices are let go
  // and the settings saved.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &frame,
                   [&frame] { frame.view().ShutDown(); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &frame,
                   [&frame] { frame.view().ShutDown(); });

  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
      char c;
      while (::read(g_signalPipe[0], &c, 1) > 0) {
      }
      frame.close();
    });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
  }

  std::unique_ptr<FirstFrameReport> firstFrame;
  if (const char* r = std::getenv("MORIVA_FIRST_FRAME_REPORT"); r && std::string(r) == "1") {
    firstFrame = std::make_unique<FirstFrameReport>(frame);
    frame.view().installEventFilter(firstFrame.get());
  }
  frame.view().StartUp(open.path, open.point);
  frame.show();
  int status = application.exec();
  application.removeEventFilter(&helpKeys);
  application.removeEventFilter(&keys);
  return status;
}
