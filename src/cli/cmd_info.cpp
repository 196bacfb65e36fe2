// moriva-tool info FILE.wav: the layout of a WAV file as the engine reads it.

#include "base/wave_layout.h"
#include "cli/tool.h"

namespace cli {
namespace {

int Info(ToolContext& context, const std::vector<std::string>& argv) {
  const Command& self = Commands().at("info");
  Args args(argv, {}, {});
  if (!args.ok()) return UsageError(context, self, args.error());
  if (args.positional().size() != 1) return UsageError(context, self, "one WAV file expected");
  const std::string& path = args.positional()[0];

  base::ResultCode code = base::kRcOk;
  base::WaveLayout layout;
  platform::RiffFile file;
  // Only the code and its message are printed; a FIFO or device is refused unopened.
  if (path.empty())
    code = base::kRcFileName;
  else if (!NotARegularFile(path).empty())
    code = base::kRcWaveOpen;
  else if (file.open(path, platform::OpenMode::Read) != platform::kRiffOk)
    code = base::kRcWaveOpen;
  else
    code = base::ReadWaveLayout(file, layout);

  std::fprintf(context.out, "code=%d\n", code);
  if (code != base::kRcOk && code != base::kRcNotRecordingFormat) {
    std::fprintf(context.err, "%s\n", std::string(base::ResultMessage(code)).c_str());
    return 1;
  }
  const base::WaveFormat& f = layout.format;
  std::fprintf(context.out,
               "tag=%u\nchannels=%u\nrate=%u\nbyte_rate=%u\nblock_align=%u\nbits=%u\n"
               "data_offset=%u\ndata_length=%u\n",
               f.formatTag, f.channels, f.samplesPerSec, f.avgBytesPerSec, f.blockAlign,
               f.bitsPerSample, layout.dataOffset, layout.dataLength);
  return 0;
}

RegisterCommand registration({"info", "info FILE.wav",
                              "print the layout of a WAV file (key=value lines)", Info});

}  // namespace
}  // namespace cli
