#pragma once
// FileRegistry: the settings store kept in one file per user. Loaded once when
// constructed; every change rewrites the whole file atomically (a temporary file
// beside it, flushed, then renamed over it). A file that cannot be parsed is renamed
// aside ("<file>.damaged-<time>") and the store starts empty. Engine thread only.

#include "platform/posix/memory_registry.h"

namespace platform {

class FileRegistry final : public MemoryRegistry {
 public:
  // file: the settings file; its folder is created (mode 0700) when first saved.
  explicit FileRegistry(std::string file);

  const std::string& file() const { return file_; }
  // Where a damaged file was put aside at load ("" when none was).
  const std::string& setAsidePath() const { return setAside_; }
  // Whether the last save succeeded.
  bool saved() const { return saved_; }

 protected:
  bool changed() override;

 private:
  std::string file_;
  std::string setAside_;
  bool saved_ = true;
};

}  // namespace platform
