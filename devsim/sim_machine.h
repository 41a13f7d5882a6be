#pragma once

#include <memory>

#include "devsim/bridge_chip.h"
#include "devsim/fault_injection.h"
#include "devsim/sim_flash.h"
#include "devsim/sim_hid_backend.h"
#include "devsim/sim_mcu.h"
#include "devsim/sim_usb_tree.h"
#include "devsim/wire_trace.h"

namespace devsim {

// Paths under which the simulated machine lists its HID interfaces.
inline constexpr const char* kSimKeyboardPath = "sim:hidraw0";
inline constexpr const char* kSimMousePath = "sim:hidraw1";
inline constexpr const char* kSimBridgePath = "sim:hidraw2";

// A machine with a keyboard, a mouse and the capture device (bridge chip with its MCU at IIC
// address 0x1A), the device answering to the given vendor and product ID.
struct SimMachineOptions {
  BridgeReportShape shape;
  platform::Clock* clock = nullptr;  // the MCU's busy times run on it; null: never busy
  McuTiming mcu_timing;
  SimCapturePort port = SimCapturePort::kRootUsb3;
  bool with_module = false;  // the audio module 0xEB1A:0x5125 on a hub port
  // The flash to put behind the bridge (its report payload must fit the shape); null: a new
  // one with the default synthetic image. Sweeps that make many machines reuse one flash.
  std::shared_ptr<SimFlash> flash;
};

struct SimMachine {
  SimMachine(uint16_t vendor_id, uint16_t product_id, BridgeReportShape shape = {});
  SimMachine(uint16_t vendor_id, uint16_t product_id, const SimMachineOptions& options);

  SimHidBackend hid;
  std::shared_ptr<BridgeChip> bridge;
  std::shared_ptr<SimMcu> mcu;
  std::shared_ptr<FaultyHidDevice> faults;  // what goes wrong on the wire, by exchange
  std::shared_ptr<TracedHidDevice> trace;   // every exchange with the bridge, as the host saw it
  std::shared_ptr<SimFlash> flash;          // the bridge's serial flash
  SimUsbTree usb;                           // the machine's USB tree with the device on its port
};

}  // namespace devsim
