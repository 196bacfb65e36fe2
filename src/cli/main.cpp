// moriva-tool: the command-line tool over the engine. Start-up chooses the platform
// implementations (desktop folders, iconv, console prompts) and runs one command.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "base/reporter.h"
#include "cli/tool.h"
#include "platform/console/console_progress.h"
#include "platform/console/console_prompter.h"
#include "platform/posix/iconv_text.h"
#include "platform/qt/qt_shell.h"

namespace {

// The commands come out in name order, as the map keeps them. Usages are padded to 58 columns so
// the summaries line up: the 53 characters of play's usage get 5 blanks.
void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "moriva-tool: the Moriva recording engine from the command line\n\n"
               "usage: moriva-tool COMMAND [OPTIONS] ARGS...\n\ncommands:\n");
  for (auto& [name, c] : cli::Commands())
    std::fprintf(out, "  %-58s %s\n", c.usage.c_str(), c.summary.c_str());
  std::fprintf(out,
               "\nAudio commands take --audio=pulse|sim (default: $MORIVA_AUDIO, else pulse).\n"
               "Exit status: 0 success, 1 failure, 2 wrong usage.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // Help that was asked for is output and succeeds; a call with no arguments is wrong usage, so
    // the same text goes to stderr with status 2.
    PrintHelp(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  auto it = cli::Commands().find(args[0]);
  if (it == cli::Commands().end()) {
    std::fprintf(stderr, "moriva-tool: unknown command '%s' (see moriva-tool --help)\n",
                 args[0].c_str());
    return 2;
  }

  std::string audio = "pulse";
  // A variable that is set but empty counts as unset. An --audio option below overrides it, and
  // the last one given wins.
  if (const char* env = std::getenv("MORIVA_AUDIO"); env && *env) audio = env;
  std::vector<std::string> rest;
  // Takes out the options common to all commands, since a command's own Args would refuse them as
  // unknown. A final --audio without a value stays in rest for the command to judge.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::printf("usage: moriva-tool %s\n%s\n", it->second.usage.c_str(),
                  it->second.summary.c_str());
      return 0;
    }
    if (args[i].rfind("--audio=", 0) == 0)
      audio = args[i].substr(8);
    else if (args[i] == "--audio" && i + 1 < args.size())
      audio = args[++i];
    else
      rest.push_back(args[i]);
  }
  // Checked for every command, even one that plays or records nothing, and for a value from the
  // environment as well.
  if (audio != "pulse" && audio != "sim") {
    std::fprintf(stderr, "moriva-tool: --audio must be pulse or sim, not '%s'\n", audio.c_str());
    return 2;
  }

  // The order matters: the log uses shell and text, and the reporter uses the log and the
  // prompter. The context holds references to these locals, which live until the command has
  // returned.
  platform::QtShell shell;
  platform::IconvText text;
  base::c_error_log log(shell, text);
  platform::ConsolePrompter prompter(stderr);
  base::c_reporter reporter(log, prompter);
  platform::ConsoleProgress progress(stderr);
  cli::ToolContext context{shell, text, log, prompter, reporter, progress, stdout, stderr, audio};
  return it->second.run(context, rest);
}
