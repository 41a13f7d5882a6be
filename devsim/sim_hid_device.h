#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hid_backend.h"

namespace devsim {

// The HID side of a simulated device: what the host can ask of it. Implementations guard
// their own state, since a test may drive them from several threads.
class SimHidDevice {
 public:
  virtual ~SimHidDevice() = default;
  virtual platform::HidAttributes Attributes() const = 0;
  virtual std::vector<uint8_t> ReportDescriptor() const = 0;
  // buffer[0] holds the report ID asked for; the answer is written from buffer[0] on, at most
  // `buffer_size` bytes. False when the device refuses the request.
  virtual bool GetInputReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) = 0;
  virtual bool SetOutputReport(const uint8_t* report, size_t length) = 0;
  virtual bool GetFeatureReport(uint8_t*, size_t, uint32_t) { return false; }
  virtual bool SetFeatureReport(const uint8_t*, size_t) { return false; }
  // Why the most recent request was refused (as the system would tell the host).
  virtual platform::ErrorCause LastError() const { return platform::ErrorCause::kRefused; }
};

// A device that only shows itself (keyboards, mice and the like in discovery tests): it has
// attributes and a descriptor and refuses every report.
class PassiveHidDevice final : public SimHidDevice {
 public:
  PassiveHidDevice(platform::HidAttributes attributes, std::vector<uint8_t> descriptor)
      : attributes_(attributes), descriptor_(std::move(descriptor)) {}
  platform::HidAttributes Attributes() const override { return attributes_; }
  std::vector<uint8_t> ReportDescriptor() const override { return descriptor_; }
  bool GetInputReport(uint8_t*, size_t, uint32_t) override { return false; }
  bool SetOutputReport(const uint8_t*, size_t) override { return false; }

 private:
  platform::HidAttributes attributes_;
  std::vector<uint8_t> descriptor_;
};

// Report descriptors of common devices, for discovery and parser tests.
std::vector<uint8_t> KeyboardDescriptor();
std::vector<uint8_t> MouseDescriptor();

}  // namespace devsim
