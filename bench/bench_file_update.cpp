// The book file update of a one-hour book: a 10 s take (mode 9) replacing 5 s in the
// middle, on the simulated devices. Prints the seconds of the rebuild alone and of
// the whole update with its undo checkpoint (without the checkpoint's pause), page
// cache warm. compare.sh sets them beside `cp FILE COPY && sync COPY`.
//
//   bench_file_update [BOOK.wav]   (default: the generated one-hour book)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "audio/audio_engine.h"
#include "base/error_log.h"
#include "base/reporter.h"
#include "bench_support.h"
#include "platform/event_queue.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/memory_registry.h"
#include "platform/progress.h"
#include "platform/sim/generator_source.h"
#include "platform/sim/scripted_prompter.h"
#include "platform/sim/sim_audio_system.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::TimingProgress;

}  // namespace

int main(int argc, char** argv) {
  const std::string data = bench::DataFolder();
  const std::string source = argc > 1 ? argv[1] : bench::SpeechLikeWav(data + "/hour.wav", 3600);
  const std::string work = data + "/update";
  std::filesystem::create_directories(work + "/share/moriva");
  {
    std::string beep(4410, '\0');
    FILE* f = std::fopen((work + "/share/moriva/beep.data").c_str(), "wb");
    std::fwrite(beep.data(), 1, beep.size(), f);
    std::fclose(f);
  }
  const std::string book = work + "/book.wav";
  std::filesystem::copy_file(source, book, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(work + "/book.mrk");

  platform::FileShell shell({work, work + "/data", work + "/tmp", work + "/bin", work + "/trash"});
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ScriptedPrompter prompter;
  prompter.answerAll(platform::Answer::Ok);
  base::c_reporter reporter(log, prompter);
  TimingProgress progress;
  platform::SimAudioSystem::Options o;
  o.input = std::make_shared<platform::GeneratorSource>(
      [](uint64_t i) { return int16_t((i * 7919) % 16000 - 8000); });
  o.keepPlayed = false;
  platform::SimAudioSystem sim(o);
  platform::EventQueue queue;
  platform::MemoryRegistry settings;
  audio::c_audio_engine engine(reporter, shell, progress, sim, settings);
  auto& m = engine.manager;
  std::filesystem::create_directories(work + "/data");
  std::filesystem::create_directories(work + "/bin");
  if (m.Init() || engine.filter.Open() || m.File_Open(book, 1, -1, &queue)) {
    for (auto& p : prompter.prompts()) std::fprintf(stderr, "%s\n", p.text.c_str());
    return 1;
  }
  uint16_t initial = 0;
  engine.phrase.Set_AllPhrase_info(book, initial);
  // IN at 30 min, OUT 5 s later: split there so that the phrases are exact.
  const uint32_t in = 1800 * 44100, out = in + 5 * 44100;
  engine.phrase.Split_Phrase(in);
  engine.phrase.Split_Phrase(out);
  std::vector<uint32_t> list;
  engine.phrase.Get_Phrase_List(list);
  uint16_t inNo = 0, outNo = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == in) inNo = uint16_t(i);
    if (list[i] == out) outNo = uint16_t(i);
  }
  engine.phrase.Set_InOut_PhraseNo(inNo, outNo);
  if (m.Play_Preparation(0, base::kModeReplaceInOut)) {
    for (auto& p : prompter.prompts()) std::fprintf(stderr, "%s\n", p.text.c_str());
    return 1;
  }
  platform::DeviceEvent e;
  for (int i = 0; i < 5000; ++i) {
    if (!queue.pop(e) && (sim.deliver(1) != 1 || !queue.pop(e))) break;
    int32_t keep = 1;
    engine.Handle(e, 0, keep);
    if (engine.recorder.Get_WrittenBytes() >= 10 * 44100) break;
  }
  uint32_t bytes = 0, count = 0;
  int32_t passed = 0, recorded = 0;
  double shift = 0;
  // During a real take the system has long written out the backup made at the open;
  // here it has had no time, so it is written out before the clock starts.
  ::sync();
  const auto t0 = Clock::now();
  if (m.Stop(bytes, passed, count, shift, recorded)) {
    for (auto& p : prompter.prompts()) std::fprintf(stderr, "%s\n", p.text.c_str());
    return 1;
  }
  const auto t1 = Clock::now();
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("rebuild_seconds=%.3f\nupdate_seconds=%.3f\nshift=%.0f\n",
              seconds(progress.checkpoint - t0), seconds(t1 - t0), shift);
  m.Term();
  return 0;
}
