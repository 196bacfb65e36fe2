// Seeds of the settings file parser: a file as the program writes it, and damaged ones.

#include "make_seeds.h"

namespace fuzzing {
namespace {

Seeds Make() {
  const std::string good =
      "MorivaRegistry 1\n"
      "key \"SOFTWARE\\\\ORV\\\\Moriva\\\\V01\"\n"
      "sz \"Folder\" \"/home/narrator/Documents/Moriva/work\"\n"
      "dword \"Speed\" 2\n"
      "key \"SOFTWARE\\\\ORV\\\\Moriva\\\\V01\\\\RBFilter\"\n"
      "sz \"History\" \"a\\\"b\\\\c\\n\\x01\"\n"
      "dword \"Count\" 4294967295\n";
  return {
      {"good", good},
      {"crlf", "MorivaRegistry 1\r\nkey \"K\"\r\ndword \"a\" 1\r\n"},
      {"cut", good.substr(0, good.size() / 2)},
      {"no-header", "key \"K\"\n"},
      {"empty", ""},
      {"bad-escape", "MorivaRegistry 1\nkey \"K\"\nsz \"a\" \"\\x4g\"\n"},
  };
}

RegisterSeeds registration("fuzz_settings_file", Make);

}  // namespace
}  // namespace fuzzing
