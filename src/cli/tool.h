#pragma once
// The command-line tool's frame: the services that start-up hands to every command,
// the command table (each command file registers itself), and option parsing.
// Single-threaded: every command runs on the main thread.

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace platform {
class Shell;
class Text;
class Progress;
class ConsolePrompter;
}  // namespace platform
namespace base {
class c_error_log;
class c_reporter;
}  // namespace base

namespace cli {

struct ToolContext {
  platform::Shell& shell;
  const platform::Text& text;
  base::c_error_log& log;
  platform::ConsolePrompter& prompter;
  base::c_reporter& reporter;
  platform::Progress& progress;
  std::FILE* out;
  std::FILE* err;
  // The audio backend: --audio=... on the command line, else $MORIVA_AUDIO, else pulse.
  std::string audio;
};

using CommandFn = int (*)(ToolContext& context, const std::vector<std::string>& args);

struct Command {
  std::string name;
  std::string usage;    // "info FILE.wav"
  std::string summary;  // one line
  CommandFn run;
};

// The commands, sorted by name.
std::map<std::string, Command>& Commands();

struct RegisterCommand {
  explicit RegisterCommand(Command command);
};

// Options of one command: "--name value", "--name=value" for value options, "--name"
// for flags; everything else (and everything after "--") is positional.
class Args {
 public:
  Args(const std::vector<std::string>& args, std::set<std::string> valueOptions,
       std::set<std::string> flags);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::optional<std::string> value(const std::string& name) const;
  bool flag(const std::string& name) const { return flags_.count(name) > 0; }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
  std::string error_;
};

// Parses a whole decimal number; nothing when text is not one or is out of range.
std::optional<long long> ParseInteger(const std::string& text, long long low, long long high);

// "" when path is a regular file or nothing (the open then says what is wrong), else
// why it cannot be read as a WAV file ("... is a FIFO, not a regular file"). Never
// opens the path, so a FIFO cannot block it.
std::string NotARegularFile(const std::string& path);

// A new file with a unique name beside out (created exclusively) for a command's
// output, with the permissions out has, or those a new file gets; not open when it
// cannot be made. The command writes it by its path() and commits it over out once
// it is whole; one never committed is removed. Leftovers of earlier runs that were
// killed while writing out are removed first, unless one of inputs has such a name
// (an input is never removed).
platform::BesideFile CreateOutputBeside(const std::string& out,
                                        const std::vector<std::string>& inputs);

// Ctrl-C and SIGTERM set a flag (Interrupted) instead of ending the process, for a
// command that cleans up its files before it exits with 130.
void CatchInterrupts();
bool Interrupted();

// Prints "moriva-tool <command>: <message>" and the usage line; gives 2.
int UsageError(ToolContext& context, const Command& command, const std::string& message);

}  // namespace cli
