#include "base/error_log.h"

#include <ctime>

#include "platform/safe_file.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace base {

c_error_log::c_error_log(platform::Shell& shell, const platform::Text& text)
    : shell_(shell), text_(text) {}

std::string c_error_log::LogFilePath() {
  std::string folder = shell_.localAppDataFolder();
  if (!folder.empty()) {
    // On a fresh account the data folder itself may not exist yet: the whole path is made.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
      shell_.createFolder(folder.substr(0, slash));
    shell_.createFolder(folder);
    folder += "/ORV";
    shell_.createFolder(folder);
    folder += "/Moriva";
    shell_.createFolder(folder);
  }
  if (folder.empty() || !shell_.isFolder(folder)) folder = shell_.programFolder();
  return folder + "/Error.log";
}

std::string c_error_log::FormatRecord(std::string_view stamp, std::string_view className,
                                      std::string_view module, std::string_view text) {
  std::string record;
  record.reserve(64 + className.size() + module.size() + text.size());
  record.append(stamp).append("\r\n");
  record.append("Class \xEF\xBC\x9A").append(className).append("\r\n");
  record.append("Module\xEF\xBC\x9A").append(module).append("\r\n");
  record.append("Error \xEF\xBC\x9A").append(text).append("\r\n");
  record.append("\r\n");
  return record;
}

void c_error_log::Write_ErrorLog(std::string_view className, std::string_view module,
                                 std::string_view text) noexcept {
  try {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    const std::string bytes = text_.toCp932(FormatRecord(stamp, className, module, text));
    // One append per record, so that two writers never mix their records.
    platform::AppendToFile(LogFilePath(), bytes);
  } catch (...) {
    // Logging must never disturb the operation that failed.
  }
}

}  // namespace base
