#pragma once
// Seed corpora of the fuzz targets. Each seeds_<target>.cpp registers a function
// that gives named seed inputs; make_seeds DIR writes them to DIR/<target>/<name>.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fuzzing {

using Seeds = std::vector<std::pair<std::string, std::string>>;  // name, bytes

std::map<std::string, Seeds (*)()>& SeedSets();

struct RegisterSeeds {
  RegisterSeeds(const std::string& target, Seeds (*make)()) { SeedSets()[target] = make; }
};

// Little-endian helpers for building RIFF inputs.
std::string Le16(unsigned v);
std::string Le32(unsigned v);
std::string Chunk(const std::string& id, const std::string& body, bool pad = true);

}  // namespace fuzzing
