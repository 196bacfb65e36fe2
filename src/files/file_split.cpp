/*
 * Copies the two sides of a cut in one WAV file into two new files. Both are written and finished
 * before either is committed, so a failed copy puts neither name in place. Only a failure of the
 * second commit has to take the first file back.
 */
#include "files/file_split.h"

#include "base/reporter.h"
#include "files/new_wave_file.h"
#include "files/wave_source.h"
#include "platform/progress.h"

namespace files {

namespace {
constexpr const char* kClass = "files";
constexpr const char* kModule = "SplitBookFile";
}  // namespace

base::ResultCode SplitBookFile(const std::string& source, uint32_t point, const std::string& file1,
                               const std::string& file2, platform::Progress& progress,
                               base::c_reporter& reporter) {
  WaveSource in;
  if (const base::ResultCode r = in.Open(source)) {
    reporter.Write_ErrorLog(kClass, kModule, "分割元ファイルオープンエラー: " + source);
    return r;
  }
  const uint32_t length = in.frameBytes();
  // Both parts must hold data, and an odd point would cut a two-byte frame in half. For 10 bytes
  // of data the valid points are 2, 4, 6 and 8.
  if (point == 0 || point >= length || point % 2 != 0) {
    reporter.Write_ErrorLog(kClass, kModule, "分割位置エラー: " + std::to_string(point));
    return base::kRcParameter;
  }
  const bool shown = progress.create();
  if (shown) {
    progress.setCaption("ファイル分割中...");
    progress.setRange(0, int(in.layout.dataLength / NewWaveFile::kBlockBytes));
    progress.setStep(1);
  }
  int steps = 0;
  // Shared by both copies. Cutting 100000 bytes at 50000 copies 44100 + 5900 twice and makes two
  // steps, matching the range of 2.
  auto afterBlock = [&](bool last) {
    if (!last && shown) progress.stepTo(++steps);
  };
  NewWaveFile first(file1), second(file2);
  bool ok = first.Begin() && first.Append(in.file, in.layout.dataOffset, point, afterBlock) &&
            first.Finish();
  // The offset is widened first so that adding point cannot wrap at 32 bits.
  ok = ok && second.Begin() &&
       second.Append(in.file, uint64_t(in.layout.dataOffset) + point, length - point, afterBlock) &&
       second.Finish();
  if (ok && first.Commit()) {
    if (!second.Commit()) {
      // The pair is whole or not there at all.
      platform::RemoveFileOrLink(file1);
      ok = false;
    }
  } else {
    ok = false;
  }
  if (shown) progress.close();
  if (!ok) {
    reporter.Write_ErrorLog(kClass, kModule, "分割ファイル書込みエラー: " + file1 + ", " + file2);
    return base::kRcWaveWrite;
  }
  return base::kRcOk;
}

}  // namespace files
