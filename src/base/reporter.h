#pragma once
// c_reporter: the failure-reporting pattern of the engine. Fail() writes one
// error-log record, shows the code's message box (warning icon, OK, caption
// "Moriva") and gives the code back; Box() shows the box only. Status codes are
// outcomes: they pass through both without a record or a box. Made at start-up
// from the error log and the Prompter; engine thread only.

#include <string_view>

#include "base/result_code.h"
#include "platform/prompter.h"

namespace base {

class c_error_log;

inline constexpr std::string_view kAppTitle = "Moriva";

class c_reporter {
 public:
  c_reporter(c_error_log& log, platform::Prompter& prompter) : log_(log), prompter_(prompter) {}

  void Write_ErrorLog(std::string_view className, std::string_view module, std::string_view text);
  // Shows the message of code in a modal box; returns when the user has pressed OK.
  void ShowResultMessage(ResultCode code);
  // Log, box, return code (status codes: only return).
  ResultCode Fail(std::string_view className, std::string_view module, std::string_view text,
                  ResultCode code);
  // Box, return code (status codes: only return).
  ResultCode Box(ResultCode code);
  // Any other message box, captioned "Moriva".
  platform::Answer Ask(std::string_view text, platform::Icon icon, platform::Buttons buttons,
                       platform::Answer defaultAnswer);

  c_error_log& log() { return log_; }
  platform::Prompter& prompter() { return prompter_; }

 private:
  c_error_log& log_;
  platform::Prompter& prompter_;
};

}  // namespace base
