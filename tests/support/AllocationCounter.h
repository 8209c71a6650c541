#pragma once

#include <cstdint>

namespace tkv::testing {

// Counts the heap allocations made while it is alive (through operator new,
// which a program that links this replaces).
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::int64_t Count() const;
  std::int64_t Bytes() const;

 private:
  std::int64_t startCount_;
  std::int64_t startBytes_;
};

}  // namespace tkv::testing
