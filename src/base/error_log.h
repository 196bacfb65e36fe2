#pragma once
// c_error_log: appends failure records to the text file "Error.log" (code page 932,
// CR LF line ends). One instance serves the whole program; it is made at start-up
// with the Shell and Text it needs and lives as long as the program. Engine thread.
//
// A record is five lines: local date and time "%Y/%m/%d %H:%M:%S", "Class ：<class>",
// "Module：<operation>", "Error ：<text>", and an empty line. Writing never fails
// towards the caller: a log that cannot be written is skipped.

#include <string>
#include <string_view>

namespace platform {
class Shell;
class Text;
}  // namespace platform

namespace base {

class c_error_log {
 public:
  c_error_log(platform::Shell& shell, const platform::Text& text);

  void Write_ErrorLog(std::string_view className, std::string_view module,
                      std::string_view text) noexcept;

  // The log file as located for the next write: <local app data>/ORV/Moriva/Error.log
  // (folders created when missing), else Error.log beside the program.
  std::string LogFilePath();

  // The record as written (UTF-8, before conversion), for a given time stamp.
  static std::string FormatRecord(std::string_view stamp, std::string_view className,
                                  std::string_view module, std::string_view text);

 private:
  platform::Shell& shell_;
  const platform::Text& text_;
};

}  // namespace base
