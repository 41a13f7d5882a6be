#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "devsim/iic_bus.h"
#include "devsim/register_peripheral.h"
#include "devsim/sim_hid_device.h"
#include "devsim/slow_answers.h"
#include "devsim/xu_video_device.h"

namespace devsim {

// These report ids and registers repeat vendorlib/hid_transport.h on purpose: the simulator
// keeps its own copy, so that it checks the host side independently.
// Report ids of the vendor chip's HID interface.
constexpr uint8_t kVendorCommandReport = 0x87;   // 4-byte command
constexpr uint8_t kVendorDataReport = 0x93;      // 40-byte data
constexpr uint8_t kVendorExtendedReport = 0x97;  // 40-byte extended I2C command
// Address of the register memory on the chip's I2C bus.
constexpr uint8_t kVendorI2cMemoryAddress = 0x90;
// Register whose bit 4 reports a failed legacy I2C transfer.
constexpr uint16_t kVendorStatusRegister = 5;
constexpr uint8_t kVendorStatusI2cFailed = 0x10;

struct VendorHidChipConfig {
  platform::HidAttributes attributes{0x1B80, 0xE31D, 0x0100};
  // The first byte of register 0x0000: 0xBx or 0xCx is a newer-generation chip.
  uint8_t chip_id = 0xA1;
  // Whether the firmware takes the extended I2C commands of report 0x97.
  bool extended_i2c = false;
};

// A first-generation chip (no extended I2C) and a newer-generation one (with it).
VendorHidChipConfig FirstGenerationHidChip();
VendorHidChipConfig NewerGenerationHidChip();

// The report descriptor of the vendor interface: feature reports 0x87 (4 bytes), 0x93 and 0x97
// (40 bytes each) on a vendor usage page.
std::vector<uint8_t> VendorHidDescriptor();

// The vendor capture chip seen through its HID interface: a command report selects the next
// operation, the data report carries write data or returns read data, the extended report
// carries a whole I2C command. Behind it a 64 KiB byte-wide register file (8- and 16-bit
// addresses) and an I2C bus with a register memory at 0x90. A legacy I2C transfer that is
// not acknowledged sets bit 4 of register 5. Reports of a wrong length, data reports that no
// command announced and unknown commands are refused. Thread-safe.
class VendorHidChip final : public SimHidDevice {
 public:
  explicit VendorHidChip(VendorHidChipConfig config = FirstGenerationHidChip());

  platform::HidAttributes Attributes() const override { return config_.attributes; }
  std::vector<uint8_t> ReportDescriptor() const override { return VendorHidDescriptor(); }
  bool GetInputReport(uint8_t*, size_t, uint32_t) override { return false; }
  bool SetOutputReport(const uint8_t*, size_t) override { return false; }
  bool GetFeatureReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) override;
  bool SetFeatureReport(const uint8_t* report, size_t length) override;

  uint8_t Register(uint16_t address) const;
  void SetRegister(uint16_t address, uint8_t value);
  IicBus& Bus() { return bus_; }
  SimI2cMemory& Memory() { return *memory_; }
  // Legacy transfers are carried out but flagged as failed in register 5 while set.
  void SetFlagI2cFailures(bool flag);
  SlowAnswers& Slow() { return slow_; }
  // Number of reports refused for a malformed or unexpected content since the start.
  int Rejected() const;
  // Maps `peripheral` into the register file: it hears of every register read and write of the
  // host (null detaches it).
  void AttachRegisterPeripheral(std::shared_ptr<RegisterPeripheral> peripheral);

 private:
  using Reply = std::array<uint8_t, 40>;
  bool HandleCommand(const uint8_t* payload);
  bool HandleData(const uint8_t* payload);
  bool HandleExtended(const uint8_t* payload);
  std::optional<Reply> Answer();
  bool I2cWrite(uint8_t slave, const uint8_t* bytes, size_t n);
  bool I2cRead(uint8_t slave, const uint8_t* address, size_t n, uint8_t* out, size_t c);
  void SetLegacyStatus(bool failed);
  bool Reject();
  void NotifyWrite(uint16_t address, size_t count);
  void NotifyRead(uint16_t address, size_t count);

  VendorHidChipConfig config_;
  SlowAnswers slow_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> registers_;
  IicBus bus_;
  std::shared_ptr<SimI2cMemory> memory_;
  std::array<uint8_t, 4> command_{};
  bool command_pending_ = false;
  bool extended_echo_ = false;  // the data report that repeats an extended write
  std::optional<Reply> extended_reply_;
  bool flag_i2c_failures_ = false;
  int rejected_ = 0;
  std::shared_ptr<RegisterPeripheral> peripheral_;
};

}  // namespace devsim
