#include "devsim/sim_machine.h"

namespace devsim {

SimMachine::SimMachine(uint16_t vendor_id, uint16_t product_id, BridgeReportShape shape)
    : bridge(std::make_shared<BridgeChip>(platform::HidAttributes{vendor_id, product_id, 0x0100}, shape)),
      mcu(std::make_shared<SimMcu>()),
      faults(std::make_shared<FaultyHidDevice>(bridge)),
      trace(std::make_shared<TracedHidDevice>(faults)) {
  hid.AddDevice(kSimKeyboardPath,
                std::make_shared<PassiveHidDevice>(platform::HidAttributes{0x046D, 0xC31C, 0x6400},
                                                   KeyboardDescriptor()));
  hid.AddDevice(kSimMousePath,
                std::make_shared<PassiveHidDevice>(platform::HidAttributes{0x046D, 0xC077, 0x7200},
                                                   MouseDescriptor()));
  hid.AddDevice(kSimBridgePath, trace);
  bridge->Iic().Attach(0x1A, mcu);
}

}  // namespace devsim
