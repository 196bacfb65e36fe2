// The mark file reader on arbitrary bytes, read the way the studio opens a book file:
// it ends with success or a data error, never past its input; what it accepts has a
// table beginning at 0, writes back to the canonical text and reads back the same;
// and every query and update of the phrase manager stays inside the table it made.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/error_log.h"
#include "base/reporter.h"
#include "base/run_state.h"
#include "phrase/mark_file.h"
#include "phrase/phrase_manage.h"
#include "platform/posix/file_shell.h"
#include "platform/posix/iconv_text.h"

namespace {

class Silent final : public platform::Prompter {
 public:
  platform::Answer ask(const platform::Prompt&) override { return platform::Answer::Ok; }
};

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

// A file of 10 s whose samples are never read here.
class TenSeconds final : public base::OpenWaveView {
 public:
  explicit TenSeconds(base::c_reporter& reporter) : reporter_(reporter) {}
  base::ResultCode Get_FileHandle(platform::RiffFile*& file) override {
    file = nullptr;
    return reporter_.Box(base::kRcNoWaveFile);
  }
  uint32_t Get_DataLength() const override { return 441000; }
  uint32_t Get_DataOffset() const override { return 44; }

 private:
  base::c_reporter& reporter_;
};

struct World {
  // The error log goes nowhere: no data folder, a program folder that does not exist.
  World()
      : shell({"", "", "", "/nonexistent/moriva-fuzz", ""}),
        log(shell, text),
        reporter(log, prompter),
        view(reporter) {
    std::string base = std::filesystem::is_directory("/dev/shm")
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/moriva-fuzz-mark-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    path = folder + "/book.mrk";
  }
  ~World() { std::filesystem::remove_all(folder); }
  platform::FileShell shell;
  platform::IconvText text;
  base::c_error_log log;
  Silent prompter;
  base::c_reporter reporter;
  TenSeconds view;
  NoProgress progress;
  base::RunState run;
  std::string folder, path;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every operation on whatever table the reader left.
void Exercise(phrase::c_phrase_manage& pm, base::RunState& run) {
  const std::vector<uint32_t> table = pm.Info().phrase_point;
  const size_t n = std::min<size_t>(table.size(), 40);
  uint16_t no = 0, other = 0;
  int32_t mark = 0, start = 0, start2 = 0;
  uint32_t u = 0;
  for (size_t i = 0; i < n; ++i) {
    for (uint32_t x : {table[i], table[i] - 1, table[i] + 1}) {
      pm.Get_PhraseNo(x, no, mark);
      Check(no == phrase::kNoPhrase || no < table.size());
      pm.Get_InPhrase_BuffCount(x, u);
    }
    for (int search = 0; search < 2; ++search)
      for (int back = 0; back < 2; ++back)
        if (pm.Get_Next_PhraseNo(uint16_t(i), search, back, no, mark) == base::kRcOk)
          Check(no < table.size());
  }
  pm.Get_PhraseNo(0xFFFFFFFFu, no, mark);
  if (!table.empty()) {
    pm.Set_InOut_PhraseNo(uint16_t(table.size() - 1), uint16_t(table.size() - 1));
    pm.Get_Aft5S_Phrase_Point(u);
    pm.Get_InOut_Point(start, no, start2, other);
    pm.Set_Mark(table.back(), 0);
    pm.Set_Mark(table[n / 2] + 4410, 0);
  }
  pm.Get_Last_InOut(no, start, other, start2);
  pm.Split_Phrase(4410);
  run.m_State = base::kStateCapture;
  run.m_Mode = base::kModeReplaceInOut;
  int32_t added = 0;
  for (uint32_t p = 4410; p <= 44100; p += 4410) pm.Get_OnRec_PhraseNo(p, p % 3 ? -96 : 0, added);
  pm.Set_OnRec_Mark(30000, 1);
  pm.Set_OnRec_Mark(20000, 0);
  double shift = 0;
  const uint32_t a = table.size() > 1 ? table[1] : 0, b = table.empty() ? 0 : table.back();
  if (a <= b) pm.Update_Phrase_info(a, b, base::kModeOverwriteInOut);
  for (int32_t mode : {2, 8, 9, 10, 11, 12, 13, 14, 19}) {
    pm.Update_Phrase_info(std::min(a, b), std::max(a, b), 4410, mode, shift);
    Check(!pm.Info().phrase_point.empty() && pm.Info().phrase_point.front() == 0);
  }
  run = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    std::FILE* f = std::fopen(w.path.c_str(), "wb");
    Check(f != nullptr && std::fwrite(input.data(), 1, input.size(), f) == input.size());
    std::fclose(f);
  }
  phrase::c_phrase_manage pm(w.run, w.view, w.reporter, w.progress);
  pm.Reset_Phrase_info();
  pm.Set_SilentZone(3);
  pm.Clear_Phrase_info();
  const base::ResultCode code = pm.Read_MarkFile(w.path, phrase::DamagedMarkFile::Leave);
  Check(code == base::kRcOk || code == base::kRcMarkFileData);

  // The same bytes in small pieces give the same result (the manager keeps its marks
  // ascending and once each).
  std::vector<uint32_t> marks, table;
  phrase::MarkFile pieces(3, w.view.Get_DataLength(), marks, table);
  for (size_t at = 0; at < size; at += 7)
    if (!pieces.Feed(input.data() + at, std::min<size_t>(7, size - at))) break;
  pieces.Finish();
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  if (code == base::kRcOk && table.empty()) table.push_back(0);
  Check(marks == pm.Info().mark_point && table == pm.Info().phrase_point);
  Check((pieces.DataError() != 0) == (code == base::kRcMarkFileData));
  // Whatever was kept is a place in the data: whole frames, ascending, inside.
  for (const std::vector<uint32_t>* v : {&pm.Info().mark_point, &pm.Info().phrase_point})
    for (size_t i = 0; i < v->size(); ++i)
      Check((*v)[i] % 2 == 0 && (*v)[i] <= w.view.Get_DataLength() &&
            (i == 0 || (*v)[i - 1] <= (*v)[i]));

  if (code == base::kRcOk) {
    Check(pm.Info().mark_file_path == w.path);
    Check(!table.empty() && table.front() == 0);
    bool written = false;
    Check(pm.Write_MarkFile(written) == base::kRcOk && written);
    phrase::c_phrase_manage again(w.run, w.view, w.reporter, w.progress);
    again.Reset_Phrase_info();
    again.Set_SilentZone(3);
    again.Clear_Phrase_info();
    Check(again.Read_MarkFile(w.path) == base::kRcOk);
    Check(again.Info().mark_point == pm.Info().mark_point);
    Check(again.Info().phrase_point == pm.Info().phrase_point);
    Check(again.Info().need_analysis == 0);
  } else {
    Check(pm.Info().mark_file_path.empty());
    // Read as the studio reads it, the book opens: the file is moved aside and the
    // next write makes a fresh one.
    phrase::c_phrase_manage studio(w.run, w.view, w.reporter, w.progress);
    studio.Reset_Phrase_info();
    studio.Set_SilentZone(3);
    studio.Clear_Phrase_info();
    Check(studio.Read_MarkFile(w.path) == base::kRcOk);
    Check(studio.Info().mark_file_path == w.path && !std::filesystem::exists(w.path));
    Check(studio.Info().mark_point == pm.Info().mark_point);
    bool written = false;
    Check(studio.Write_MarkFile(written) == base::kRcOk && written);
    for (auto& e : std::filesystem::directory_iterator(w.folder))
      if (e.path() != w.path) std::filesystem::remove(e.path());
  }
  Exercise(pm, w.run);
  return 0;
}
