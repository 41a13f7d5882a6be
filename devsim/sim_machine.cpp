/*
 * Assembles a simulated machine from its parts. Host traffic to the bridge path passes through the
 * trace, then the fault injector, then the bridge chip, which reaches the MCU over its IIC bus.
 * Members are initialized in the header's order, so each wrapper finds the device it wraps already
 * built.
 */
#include "devsim/sim_machine.h"

namespace devsim {
namespace {

SimMachineOptions OptionsWithShape(const BridgeReportShape& shape) {
  SimMachineOptions options;
  options.shape = shape;
  return options;
}

}  // namespace

SimMachine::SimMachine(uint16_t vendor_id, uint16_t product_id, BridgeReportShape shape)
    : SimMachine(vendor_id, product_id, OptionsWithShape(shape)) {}

// A new flash is given flash_count minus 3, held at 0 because the subtraction would wrap in
// size_t: 64 gives 61, 2 gives 0.
SimMachine::SimMachine(uint16_t vendor_id, uint16_t product_id, const SimMachineOptions& options)
    : bridge(std::make_shared<BridgeChip>(platform::HidAttributes{vendor_id, product_id, 0x0100},
                                          options.shape)),
      mcu(std::make_shared<SimMcu>(options.clock, options.mcu_timing)),
      faults(std::make_shared<FaultyHidDevice>(bridge)),
      trace(std::make_shared<TracedHidDevice>(faults)),
      flash(options.flash
                ? options.flash
                : std::make_shared<SimFlash>(
                      options.shape.flash_count > 3 ? size_t{options.shape.flash_count} - 3 : 0)) {
  hid.AddDevice(kSimKeyboardPath,
                std::make_shared<PassiveHidDevice>(platform::HidAttributes{0x046D, 0xC31C, 0x6400},
                                                   KeyboardDescriptor()));
  hid.AddDevice(kSimMousePath,
                std::make_shared<PassiveHidDevice>(platform::HidAttributes{0x046D, 0xC077, 0x7200},
                                                   MouseDescriptor()));
  // The outermost wrapper is listed, so the trace sees exchanges as the fault injector left them.
  hid.AddDevice(kSimBridgePath, trace);
  bridge->Iic().Attach(0x1A, mcu);
  bridge->SetFlash(flash);
  PopulateSimUsbMachine(usb, options.port, vendor_id, product_id, options.with_module);
}

}  // namespace devsim
