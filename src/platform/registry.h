#pragma once
// Registry: typed settings values (SZ strings and 32-bit DWORDs) under key paths such
// as "SOFTWARE\ORV\Moriva\V01", all under the current user. Key paths compare
// without regard to ASCII case, as the settings store always has. Engine thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ValueType { Sz, Dword };

struct RegValue {
  ValueType type = ValueType::Sz;
  std::string sz;      // when type is Sz
  uint32_t dword = 0;  // when type is Dword
  static RegValue Sz(std::string s) { return {ValueType::Sz, std::move(s), 0}; }
  static RegValue Dword(uint32_t v) { return {ValueType::Dword, {}, v}; }
  bool operator==(const RegValue&) const = default;
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual bool keyExists(const std::string& key) = 0;
  // Creates the key (and its parents); true when it exists afterwards.
  virtual bool createKey(const std::string& key) = 0;
  // The value, or nothing when the key or the value does not exist.
  virtual std::optional<RegValue> query(const std::string& key, const std::string& name) = 0;
  // Sets a value, creating the key; false when the store could not be saved.
  virtual bool set(const std::string& key, const std::string& name, const RegValue& value) = 0;
  virtual bool deleteValue(const std::string& key, const std::string& name) = 0;
  // Deletes the key with its values and sub-keys.
  virtual bool deleteKey(const std::string& key) = 0;
  virtual std::vector<std::string> valueNames(const std::string& key) = 0;
};

}  // namespace platform
