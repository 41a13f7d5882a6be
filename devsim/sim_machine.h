#pragma once

#include <memory>

#include "devsim/bridge_chip.h"
#include "devsim/fault_injection.h"
#include "devsim/sim_hid_backend.h"
#include "devsim/sim_mcu.h"
#include "devsim/wire_trace.h"

namespace devsim {

// Paths under which the simulated machine lists its HID interfaces.
inline constexpr const char* kSimKeyboardPath = "sim:hidraw0";
inline constexpr const char* kSimMousePath = "sim:hidraw1";
inline constexpr const char* kSimBridgePath = "sim:hidraw2";

// A machine with a keyboard, a mouse and the capture device (bridge chip with its MCU at IIC
// address 0x1A), the device answering to the given vendor and product ID.
struct SimMachine {
  SimMachine(uint16_t vendor_id, uint16_t product_id, BridgeReportShape shape = {});

  SimHidBackend hid;
  std::shared_ptr<BridgeChip> bridge;
  std::shared_ptr<SimMcu> mcu;
  std::shared_ptr<FaultyHidDevice> faults;  // what goes wrong on the wire, by exchange
  std::shared_ptr<TracedHidDevice> trace;  // every exchange with the bridge, as the host saw it
};

}  // namespace devsim
