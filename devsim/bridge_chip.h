#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/iic_bus.h"
#include "devsim/sim_hid_device.h"

namespace devsim {

// The bridge's flash behind the flash window commands.
class FlashPort {
 public:
  virtual ~FlashPort() = default;
  virtual void SetAccessMode(uint8_t mode, uint32_t address) = 0;
  virtual void SetLength(uint32_t length) = 0;
  // One flash data report's payload, host to bridge.
  virtual bool WriteData(const uint8_t* data, size_t n) = 0;
  // Fills one flash data report's payload, bridge to host.
  virtual bool ReadData(uint8_t* out, size_t n) = 0;
  // The chip table index the bridge reports.
  virtual uint16_t ChipIndex() const = 0;
};

// Shape of the simulated bridge's reports: the ReportCount of each of the three controls,
// the same for input and output, and how many output controls the descriptor declares.
struct BridgeReportShape {
  uint16_t flash_count = 4099;  // 4096 data bytes after the ID byte and three zero bytes
  uint16_t command_count = 31;
  uint16_t iic_count = 191;  // the IIC reply stays below 256 bytes
  int output_controls = 3;
  uint8_t flash_id = 1, command_id = 2, iic_id = 3;  // report IDs
};

std::vector<uint8_t> BridgeReportDescriptor(const BridgeReportShape& shape);

// The capture device's USB bridge chip seen through its HID interface: vendor commands in
// output reports, answers in input reports whose requested length carries the sub-command in
// its high byte. Registers, GPIO pins, the HDMI information block, the IIC bus and the flash
// window. Commands whose length byte does not match the protocol are refused, so that tests
// catch malformed reports.
class BridgeChip final : public SimHidDevice {
 public:
  BridgeChip(platform::HidAttributes attributes, BridgeReportShape shape = {});

  platform::HidAttributes Attributes() const override { return attributes_; }
  std::vector<uint8_t> ReportDescriptor() const override;
  bool GetInputReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) override;
  bool SetOutputReport(const uint8_t* report, size_t length) override;

  IicBus& Iic() { return iic_; }
  void SetFlash(std::shared_ptr<FlashPort> flash);

  uint32_t Register(uint32_t address) const;
  void SetRegister(uint32_t address, uint32_t value);
  struct GpioPin {
    uint8_t direction = 0;  // 0 input, 1 output
    uint8_t level = 0;
  };
  GpioPin Gpio(uint8_t pin) const;
  void SetGpioInput(uint8_t pin, uint8_t level);
  void SetHdmiInfo(const std::array<uint8_t, 24>& info);
  // Number of commands refused for a malformed report since the start.
  int RejectedCommands() const;

 private:
  bool HandleCommand(const uint8_t* report, size_t length);
  bool HandleIic(const uint8_t* report, size_t length);
  bool CheckLengthByte(const uint8_t* report, size_t length, uint8_t expected);
  std::vector<uint8_t> Answer(uint8_t report_id, uint32_t sub_command);

  platform::HidAttributes attributes_;
  BridgeReportShape shape_;
  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> registers_;
  uint32_t latched_address_ = 0;
  std::array<GpioPin, 16> gpio_{};
  uint8_t latched_pin_ = 0;
  std::array<uint8_t, 24> hdmi_info_{};
  std::vector<uint8_t> iic_write_reply_, iic_read_reply_;
  IicBus iic_;
  std::shared_ptr<FlashPort> flash_;
  int rejected_ = 0;
};

}  // namespace devsim
