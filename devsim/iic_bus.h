#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace devsim {

// A device on the bridge's IIC bus.
class IicDevice {
 public:
  virtual ~IicDevice() = default;
  // A write of `n` bytes; false when the device does not acknowledge.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Writes the `n` address bytes, then reads `c` bytes into `out`.
  virtual bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) = 0;
};

// Return codes the simulated bridge puts into reply byte 0 of an IIC command.
constexpr uint8_t kIicAck = 0x00;
constexpr uint8_t kIicNak = 0x02;

// Devices by 7-bit-style address byte, as the host names them.
class IicBus {
 public:
  void Attach(uint8_t address, std::shared_ptr<IicDevice> device) {
    devices_[address] = std::move(device);
  }
  void Detach(uint8_t address) { devices_.erase(address); }
  IicDevice* At(uint8_t address) const {
    auto it = devices_.find(address);
    return it == devices_.end() ? nullptr : it->second.get();
  }

 private:
  std::map<uint8_t, std::shared_ptr<IicDevice>> devices_;
};

}  // namespace devsim
