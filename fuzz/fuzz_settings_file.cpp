// The settings file parser on arbitrary text: it accepts or refuses the text whole,
// and whatever it accepts writes back to a text that parses to the same store.

#include <cstdlib>
#include <string_view>

#include "platform/posix/memory_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MemoryRegistry store;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!store.parse(text)) {
    if (!store.serialize().empty() && store.serialize() != "MorivaRegistry 1\n") std::abort();
    return 0;
  }
  const std::string written = store.serialize();
  platform::MemoryRegistry again;
  if (!again.parse(written) || again.serialize() != written) std::abort();
  return 0;
}
