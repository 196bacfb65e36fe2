#pragma once
// MemoryRegistry: the settings store held in memory, and its text form. Serves as the
// test double and as the in-memory part of FileRegistry. Engine thread only.
//
// Text form (UTF-8, one entry per line, strings quoted with \\ \" \n \r \t \xHH):
//   MorivaRegistry 1
//   key "SOFTWARE\\ORV\\Moriva\\V01"
//   sz "Name" "value"
//   dword "Count" 42

#include <map>
#include <string_view>

#include "platform/registry.h"

namespace platform {

class MemoryRegistry : public Registry {
 public:
  bool keyExists(const std::string& key) override;
  bool createKey(const std::string& key) override;
  std::optional<RegValue> query(const std::string& key, const std::string& name) override;
  bool set(const std::string& key, const std::string& name, const RegValue& value) override;
  bool deleteValue(const std::string& key, const std::string& name) override;
  bool deleteKey(const std::string& key) override;
  std::vector<std::string> valueNames(const std::string& key) override;

  std::string serialize() const;
  // Replaces the contents with those of text; on malformed text the contents are
  // left empty and false is returned.
  bool parse(std::string_view text);
  void clear() { keys_.clear(); }

 protected:
  // Called after every change; FileRegistry saves there.
  virtual bool changed() { return true; }

 private:
  struct Entry {
    std::string name;  // spelling as first set
    RegValue value;
  };
  struct Key {
    std::string path;                     // spelling as first created
    std::map<std::string, Entry> values;  // by folded name
  };
  static std::string Fold(std::string_view s);
  static std::string Normalise(std::string_view key);
  std::map<std::string, Key> keys_;  // by folded path
};

}  // namespace platform
