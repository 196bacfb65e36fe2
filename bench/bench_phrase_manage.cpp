// The phrase manager at the sizes of real books: the whole-file analysis of a one-hour
// book file (page cache warm) as the studio runs it when a file is opened, the peak
// search it rests on (fast and one sample at a time), and the table operations on a
// table of 10 000 phrases (about three hours of speech) with 1 000 marks.
// compare.d/30-phrases.sh sets the analysis beside cat and ffmpeg.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "base/run_state.h"
#include "base/wave_file_view.h"
#include "bench_support.h"
#include "phrase/block_level.h"
#include "phrase/mark_file.h"
#include "phrase/phrase_manage.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"
#include "platform/sim/scripted_prompter.h"

namespace {

const std::string& HourFile() {
  static std::string path = bench::SpeechLikeWav(bench::DataFolder() + "/hour.wav", 3600);
  return path;
}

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

struct Services {
  Services()
      : shell({"", "", "", "/nonexistent", ""}),
        log(shell, text),
        prompter([](const platform::Prompt& p) {
          std::fprintf(stderr, "unexpected message: %s\n", p.text.c_str());
          std::abort();
        }),
        reporter(log, prompter) {}
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  platform::ScriptedPrompter prompter;
  base::c_reporter reporter;
};

void BM_AllPhraseInfo_Hour(benchmark::State& state) {
  Services s;
  base::WaveFileView view(s.reporter);
  if (view.Open(HourFile()) != base::kRcOk) std::abort();
  base::RunState run;
  NoProgress progress;
  phrase::c_phrase_manage pm(run, view, s.reporter, progress);
  pm.Reset_Phrase_info();
  pm.Set_SilentZone(3);
  uint16_t initial = 0;
  for (auto _ : state) {
    pm.Clear_Phrase_info();
    if (pm.Set_AllPhrase_info(HourFile(), initial) != base::kRcOk) std::abort();
  }
  state.counters["phrases"] = double(pm.Info().phrase_point.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * view.Get_DataLength());
}
BENCHMARK(BM_AllPhraseInfo_Hour)->Unit(benchmark::kMillisecond);

// One analysis chunk (1 s) of speech-like samples, block by block.
std::vector<int16_t> Chunk() {
  std::vector<int16_t> s(22050);
  uint32_t rng = 1;
  for (auto& v : s) v = int16_t((rng = rng * 1664525u + 1013904223u) >> 20) - 2048;
  return s;
}

template <phrase::SampleRange (*Peak)(const int16_t*, size_t)>
void BM_PeakSearch(benchmark::State& state) {
  std::vector<int16_t> s = Chunk();
  for (auto _ : state)
    for (size_t at = 0; at < s.size(); at += 2205)
      benchmark::DoNotOptimize(Peak(s.data() + at, 2205));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size() * 2));
}
BENCHMARK_TEMPLATE(BM_PeakSearch, phrase::PeakRange)->Name("BM_PeakSearch_Fast");
BENCHMARK_TEMPLATE(BM_PeakSearch, phrase::PeakRangeScalar)->Name("BM_PeakSearch_Scalar");

// The table operations.

constexpr uint32_t kPhrases = 10000;
constexpr uint32_t kPhraseBytes = 44100;  // phrases of 1 s

class FixedLength final : public base::OpenWaveView {
 public:
  base::ResultCode Get_FileHandle(platform::RiffFile*& file) override {
    file = nullptr;
    return base::kRcNoWaveFile;
  }
  uint32_t Get_DataLength() const override { return kPhrases * kPhraseBytes; }
  uint32_t Get_DataOffset() const override { return 44; }
};

struct Desk {
  Desk() : pm(run, view, services.reporter, progress) {
    std::vector<uint32_t> table, marks;
    for (uint32_t i = 0; i < kPhrases; ++i) table.push_back(i * kPhraseBytes);
    for (uint32_t i = 0; i < 1000; ++i) marks.push_back(i * 10 * kPhraseBytes + 22050);
    const std::string path = bench::DataFolder() + "/table10000.mrk";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string text = phrase::MarkFile::Format(marks, 3, table);
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
    pm.Reset_Phrase_info();
    pm.Set_SilentZone(3);
    pm.Clear_Phrase_info();
    if (pm.Read_MarkFile(path) != base::kRcOk || pm.Info().phrase_point.size() != kPhrases)
      std::abort();
  }
  Services services;
  base::RunState run;
  FixedLength view;
  NoProgress progress;
  phrase::c_phrase_manage pm;
};

void BM_Get_PhraseNo(benchmark::State& state) {
  Desk d;
  uint32_t x = 0;
  uint16_t no = 0;
  int32_t mark = 0;
  for (auto _ : state) {
    x = (x + 7919u * 4410u) % (kPhrases * kPhraseBytes);  // spread over the whole table
    d.pm.Get_PhraseNo(x, no, mark);
    benchmark::DoNotOptimize(no);
  }
}
BENCHMARK(BM_Get_PhraseNo)->Unit(benchmark::kMicrosecond);

void BM_Get_Next_PhraseNo_MarkSearch(benchmark::State& state) {
  Desk d;
  d.pm.Clear_AllMark();
  d.pm.Set_Mark(kPhrases * kPhraseBytes - 100, 1);  // the only mark: the last phrase
  uint16_t no = 0;
  int32_t mark = 0;
  for (auto _ : state) {
    if (d.pm.Get_Next_PhraseNo(0, 1, 0, no, mark) != base::kRcOk) std::abort();
    benchmark::DoNotOptimize(no);
  }
}
BENCHMARK(BM_Get_Next_PhraseNo_MarkSearch)->Unit(benchmark::kMicrosecond);

// A take inserted before phrase 5000, then cut out again: two general updates that
// leave the table and the marks as they were.
void BM_Update_Phrase_info_General(benchmark::State& state) {
  Desk d;
  const uint32_t a = 5000 * kPhraseBytes, r = 3 * kPhraseBytes;
  double shift = 0;
  for (auto _ : state) {
    d.pm.Set_InOut_PhraseNo(5000, 5000);
    if (d.pm.Update_Phrase_info(a, a, r, base::kModeInsert, shift) != base::kRcOk) std::abort();
    d.pm.Set_InOut_PhraseNo(4999, 5000);
    if (d.pm.Update_Phrase_info(a, a + r, 0, base::kModeCutPhrase, shift) != base::kRcOk)
      std::abort();
  }
  if (d.pm.Info().phrase_point.size() != kPhrases || d.pm.Info().phrase_point[5000] != a)
    std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_Update_Phrase_info_General)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
