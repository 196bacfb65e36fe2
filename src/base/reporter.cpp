/*
 * Turns a result code into a log record and a modal prompt, both through references received at
 * construction, so the log and the prompter must outlive this object. Box relies on the status
 * test in ShowResultMessage; Fail repeats that test because it has a log record to hold back as
 * well.
 */
#include "base/reporter.h"

#include <string>

#include "base/error_log.h"

namespace base {

void c_reporter::Write_ErrorLog(std::string_view className, std::string_view module,
                                std::string_view text) {
  log_.Write_ErrorLog(className, module, text);
}

void c_reporter::ShowResultMessage(ResultCode code) {
  if (IsStatusCode(code)) return;
  platform::Prompt p;
  p.text = std::string(ResultMessage(code));
  p.caption = std::string(kAppTitle);
  p.icon = platform::Icon::Warning;
  p.buttons = platform::Buttons::Ok;
  p.defaultAnswer = platform::Answer::Ok;
  prompter_.ask(p);
}

ResultCode c_reporter::Fail(std::string_view className, std::string_view module,
                            std::string_view text, ResultCode code) {
  // Tested before the log write: with only the test in ShowResultMessage, code 13 would leave a
  // record without a box.
  if (IsStatusCode(code)) return code;
  log_.Write_ErrorLog(className, module, text);
  ShowResultMessage(code);
  return code;
}

ResultCode c_reporter::Box(ResultCode code) {
  ShowResultMessage(code);
  return code;
}

platform::Answer c_reporter::Ask(std::string_view text, platform::Icon icon,
                                 platform::Buttons buttons, platform::Answer defaultAnswer) {
  platform::Prompt p;
  p.text = std::string(text);
  p.caption = std::string(kAppTitle);
  p.icon = icon;
  p.buttons = buttons;
  p.defaultAnswer = defaultAnswer;
  return prompter_.ask(p);
}

}  // namespace base
