/*
 * A map from target name to seed maker fills during static initialization; main then runs each
 * maker and writes its entries out as files.
 */
#include "make_seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fuzzing {

// Built on first use, because registrations in other source files run in no fixed order before
// main.
std::map<std::string, Seeds (*)()>& SeedSets() {
  static std::map<std::string, Seeds (*)()> sets;
  return sets;
}

std::string Le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Chunk(const std::string& id, const std::string& body, bool pad) {
  // The length leaves out the pad byte: "abc" is recorded as 3 but takes 4.
  std::string c = id + Le32(unsigned(body.size())) + body;
  if (pad && (body.size() & 1)) c += '\0';
  return c;
}

}  // namespace fuzzing

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  for (auto& [target, make] : fuzzing::SeedSets()) {
    std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
    std::filesystem::create_directories(dir);
    for (auto& [name, bytes] : make()) {
      std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
      f.write(bytes.data(), std::streamsize(bytes.size()));
    }
  }
  return 0;
}
