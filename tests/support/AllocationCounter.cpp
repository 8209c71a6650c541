/*
 * Replaces the global operator new and delete with versions on malloc and free that keep running
 * totals of calls and bytes. The totals only grow; an AllocationCounter notes them when it is made
 * and reports the difference, so counters can overlap without disturbing each other.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

std::int64_t allocations = 0;
std::int64_t allocatedBytes = 0;

void* Allocate(std::size_t size) noexcept {
  // Counted before malloc is called, so a failed request is included.
  ++allocations;
  allocatedBytes += static_cast<std::int64_t>(size);
  // malloc(0) may return null, which the callers would take for a failure.
  return std::malloc(size ? size : 1);
}

}  // namespace

// The whole family is replaced, so that every allocation is counted and every
// block goes back the way it came.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Goes through the single-object form, which counts it, so it must not count again.
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace tkv::testing {

AllocationCounter::AllocationCounter() : startCount_(allocations), startBytes_(allocatedBytes) {}
AllocationCounter::~AllocationCounter() = default;
std::int64_t AllocationCounter::Count() const {
  return allocations - startCount_;
}
std::int64_t AllocationCounter::Bytes() const {
  return allocatedBytes - startBytes_;
}

}  // namespace tkv::testing
