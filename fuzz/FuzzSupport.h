#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Leaves a function out of the fuzzer's coverage tracing: for the checking
// code's own loops over a whole plane, whose branches say nothing about the
// code under test and would only slow every run.
#if defined(__clang__)
#define TKV_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define TKV_NOT_TRACED
#endif

namespace tkv::fuzzing {

// Stops the run when an expectation fails: libFuzzer then keeps the input as a
// crash, and the replay of kept inputs fails the test suite.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Takes values from the front of a fuzz input; an exhausted input gives zeros,
// so that every input, however short, describes a complete case.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return size_ == 0; }

  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::uint32_t Uint(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Byte();
    return value;
  }
  // Everything not taken yet.
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace tkv::fuzzing
