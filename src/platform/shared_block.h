#pragma once
// SharedBlock and NamedMutex: a small named block of memory that other programs of
// the same user can open under the same name, and the named lock that guards it.
// The proofreading link passes paths and times to the proofreading control through
// them. Names are private to the user: another user's program never sees them.
//
// An object stands for one opening of the name; it owns its attachment and lets it
// go in close() or its destructor. GUI (engine) thread only; the lock serialises
// access between the programs, not between threads of one program.

#include <cstddef>
#include <string>

namespace platform {

class SharedBlock {
 public:
  virtual ~SharedBlock() = default;
  // Creates the block of size bytes under name, or attaches to the one that another
  // opener of the name made (size bytes at least); false when neither works.
  virtual bool open(const std::string& name, size_t size) = 0;
  virtual void close() = 0;
  // The block's bytes (nullptr when not open) and their count.
  virtual unsigned char* data() = 0;
  virtual size_t size() const = 0;
};

class NamedMutex {
 public:
  virtual ~NamedMutex() = default;
  // Creates the lock under name (not held), or opens the existing one.
  virtual bool open(const std::string& name) = 0;
  virtual void close() = 0;
  // Waits without limit for the lock; false when it is not open or the wait failed.
  virtual bool lock() = 0;
  virtual void unlock() = 0;
};

}  // namespace platform
