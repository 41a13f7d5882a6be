// Counts heap allocations on this thread while a flash transfer runs: the report path must
// allocate nothing per chunk. The replaced global operator new/delete only count; they apply
// to the whole test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "bridge/flash_access.h"
#include "tests/support/flash_fixture.h"

namespace {

thread_local bool counting = false;
thread_local size_t allocations = 0;

class FlashAllocationTest : public testing_support::FlashFixture {
 protected:
  // Allocations made by one pass of `kind` over `total` bytes.
  size_t AllocationsOf(uint32_t kind, uint32_t total, std::vector<uint8_t>& data) {
    OpenWindow(bridge::kWindowDataArea, 0x500000, total);
    machine.flash->Read(0, 1);  // the simulated flash makes its default image on first use
    bridge::FlashContext silent{device, state, silent_view};
    uint32_t done_bytes = 0;
    counting = true;
    allocations = 0;
    const uint32_t remaining = bridge::BurstFlashTransfer(silent, kind, total, data, 0, done_bytes);
    counting = false;
    EXPECT_EQ(remaining, 0u);
    return allocations;
  }
  bridge::NullUpdateView silent_view;  // shows nothing and allocates nothing
};

TEST_F(FlashAllocationTest, WriteCompareAndReadAllocateNothing) {
  machine.trace->SetRecording(false);
  auto data = testing_support::Pattern(16 * 4096, 21);
  EXPECT_EQ(AllocationsOf(bridge::kBurstWrite, 16 * 4096, data), 0u);
  EXPECT_EQ(AllocationsOf(bridge::kBurstCompare, 16 * 4096, data), 0u);
  EXPECT_EQ(AllocationsOf(bridge::kBurstReadToMemory, 16 * 4096, data), 0u);
}

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

// Not inlined: once inlined into a caller, GCC's optimiser sees free() on a pointer that came
// from a new-expression and warns of a mismatch (-Wmismatched-new-delete), which is exactly the
// pairing these replacements make.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
