// Seeds of the .prof reader: a file as the control writes it, CR LF, escapes, and one
// line for each kind of bad line.

#include "make_seeds.h"

namespace fuzzing {
namespace {

Seeds Make() {
  const std::string header = "MorivaProof\t1\n";
  Seeds s;
  s.emplace_back("written", header +
                                "1.500000\tノイズ\t未修正\t\tclick\n12."
                                "500000\t読み誤り\t修正済\t範囲変更\ta\\tb\\nc\\\\\n");
  s.emplace_back("empty", "");
  s.emplace_back("header-only", header);
  s.emplace_back("crlf", "MorivaProof\t1\r\n2.000000\t間\t未修正\t\tx\r\n");
  s.emplace_back("other-version", "MorivaProof\t2\n2.000000\t間\t未修正\t\tx\n");
  for (const char* bad : {"3.0\tノイズ\n", "-1\t間\t未修正\t\tx", "1e3\t間\t未修正\t\tx",
                          "1.0\t間\t?\t\tx", "1.0\t間\t未修正\t\ta\\", "1.0\t間\t未修正\t\t\xff"})
    s.emplace_back(std::string("bad-") + std::to_string(s.size()),
                   header + bad + "\n4.000000\t間\t未修正\t\tgood\n");
  return s;
}

RegisterSeeds registration("fuzz_prof_file", Make);

}  // namespace
}  // namespace fuzzing
