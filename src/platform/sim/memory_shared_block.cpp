/*
 * Objects find a named block or mutex through one table per stored type, with a single lock
 * guarding both tables. The tables hold weak pointers, so the objects opened under a name own what
 * it stands for, and it goes away with the last of them. The next open of that name then makes a
 * new one.
 */
#include "platform/sim/memory_shared_block.h"

#include <map>

namespace platform {
namespace {

std::mutex& TableLock() {
  static std::mutex m;
  return m;
}

template <class T>
std::map<std::string, std::weak_ptr<T>>& Table() {
  static std::map<std::string, std::weak_ptr<T>> t;
  return t;
}

}  // namespace

bool MemorySharedBlock::open(const std::string& name, size_t size) {
  close();
  if (fail_ || name.empty() || size == 0) return false;
  std::lock_guard<std::mutex> guard(TableLock());
  auto& table = Table<std::vector<unsigned char>>();
  bytes_ = table[name].lock();
  if (!bytes_) {
    bytes_ = std::make_shared<std::vector<unsigned char>>(size, 0);
    table[name] = bytes_;
  } else if (bytes_->size() < size) {
    // A block may be larger than asked for but not smaller; after this refusal the object stays
    // closed.
    bytes_.reset();
    return false;
  }
  return true;
}

bool MemoryNamedMutex::open(const std::string& name) {
  close();
  if (fail_ || name.empty()) return false;
  std::lock_guard<std::mutex> guard(TableLock());
  auto& table = Table<std::mutex>();
  mutex_ = table[name].lock();
  if (!mutex_) {
    mutex_ = std::make_shared<std::mutex>();
    table[name] = mutex_;
  }
  return true;
}

bool MemoryNamedMutex::lock() {
  if (!mutex_) return false;
  mutex_->lock();
  ++locks_;
  held_ = true;
  return true;
}

void MemoryNamedMutex::unlock() {
  if (!mutex_ || !held_) return;
  held_ = false;
  mutex_->unlock();
}

}  // namespace platform
