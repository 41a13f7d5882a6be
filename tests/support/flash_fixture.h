/*
 * Adds flash work to the opened bridge: a test opens a window with OpenWindow, moves data with
 * Burst, then looks at `done`, `view` or FlashReports for what happened. Burst passes the same
 * `ctx` each time, so state carries over from one burst to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bridge/flash_access.h"
#include "tests/support/bridge_fixture.h"
#include "tests/support/recording_update_view.h"

namespace testing_support {

// Deterministic test bytes.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after a short cycle, so the byte comes from
    // bits 16 to 23: seed 0 starts at state 1, steps to 1103527590 and gives 0xC6.
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// The bridge opened on a simulated machine, with the flash state and a recording view.
class FlashFixture : public BridgeFixture {
 protected:
  explicit FlashFixture(devsim::BridgeReportShape shape = {}) : BridgeFixture(shape) {}

  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_TRUE(opened);
    // Drops the exchanges of opening the bridge, so FlashReports returns what the test itself
    // caused.
    machine.trace->Clear();
  }

  void OpenWindow(uint8_t mode, uint32_t address, uint32_t length) {
    ASSERT_NE(bridge::FlashAccess(device, bridge::AP_FLASH_BURST_LATER, mode, address, length, {}),
              0u);
  }

  uint32_t Burst(uint32_t kind, uint32_t total, std::span<uint8_t> data, uint32_t offset = 0) {
    return bridge::BurstFlashTransfer(ctx, kind, total, data, offset, done);
  }

  // Flash data reports on the wire, in one direction.
  std::vector<devsim::Exchange> FlashReports(devsim::ExchangeKind kind) const {
    std::vector<devsim::Exchange> reports;
    for (auto& exchange : machine.trace->Exchanges()) {
      if (exchange.kind == kind && exchange.report_id == devsim::BridgeReportShape{}.flash_id) {
        reports.push_back(exchange);
      }
    }
    return reports;
  }

  bridge::FlashState state;
  RecordingUpdateView view;
  bridge::FlashContext ctx{device, state, view};
  // Starts non-zero, so a stored 0 can be told from no store at all.
  uint32_t done = 0xDEAD;
};

}  // namespace testing_support
