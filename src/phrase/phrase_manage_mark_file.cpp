// c_phrase_manage: reading and writing the mark file of the open book file.

#include <algorithm>
#include <ctime>
#include <string>

#include "phrase/mark_file.h"
#include "base/reporter.h"
#include "phrase/phrase_manage.h"
#include "platform/safe_file.h"

namespace phrase {

ResultCode c_phrase_manage::Read_MarkFile(const std::string& markPath, DamagedMarkFile damaged) {
  const char* module = "Read_MarkFile";
  if (!MarkFile::HasMarkName(markPath))
    return Fail(module, "Markファイルパスエラー", base::kRcFilePath, base::kRcFilePath);
  const int fd = MarkFile::OpenForReading(markPath);
  // The book file opens all the same, without marks.
  if (fd < 0) return Fail(module, "Markファイルオープンエラー", base::kRcMarkFileOpen, base::kRcOk);

  m_.need_analysis = 1;
  const size_t marksBefore = m_.mark_point.size(), phrasesBefore = m_.phrase_point.size();
  MarkFile reader(uint32_t(m_.silent_zone_count), DataLength(), m_.mark_point, m_.phrase_point);
  bool readFailed = false;
  char bytes[16384];
  for (;;) {
    const long n = markFileRead_(fd, bytes, sizeof bytes);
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
  platform::CloseFile(fd);

  // A file that cannot be read to its end is not used at all, so that the book is
  // analysed as if it had none, and it stays as it is on disk until something changes.
  if (readFailed) {
    m_.mark_point.resize(marksBefore);
    m_.phrase_point.resize(phrasesBefore);
    if (m_.phrase_point.empty()) m_.phrase_point.push_back(0);
    m_.need_analysis = 1;
    m_.mark_file_path = markPath;
    m_.mark_file_unread = true;
    return Fail(module, "Markファイル読み込みエラー", base::kRcMarkFileOpen, base::kRcOk);
  }

  if (reader.PhraseSection()) m_.need_analysis = 0;
  // Marks are kept ascending, whatever order the file stored them in.
  std::sort(m_.mark_point.begin() + std::ptrdiff_t(marksBefore), m_.mark_point.end());
  m_.mark_point.erase(
      std::unique(m_.mark_point.begin() + std::ptrdiff_t(marksBefore), m_.mark_point.end()),
      m_.mark_point.end());
  if (const int error = reader.DataError()) {
    const std::string text = "Markファイルデータエラー" + std::to_string(error);
    // The tool that only reads the file leaves it as it is and writes nothing.
    if (damaged == DamagedMarkFile::Leave)
      return Fail(module, text, base::kRcMarkFileData, base::kRcMarkFileData);
    // The book opens with what was read before the bad line; the file is kept aside
    // for the user, and the next write makes a fresh one in its place.
    if (m_.phrase_point.empty()) m_.phrase_point.push_back(0);
    m_.mark_file_path = markPath;
    Fail(module, text, base::kRcMarkFileData, base::kRcOk);
    m_.mark_file_damaged = !SetAsideDamaged(module);
    return base::kRcOk;
  }
  if (m_.phrase_point.empty()) m_.phrase_point.push_back(0);
  m_.mark_file_path = markPath;
  return base::kRcOk;
}

bool c_phrase_manage::SetAsideDamaged(const char* module) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string kept = MarkFile::SetAside(m_.mark_file_path, stamp);
  if (kept.empty()) {
    reporter_.Write_ErrorLog("c_phrase_manage", module, "Markファイル退避エラー");
    return false;
  }
  reporter_.Write_ErrorLog("c_phrase_manage", module, "Markファイルを退避しました：" + kept);
  return true;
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
  // A file that could not be read stays as it is until there is something new to keep.
  if (m_.mark_file_unread) return base::kRcOk;
  // A file with bad content is never written over: it must be moved aside first.
  if (m_.mark_file_damaged) {
    if (!SetAsideDamaged(module))
      return Fail(module, "Markファイルオープンエラー", base::kRcMarkFileOpen, base::kRcOk);
    m_.mark_file_damaged = false;
  }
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
