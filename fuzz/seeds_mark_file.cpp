// Seeds of the mark file reader: files as the studio writes them, the line ends of
// other editors, the header cases and one line for each data error.

#include "make_seeds.h"

namespace fuzzing {
namespace {

Seeds Make() {
  Seeds s;
  s.emplace_back("written", "88200\r\nphrase information3\r\n0\r\n4410\r\n132300\r\n");
  s.emplace_back("empty", "");
  s.emplace_back("lf", "88200\nphrase information3\n0\n4410\n132300\n");
  s.emplace_back("cr", "88200\rphrase information3\r0\r4410\r132300\r");
  s.emplace_back("no-final-end", "5\r\nphrase information3\r\n0\r\n0\r\n8820");
  s.emplace_back("marks-only", "1\r\n2\r\n3\r\n");
  s.emplace_back("other-separation", "5\r\nphrase information4\r\n0\r\nxx\r\n");
  s.emplace_back(
      "second-header",
      "phrase information3\r\n0\r\nphrase information3\r\n4410\r\nphrase information1\r\n9\r\n");
  s.emplace_back("long-header", "phrase information" + std::string(300, ' ') + "3\r\n0\r\n");
  s.emplace_back("no-zero", "phrase information3\r\n4410\r\n0\r\n");
  s.emplace_back("unsorted", "9\r\n1\r\nphrase information3\r\n0\r\n88200\r\n4410\r\n4410\r\n");
  s.emplace_back("large", "4294967294\r\n3000000000\r\nphrase information3\r\n0\r\n2147483648\r\n");
  for (const char* bad :
       {"12345678901", "-5", "1.5", "00", " ", "", "4294967295", "4294967296", "7x", " 7"})
    s.emplace_back(std::string("line-") + (*bad ? bad : "empty"),
                   std::string("4410\r\n") + bad + "\r\n8820\r\n");
  return s;
}

RegisterSeeds registration("fuzz_mark_file", Make);

}  // namespace
}  // namespace fuzzing
