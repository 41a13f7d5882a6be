#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hid/report_lengths.h"
#include "platform/hid_backend.h"
#include "usbface/usb_control.h"

namespace usbface {

// A HID interface (no boot protocol) in front of one HID chip model: its HID and report
// descriptors, an interrupt IN endpoint, and the class requests GET_REPORT and SET_REPORT of
// input, output and feature reports, which go to the chip as they come, and GET/SET_IDLE.
// Requests the chip refuses end in a STALL; a chip that is gone ends them as gone.
class HidFunction final : public UsbFunction {
 public:
  HidFunction(std::shared_ptr<platform::HidConnection> chip, std::vector<uint8_t> report_descriptor,
              uint8_t interface_number, uint8_t endpoint_number);

  void AppendDescriptors(std::vector<uint8_t>& out, UsbSpeed speed) const override;
  std::vector<InterfaceInfo> Interfaces() const override;
  std::vector<EndpointInfo> Endpoints(UsbSpeed speed) const override;
  ControlAnswer Control(const SetupPacket& setup, std::span<const uint8_t> out) override;

  // Replaces the chip (after a re-plug the model is a new one).
  void SetChip(std::shared_ptr<platform::HidConnection> chip) { chip_ = std::move(chip); }

 private:
  std::vector<uint8_t> HidDescriptor() const;
  ControlAnswer GetReport(const SetupPacket& setup);
  ControlAnswer SetReport(const SetupPacket& setup, std::span<const uint8_t> out);

  std::shared_ptr<platform::HidConnection> chip_;
  std::vector<uint8_t> report_descriptor_;
  hid::ReportLengths lengths_;
  uint8_t interface_number_;
  uint8_t endpoint_number_;
  uint8_t idle_rate_ = 0;
};

}  // namespace usbface
