// c_phrase_manage: reading and writing the mark file of the open book file.

#include <unistd.h>

#include <cerrno>
#include <string>

#include "phrase/mark_file.h"
#include "phrase/phrase_manage.h"

namespace phrase {

ResultCode c_phrase_manage::Read_MarkFile(const std::string& markPath) {
  const char* module = "Read_MarkFile";
  if (!MarkFile::HasMarkName(markPath))
    return Fail(module, "Markファイルパスエラー", base::kRcFilePath, base::kRcFilePath);
  const int fd = MarkFile::OpenForReading(markPath);
  // The book file opens all the same, without marks.
  if (fd < 0) return Fail(module, "Markファイルオープンエラー", base::kRcMarkFileOpen, base::kRcOk);

  m_.need_analysis = 1;
  MarkFile reader(uint32_t(m_.silent_zone_count), m_.mark_point, m_.phrase_point);
  bool readFailed = false;
  char bytes[16384];
  for (;;) {
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readFailed = true;
      break;
    }
    if (n == 0) {
      reader.Finish();
      break;
    }
    if (!reader.Feed(bytes, size_t(n))) break;
  }
  ::close(fd);
  if (reader.PhraseSection()) m_.need_analysis = 0;
  if (const int error = reader.DataError())
    return Fail(module, "Markファイルデータエラー" + std::to_string(error), base::kRcMarkFileData,
                base::kRcMarkFileData);
  // A file that cannot be read to its end is never written over: its path is not kept.
  if (readFailed)
    return Fail(module, "Markファイルオープンエラー", base::kRcMarkFileOpen, base::kRcOk);
  if (m_.phrase_point.empty()) m_.phrase_point.push_back(0);
  m_.mark_file_path = markPath;
  return base::kRcOk;
}

ResultCode c_phrase_manage::Write_MarkFile() {
  bool written = false;
  return Write_MarkFile(written);
}

ResultCode c_phrase_manage::Write_MarkFile(bool& written) {
  const char* module = "Write_MarkFile";
  written = false;
  if (!MarkFile::HasMarkName(m_.mark_file_path))
    return Fail(module, "Markファイルパスエラー", base::kRcMarkFileOpen, base::kRcMarkFileOpen);
  const int32_t code = m_.analysed_zone_count != 0 ? m_.analysed_zone_count : m_.silent_zone_count;
  switch (MarkFile::Replace(m_.mark_file_path,
                            MarkFile::Format(m_.mark_point, code, m_.phrase_point))) {
    case MarkFile::Replaced::Ok:
      written = true;
      return base::kRcOk;
    case MarkFile::Replaced::CannotOpen:
      return Fail(module, "Markファイルオープンエラー", base::kRcMarkFileOpen, base::kRcOk);
    case MarkFile::Replaced::CannotWrite:
      break;
  }
  // The old file is still in place; the work goes on and the next write tries again.
  return Fail(module, "Markファイル書き込みエラー", base::kRcMarkFileOpen, base::kRcOk);
}

}  // namespace phrase
