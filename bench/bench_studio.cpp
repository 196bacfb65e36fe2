// The studio with a one-hour book (generated into the bench data folder):
//   BM_StudioFirstFrame_Hour  `moriva --audio=sim HOUR.wav 0` on the offscreen platform,
//                             from the start of the process to its first painted
//                             frame (the program reports it, MORIVA_FIRST_FRAME_REPORT),
//                             with the resident memory at that moment (rss_mb);
//   BM_ToolPhrases_Hour       `moriva-tool phrases HOUR.wav`, the same analysis from
//                             the command line, for the ratio of the two;
//   BM_ViewNotification_Hour  one playback notification handled by the main view
//                             (engine, time and phrase refresh, the repaint it asks
//                             for) on the GUI thread, in the middle of the hour.
// Goals: first frame within 1.5 x phrases + 0.3 s; rss_mb under 120; a notification
// under 1 ms. Each start has no mark file, so the studio analyses the whole hour as
// on the first opening of a book file. The children run with private XDG folders
// and HOME under the bench data folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "app/qt_event_sink.h"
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The hour in a folder of its own (the studio lists and probes the folder).
const std::string& HourBook() {
  static std::string path = [] {
    std::string folder = bench::DataFolder() + "/studio-book";
    fs::create_directories(folder);
    return bench::SpeechLikeWav(folder + "/hour.wav", 3600);
  }();
  return path;
}

std::string BinFolder() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
}

// The environment of a child: this one with private folders and the offscreen
// platform.
std::vector<std::string> ChildEnvironment() {
  const std::string home = fs::absolute(bench::DataFolder() + "/studio-home").string();
  for (const char* d : {"", "/config", "/data", "/cache", "/runtime"})
    fs::create_directories(home + d);
  fs::permissions(home + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::pair<std::string, std::string>> set = {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/config"},
      {"XDG_DATA_HOME", home + "/data"},
      {"XDG_CACHE_HOME", home + "/cache"},
      {"XDG_RUNTIME_DIR", home + "/runtime"},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"MORIVA_AUDIO", "sim"},
      {"MORIVA_FIRST_FRAME_REPORT", "1"},
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : set) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its stdout
};

// Starts argv with stdout on a pipe (or /dev/null when wantOutput is false).
Child Spawn(const std::vector<std::string>& argv, bool wantOutput) {
  static const std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  Child child;
  if (wantOutput) {
    if (::pipe(fds) != 0) std::abort();
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (posix_spawn(&child.pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", a[0]);
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  if (wantOutput) {
    ::close(fds[1]);
    child.out = fds[0];
  }
  return child;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void RemoveMarkFile() {
  std::error_code ec;
  fs::remove(HourBook().substr(0, HourBook().size() - 4) + ".mrk", ec);
}

void BM_StudioFirstFrame_Hour(benchmark::State& state) {
  const std::string moriva = BinFolder() + "/moriva";
  double rssKb = 0;
  for (auto _ : state) {
    RemoveMarkFile();
    const auto start = Clock::now();
    Child child = Spawn({moriva, "--audio=sim", HourBook(), "0"}, true);
    std::string line;
    char c;
    while (::read(child.out, &c, 1) == 1 && c != '\n') line += c;
    const auto painted = Clock::now();
    // The rest of the output, then the orderly shut-down.
    while (::read(child.out, &c, 1) == 1) {
    }
    ::close(child.out);
    const int status = Wait(child.pid);
    if (line.rfind("first_frame rss_kb=", 0) != 0 || status != 0) {
      state.SkipWithError(
          ("moriva reported no first frame: '" + line + "', status " + std::to_string(status))
              .c_str());
      break;
    }
    rssKb = std::atof(line.c_str() + std::strlen("first_frame rss_kb="));
    state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
  }
  state.counters["rss_mb"] = rssKb / 1024.0;
}

void BM_ToolPhrases_Hour(benchmark::State& state) {
  const std::string tool = BinFolder() + "/moriva-tool";
  for (auto _ : state) {
    RemoveMarkFile();
    const auto start = Clock::now();
    Child child = Spawn({tool, "phrases", HourBook()}, false);
    const int status = Wait(child.pid);
    const auto end = Clock::now();
    if (status != 0) {
      state.SkipWithError("moriva-tool phrases failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// The desk in this process: the offscreen platform, the simulated devices on the
// manual clock, the hour opened from the command line.
struct Desk {
  Desk()
      : root(fs::absolute(bench::DataFolder() + "/studio-desk").string()),
        shell(platform::FileShell::Folders{root + "/documents", root + "/data", root + "/tmp", "",
                                           ""}),
        log(shell, text),
        prompter([](const platform::Prompt& p) {
          std::fprintf(stderr, "unexpected message: %s\n", p.text.c_str());
          std::abort();
        }),
        reporter(log, prompter),
        audio([] {
          platform::SimAudioSystem::Options o;
          o.keepPlayed = false;
          return o;
        }()),
        engine(reporter, shell, progress, audio, settings) {
    for (const char* d : {"/documents", "/data"}) fs::create_directories(root + d);
    const std::string book = HourBook();
    settings.set("SOFTWARE\\ORV\\Moriva\\V01", "Folder",
                 platform::RegValue::Sz(book.substr(0, book.rfind('/'))));
    frame = std::make_unique<app::CMainFrame>(
        app::ViewServices{engine, reporter, shell, settings, audio}, true);
    frame->view().StartUp(HourBook(), 0);
    frame->show();
    QCoreApplication::processEvents();
  }
  ~Desk() { frame->close(); }
  app::CNarra_BoothView& view() { return frame->view(); }

  std::string root;
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
  platform::RecordingProgress progress;
  platform::MemoryRegistry settings;
  platform::SimAudioSystem audio;
  audio::c_audio_engine engine;
  std::unique_ptr<app::CMainFrame> frame;
};

void BM_ViewNotification_Hour(benchmark::State& state) {
  RemoveMarkFile();
  Desk desk;
  app::CNarra_BoothView& view = desk.view();
  if (view.m_EndPoint == 0) {
    state.SkipWithError("the hour did not open");
    return;
  }
  const uint32_t middle = view.m_EndPoint / 2 / 4410 * 4410;
  auto startPlaying = [&] {
    view.OpenFileAtPoint(HourBook(), middle);
    view.OnPlayButton();
    // The pre-roll of the device: the first notifications fill its queue.
    desk.audio.deliver(10);
    QCoreApplication::processEvents();
  };
  startPlaying();
  if (!view.m_Flag_Run) {
    state.SkipWithError("playback did not start");
    return;
  }
  int handled = 0;
  for (auto _ : state) {
    if (!view.m_Flag_Run) {
      state.PauseTiming();
      startPlaying();
      state.ResumeTiming();
    }
    // The device posts one notification (outside the measured time), then the GUI
    // thread handles it and everything it asks for.
    if (desk.audio.deliver(1) != 1) {
      state.SkipWithError("no notification was due");
      break;
    }
    const auto start = Clock::now();
    QCoreApplication::sendPostedEvents(&view, app::DeviceQEvent::type());
    QCoreApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ++handled;
  }
  state.counters["phrase"] = view.m_NowPhraseNo;
  state.counters["handled"] = handled;
}

}  // namespace

BENCHMARK(BM_StudioFirstFrame_Hour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToolPhrases_Hour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewNotification_Hour)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Qt for the in-process desk; the children choose their own platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
