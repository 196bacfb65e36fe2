/*
 * Keeps the command table and does the work that commands share: splitting arguments, checking
 * paths, making output files and noting signals. Registration objects fill the table during static
 * initialization, before main looks a command up. A command builds an Args from its arguments,
 * asks ok() first, and turns an error into a return value with UsageError. The signal flag is the
 * one piece of state shared with a handler; long loops have to poll it.
 */
#include "cli/tool.h"

#include <sys/stat.h>

#include <charconv>
#include <csignal>

#include "platform/safe_file.h"

namespace cli {

std::map<std::string, Command>& Commands() {
  // Built on first use, so registrations in different source files can run in any order.
  static std::map<std::string, Command> commands;
  return commands;
}

RegisterCommand::RegisterCommand(Command command) {
  // Copied first, because command is moved from in the next statement. emplace keeps the earlier
  // entry if a name is registered twice.
  std::string name = command.name;
  Commands().emplace(std::move(name), std::move(command));
}

Args::Args(const std::vector<std::string>& args, std::set<std::string> valueOptions,
           std::set<std::string> flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      positional_.insert(positional_.end(), args.begin() + long(i) + 1, args.end());
      break;
    }
    // An argument with a single dash is positional: "-5" or "-" is not taken for an option.
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      positional_.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    bool hasValue = false;
    // Only the first '=' splits, so "--a=b=c" gives a the value "b=c"; "--a=" gives an empty
    // value, which still counts as given.
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }
    if (valueOptions.count(name)) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          error_ = "--" + name + " needs a value";
          return;
        }
        // The next argument is taken whatever it looks like, even with leading dashes. A repeated
        // option keeps its last value.
        value = args[++i];
      }
      values_[name] = value;
    } else if (flags.count(name) && !hasValue) {
      flags_.insert(name);
    } else {
      // Also reached by a flag with a value, such as "--force=1". Parsing stops at the first
      // error.
      error_ = "unknown option " + a;
      return;
    }
  }
}

std::optional<std::string> Args::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<long long> ParseInteger(const std::string& text, long long low, long long high) {
  long long v = 0;
  // from_chars takes no leading blank or plus sign and reports overflow. Comparing p with the end
  // refuses "12x"; "-3" parses and is left to the range test.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty() || v < low || v > high)
    return std::nullopt;
  return v;
}

std::string NotARegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  const char* what = S_ISFIFO(st.st_mode)   ? "a FIFO"
                     : S_ISDIR(st.st_mode)  ? "a folder"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  return path + " is " + what + ", not a regular file";
}

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

volatile std::sig_atomic_t interrupted = 0;

}  // namespace

platform::BesideFile CreateOutputBeside(const std::string& out,
                                        const std::vector<std::string>& inputs) {
  bool inputLooksLeftOver = false;
  for (const std::string& in : inputs)
    inputLooksLeftOver =
        inputLooksLeftOver || platform::IsBesideNameOf(BaseName(in), BaseName(out));
  if (!inputLooksLeftOver) platform::RemoveLeftoversBeside(out);
  // Created after the sweep for leftovers, which therefore cannot remove it.
  platform::BesideFile file(out);
  if (file.isOpen() && !file.keepTargetMode()) file.discard();
  return file;
}

void CatchInterrupts() {
  // Cleared before the handlers are set, so a signal that comes right after them is not wiped out.
  interrupted = 0;
  std::signal(SIGINT, [](int) { interrupted = 1; });
  std::signal(SIGTERM, [](int) { interrupted = 1; });
}

bool Interrupted() { return interrupted != 0; }

int UsageError(ToolContext& context, const Command& command, const std::string& message) {
  std::fprintf(context.err, "moriva-tool %s: %s\nusage: moriva-tool %s\n", command.name.c_str(),
               message.c_str(), command.usage.c_str());
  return 2;
}

}  // namespace cli
