/*
 * Builds a simulated machine and, in SetUp, opens the bridge on it through a discovery that asks
 * for the machine's own ids; a failed open does not fail the test here but leaves `opened` false
 * for the test to check.
 */
#pragma once

#include <gtest/gtest.h>

#include "bridge/open_bridge.h"
#include "devsim/sim_machine.h"
#include "platform/debug_sink.h"

namespace testing_support {

constexpr uint16_t kVendorId = 0x1E4E;
constexpr uint16_t kProductId = 0x7101;

// A simulated machine with the capture device, and the bridge opened on it.
class BridgeFixture : public ::testing::Test {
 protected:
  explicit BridgeFixture(devsim::BridgeReportShape shape = {})
      : machine(kVendorId, kProductId, shape) {
    device.debug = &debug;
    discovery.wanted_vendor_id = kVendorId;
    discovery.wanted_product_id = kProductId;
  }
  void SetUp() override { opened = bridge::OpenBridge(device, discovery, machine.hid); }

  devsim::SimMachine machine;
  // Declared before `device`, so it outlives the pointer the device holds.
  platform::RecordingDebugSink debug;
  hid::HidDiscovery discovery;
  bridge::BridgeDevice device;
  bool opened = false;
};

}  // namespace testing_support
