#pragma once
// Runs moriva-tool (the path the build gives in MORIVA_TOOL) with arguments and an
// optional stdin text, and collects its exit status, stdout and stderr.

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

}  // namespace testing_support
