// moriva-tool new FILE.wav: an empty file in the recording format.

#include <sys/stat.h>

#include "base/wave_writer.h"
#include "cli/tool.h"

namespace cli {
namespace {

int New(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("new");
  Args args(argv, {}, {"force"});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 1) return UsageError(context, self, "one WAV file expected");
  const std::string& path = args.positional()[0];
  struct stat st {};
  if (!args.flag("force") && ::lstat(path.c_str(), &st) == 0) {
    std::fprintf(context.err,
                 "moriva-tool new: %s already exists; it is left as it is (--force replaces it)\n",
                 path.c_str());
    return 1;
  }
  // Written beside the file and put in its place whole; without --force a file that
  // appeared meanwhile is left alone all the same.
  platform::BesideFile file = CreateOutputBeside(path, {});
  base::WaveOut out;
  int r = file.isOpen() ? base::CreateEmptyWave(file.path(), out) : platform::kRiffCannotOpen;
  if (r == 0) r = base::FinishWave(out);
  if (r == 0 && !file.commit(true, args.flag("force") ? platform::BesideFile::Place::Replace
                                                      : platform::BesideFile::Place::KeepOther))
    r = platform::kRiffCannotWrite;
  if (r != 0) {
    std::fprintf(context.err, "moriva-tool new: cannot create %s (file error %d)\n", path.c_str(),
                 r);
    return 1;
  }
  return 0;
}

RegisterCommand registration({"new", "new [--force] FILE.wav",
                              "create an empty WAV file in the recording format", New});

}  // namespace
}  // namespace cli
