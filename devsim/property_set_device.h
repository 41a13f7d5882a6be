#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "devsim/iic_bus.h"
#include "devsim/slow_answers.h"
#include "devsim/xu_video_device.h"
#include "platform/guid.h"
#include "platform/video_backend.h"

namespace devsim {

// Which vendor property set the filter's driver answers.
enum class PropertySetKind { kVendorVideo, kBdaVendor };

// The GUID of each set.
platform::Guid PropertySetGuid(PropertySetKind kind);

struct PropertySetConfig {
  PropertySetKind kind = PropertySetKind::kVendorVideo;
  // Register 0x0A of the chip (the library's probe reads it; the BDA form choice looks at it).
  uint8_t chip_register = 0xA5;
};

// One property call as the device saw it: the block the host sent.
struct PropertyCall {
  uint32_t id = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> block;
};

// A capture (or broadcast receiver) filter whose driver answers a vendor property set on the
// filter itself: register address and value properties (short block of 32 bytes) and I2C
// properties (long block of 104 bytes) over a 64 KiB byte-wide register file and an I2C bus
// with a register memory at 0x90. The BDA set reaches the registers as I2C slave 0xFF. Blocks
// of the wrong size, counts above 68 bytes and unknown sets or ids are refused. Thread-safe.
class PropertySetDevice final : public platform::CaptureFilter {
 public:
  explicit PropertySetDevice(PropertySetConfig config = {});

  std::vector<platform::TopologyNode> Topology() override { return {}; }
  platform::Status ProbeUnit(uint32_t, const platform::Guid&) override;
  platform::Status QueryXu(const platform::XuControl&, platform::XuRequest,
                           std::span<uint8_t>) override;
  platform::Status VendorProperty(std::span<uint8_t> block) override;

  uint8_t Register(uint16_t address) const;
  void SetRegister(uint16_t address, uint8_t value);
  IicBus& Bus() { return bus_; }
  SimI2cMemory& Memory() { return *memory_; }
  // Refuses every call while set (a filter whose driver does not know the set).
  void SetAnswering(bool answering);
  SlowAnswers& Slow() { return slow_; }
  std::vector<PropertyCall> Calls() const;
  void ClearCalls();

 private:
  platform::Status Handle(uint32_t id, uint32_t flags, std::span<uint8_t> block);
  platform::Status RegisterAddress(uint32_t flags, std::span<uint8_t> block);
  platform::Status RegisterValue(uint32_t flags, std::span<uint8_t> block);
  platform::Status I2cRead(std::span<uint8_t> block, bool store_pending);
  platform::Status I2cWrite(std::span<uint8_t> block);
  platform::Status PendingData(std::span<uint8_t> block);

  PropertySetConfig config_;
  platform::Guid set_;
  SlowAnswers slow_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> registers_;
  IicBus bus_;
  std::shared_ptr<SimI2cMemory> memory_;
  uint16_t selected_address_ = 0;
  uint8_t selected_width_ = 1;
  std::optional<std::vector<uint8_t>> pending_read_;
  bool answering_ = true;
  std::vector<PropertyCall> calls_;
};

}  // namespace devsim
