/*
 * Copies the frames of two WAV files, one after the other, into a single new file. Both sources
 * are opened and the combined size is checked before any output exists. The writing steps are
 * chained through ok, so the first failure skips the rest, and the uncommitted file goes when out
 * is destroyed.
 */
#include "files/file_join.h"

#include <algorithm>

#include "base/reporter.h"
#include "files/new_wave_file.h"
#include "files/wave_source.h"
#include "platform/progress.h"

namespace files {

namespace {
constexpr const char* kClass = "files";
constexpr const char* kModule = "JoinBookFiles";
}  // namespace

bool ReadJoinSource(const std::string& path, JoinSource& info) {
  WaveSource in;
  if (in.Open(path) != base::kRcOk) return false;
  info.fmtBytes = std::min<uint32_t>(in.layout.fmtLength, 18);
  info.dataBytes = in.frameBytes();
  return true;
}

base::ResultCode JoinBookFiles(const std::string& file1, const std::string& file2,
                               const std::string& joined, platform::Progress& progress,
                               base::c_reporter& reporter) {
  WaveSource in[2];
  const std::string* names[2] = {&file1, &file2};
  for (int i = 0; i < 2; ++i) {
    if (const base::ResultCode r = in[i].Open(*names[i])) {
      reporter.Write_ErrorLog(kClass, kModule, "結合元ファイルオープンエラー: " + *names[i]);
      return r;
    }
  }
  // Widened before adding: two sources of 3,000,000,000 bytes would otherwise wrap to
  // 1,705,032,704 and pass the check below.
  const uint64_t total = uint64_t(in[0].frameBytes()) + in[1].frameBytes();
  if (total > uint64_t(UINT32_MAX) - base::kHeaderBytes) {
    reporter.Write_ErrorLog(kClass, kModule, "結合ファイルサイズ超過: " + joined);
    return base::kRcParameter;
  }
  const bool shown = progress.create();
  if (shown) {
    progress.setCaption("ファイル結合中...");
    progress.setRange(0, int(total / NewWaveFile::kBlockBytes));
    progress.setStep(1);
  }
  // Runs on across both sources. Their partial blocks are not counted, so sources of 66150 and
  // 22050 bytes make one step in a range of 2; the count can end below the range but not above it.
  int steps = 0;
  NewWaveFile out(joined);
  bool ok = out.Begin();
  for (int i = 0; i < 2 && ok; ++i) {
    const uint32_t length = in[i].frameBytes();
    ok = out.Append(in[i].file, in[i].layout.dataOffset, length, [&](bool last) {
      // A step after every full block of a source, the last one too.
      if (shown && (!last || length % NewWaveFile::kBlockBytes == 0)) progress.stepTo(++steps);
    });
  }
  ok = ok && out.Finish() && out.Commit();
  if (shown) progress.close();
  if (!ok) {
    reporter.Write_ErrorLog(kClass, kModule, "結合ファイル書込みエラー: " + joined);
    return base::kRcWaveWrite;
  }
  return base::kRcOk;
}

}  // namespace files
