// The book's file operations on a one-hour book: split at the half hour and join of
// two half hours (each writes one hour of data), set beside `cp FILE COPY && sync
// COPY` of the same hour, page cache warm; and the listing of a folder of 500 WAV
// files. Prints seconds and ratios; the goals are split and join within 1.5 x cp and
// the listing under 100 ms.
//
//   bench_book_files [BOOK.wav]   (default: the generated one-hour book)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "bench_support.h"
#include "files/book_folder.h"
#include "files/file_join.h"
#include "files/file_split.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/progress.h"
#include "platform/sim/scripted_prompter.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

class NoProgress final : public platform::Progress {
 public:
  bool create() override { return true; }
  void setCaption(const std::string&) override {}
  void setRange(int, int) override {}
  void setStep(int) override {}
  void stepTo(int) override {}
  void setPos(int) override {}
  void close() override {}
};

// The best of runs timings of f, each after an untimed setup.
template <typename S, typename F>
double Best(int runs, S&& setup, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    setup();
    const auto t0 = Clock::now();
    if (!f()) {
      std::fprintf(stderr, "bench_book_files: a run failed\n");
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = bench::DataFolder();
  const std::string book = argc > 1 ? argv[1] : bench::SpeechLikeWav(data + "/book-3600.wav", 3600);
  const std::string work = data + "/book-files";
  fs::remove_all(work);
  fs::create_directories(work);
  platform::FileShell shell(platform::FileShell::Folders{work, work, work + "/tmp", work, ""});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter(log, prompter);
  NoProgress progress;
  const uint32_t half = 1800u * 44100u;

  auto clear = [&] {
    for (const char* n : {"a.wav", "b.wav", "joined.wav", "copy.wav"}) fs::remove(work + "/" + n);
  };
  const int runs = 3;
  const double cp = Best(runs, clear, [&] {
    const std::string cmd =
        "cp '" + book + "' '" + work + "/copy.wav' && sync '" + work + "/copy.wav'";
    return std::system(cmd.c_str()) == 0;
  });
  const double split = Best(runs, clear, [&] {
    return files::SplitBookFile(book, half, work + "/a.wav", work + "/b.wav", progress, reporter) ==
           0;
  });
  // The two halves of the last split are the join's sources.
  const double join = Best(
      runs, [&] { fs::remove(work + "/joined.wav"); },
      [&] {
        return files::JoinBookFiles(work + "/a.wav", work + "/b.wav", work + "/joined.wav",
                                    progress, reporter) == 0;
      });

  const std::string folder = work + "/folder-500";
  fs::create_directories(folder);
  const std::string empty = std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Ch%03d.%s", i, i % 5 == 0 ? "WAV" : "wav");
    if (FILE* f = std::fopen((folder + name).c_str(), "wb")) {
      std::fwrite(empty.data(), 1, empty.size(), f);
      std::fclose(f);
    }
    std::snprintf(name, sizeof name, "/Ch%03d.mrk", i);
    if (FILE* f = std::fopen((folder + name).c_str(), "wb")) std::fclose(f);
  }
  size_t listed = 0;
  const double list = Best(
      20, [] {},
      [&] {
        listed = files::BookFolder(folder).ListWavFiles().size();
        return listed == 500;
      });

  std::printf("cp+sync 1 h:        %.3f s\n", cp);
  std::printf("split 1 h:          %.3f s  (%.2f x cp)\n", split, split / cp);
  std::printf("join 1 h:           %.3f s  (%.2f x cp)\n", join, join / cp);
  std::printf("list 500 WAV files: %.2f ms (%zu files)\n", list * 1000, listed);
  fs::remove_all(work);
  return 0;
}
