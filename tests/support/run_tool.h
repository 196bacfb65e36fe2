#pragma once
// Runs a program of the build with arguments, an optional stdin text and extra
// environment entries ("NAME=value", each in place of the test's own entry of that
// name), and
// collects its exit status, stdout and stderr. RunTool runs moriva-tool itself.

#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "", const std::vector<std::string>& env = {});

// The test programs that run moriva-tool are built with its path in MORIVA_TOOL
// (tests/cli/CMakeLists.txt); the others never see this one.
#ifdef MORIVA_TOOL
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "",
                       const std::vector<std::string>& env = {}) {
  return RunProgram(MORIVA_TOOL, args, input, env);
}
#endif

}  // namespace testing_support
