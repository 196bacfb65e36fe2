// moriva-tool phrases [--separation C] [--mark-file] FILE.wav: the phrase table of a
// book file as the studio's analysis builds it when the file is opened, one start
// position (bytes into the data chunk) a line; or, with --mark-file, that table
// written into the mark file beside the WAV, whose marks are kept.

#include <string>

#include "base/reporter.h"
#include "base/run_state.h"
#include "base/wave_file_view.h"
#include "cli/tool.h"
#include "phrase/phrase_manage.h"

namespace cli {
namespace {

// The codes of the separation menu: 0.2 to 0.7 s, and 3 s.
bool IsSeparationCode(long long c) { return (c >= 1 && c <= 6) || c == 29; }

bool HasWavExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".wav" && path.find('/', path.size() - 4) == std::string::npos;
}

int Phrases(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("phrases");
  Args args(argv, {"separation"}, {"mark-file"});
  if (!args.ok()) return UsageError(context, self, args.error());
  int32_t separation = 3;
  if (auto text = args.value("separation")) {
    auto code = ParseInteger(*text, 1, 29);
    if (!code || !IsSeparationCode(*code))
      return UsageError(context, self, "--separation must be 1 to 6 (0.2 to 0.7 s) or 29 (3 s)");
    separation = int32_t(*code);
  }
  if (args.positional().size() != 1) return UsageError(context, self, "one WAV file expected");
  const std::string& path = args.positional()[0];
  const bool markFile = args.flag("mark-file");
  if (markFile && !HasWavExtension(path))
    return UsageError(context, self, "--mark-file needs a file whose name ends in .wav");

  if (std::string why = NotARegularFile(path); !why.empty()) {
    std::fprintf(context.err, "moriva-tool phrases: %s\n", why.c_str());
    return 1;
  }
  base::WaveFileView view(context.reporter);
  const base::ResultCode open = path.empty() ? base::kRcFileName : view.Open(path);
  if (open == base::kRcNotRecordingFormat) {
    std::fprintf(
        context.err,
        "moriva-tool phrases: %s is not in the recording format (PCM mono 22050 Hz 16-bit)\n",
        path.c_str());
    return 1;
  }
  if (open != base::kRcOk) {
    std::fprintf(context.err, "moriva-tool phrases: %s: %s\n", path.c_str(),
                 std::string(base::ResultMessage(open)).c_str());
    return 1;
  }

  const base::RunState idle;  // nothing runs while the file is analysed
  phrase::c_phrase_manage phrases(idle, view, context.reporter, context.progress);
  phrases.Reset_Phrase_info();
  phrases.Set_SilentZone(separation);
  phrases.Clear_Phrase_info();
  uint16_t initial = phrase::kNoPhrase;
  if (markFile) {
    const std::string markPath = path.substr(0, path.size() - 4) + ".mrk";
    // Failures have been shown; a mark file with bad content is left as it is, and one
    // that could not be read whole is not written (Write_MarkFile leaves it alone).
    if (phrases.Read_MarkFile(markPath, phrase::DamagedMarkFile::Leave) != base::kRcOk ||
        phrases.Info().mark_file_path.empty())
      return 1;
    // A table stored with this separation is only taken by the first analysis call.
    if (phrases.Info().need_analysis == 0) phrases.Set_AllPhrase_info(path, initial);
  }
  if (phrases.Set_AllPhrase_info(path, initial) != base::kRcOk) return 1;

  if (markFile) {
    bool written = false;
    phrases.Write_MarkFile(written);
    return written ? 0 : 1;
  }
  std::string out;
  for (uint32_t start : phrases.Info().phrase_point) out += std::to_string(start) + '\n';
  std::fwrite(out.data(), 1, out.size(), context.out);
  return std::fflush(context.out) == 0 ? 0 : 1;
}

RegisterCommand registration(
    {"phrases", "phrases [--separation C] [--mark-file] FILE.wav",
     "print the phrase starts the silence analysis finds (bytes into the data)", Phrases});

}  // namespace
}  // namespace cli
