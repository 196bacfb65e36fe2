#pragma once
// Text: conversion between the program's UTF-8 strings and code page 932, the
// encoding that some files on disk demand (the error log).
// Stateless from the caller's view; one instance may be shared on the engine thread.

#include <string>
#include <string_view>

namespace platform {

class Text {
 public:
  virtual ~Text() = default;
  // Characters that code page 932 cannot hold become '?'; bytes that are not UTF-8 too.
  virtual std::string toCp932(std::string_view utf8) const = 0;
  // Bytes that are not code page 932 become U+FFFD.
  virtual std::string fromCp932(std::string_view cp932) const = 0;
};

}  // namespace platform
