#pragma once
// IconvText: Text over the C library's iconv. Each call opens its own conversion
// descriptor, so one instance may be used from any thread.

#include "platform/text.h"

namespace platform {

class IconvText final : public Text {
 public:
  std::string toCp932(std::string_view utf8) const override;
  std::string fromCp932(std::string_view cp932) const override;
};

}  // namespace platform
