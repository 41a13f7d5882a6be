/*
 * Wraps the command routines so that each access ends in an AccessResult telling what was tried
 * and why it failed. Carry runs a routine and combines its return value with the cause left in the
 * device's last_failure, which is shared state and therefore reset before each run. Register and
 * GPIO level writes then go through ReadBack, which calls the matching read function and so gets
 * the same failure checks. Values read go through locals first, so a caller's output changes only
 * on success, except for the HDMI block, which is zeroed on failure.
 */
#include "bridge/engineering_access.h"

#include <algorithm>
#include <vector>

namespace bridge {
namespace {

AccessResult Start(EngineeringAccess access, uint32_t target = 0, uint32_t wanted = 0) {
  AccessResult result;
  result.access = access;
  result.target = target;
  result.wanted = wanted;
  return result;
}

// Runs one command routine and fails `result` when the routine stopped or any of its exchanges
// was refused or found the device gone (the cause the routine noted on `device`). A routine
// that stopped before sending anything (a request that does not fit) gives no cause of its own.
template <typename Routine>
AccessResult& Carry(BridgeDevice& device, AccessResult& result, Routine routine) {
  // Without this reset, a cause left by an earlier exchange would fail a routine that went well.
  device.last_failure.reset();
  const uint32_t carried_out = routine();
  // A noted cause counts even when the routine returned nonzero. Zero without a noted cause
  // becomes kInvalidRequest.
  if (carried_out == 0 || device.last_failure)
    result.cause = device.last_failure.value_or(platform::ErrorCause::kInvalidRequest);
  return result;
}

// Reads back what a write sent: `read` fills its argument and reports how the read went. The
// result holds the read-back's failure, or what the device holds when both readings differ.
template <typename Value, typename Read>
void ReadBack(AccessResult& result, Value wanted, Read read) {
  // If 5 was written and the readings are 7 then 5, the write passes; 7 then 7 puts 7 in `holds`.
  // A first reading that fails is not repeated, and a failing second one is reported as the cause
  // instead of a difference.
  Value held{};
  AccessResult reading = read(held);
  if (reading.ok() && held != wanted) reading = read(held);
  result.cause = reading.cause;
  result.reading_back = reading.cause.has_value();
  if (reading.ok() && held != wanted) result.holds = held;
}

}  // namespace

AccessResult WriteRegister(BridgeDevice& device, uint32_t address, uint32_t value) {
  AccessResult result = Start(EngineeringAccess::kRegisterWrite, address, value);
  // RegAccess takes its value by non-const reference, so it gets a copy and `value` stays intact
  // for the comparison.
  uint32_t sent = value;
  if (!Carry(device, result, [&] {
         return RegAccess(device, kKindRegWrite, address, sent);
       }).ok()) {
    return result;
  }
  // Reached only once the write was taken, so a cause set from here on belongs to the read-back.
  ReadBack(result, value, [&](uint32_t& held) { return ReadRegister(device, address, held); });
  return result;
}

AccessResult ReadRegister(BridgeDevice& device, uint32_t address, uint32_t& value) {
  AccessResult result = Start(EngineeringAccess::kRegisterRead, address);
  uint32_t read = 0;
  if (Carry(device, result, [&] { return RegAccess(device, kKindRegRead, address, read); }).ok())
    value = read;
  return result;
}

AccessResult WriteIic(BridgeDevice& device, uint8_t iic_device, std::span<const uint8_t> bytes,
                      uint8_t& return_code) {
  AccessResult result = Start(EngineeringAccess::kIicWrite, iic_device);
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  // The return code comes back in buffer[0], so one byte must exist even when `bytes` is empty.
  buffer.resize(std::max<size_t>(buffer.size(), 1));
  const auto n = static_cast<uint32_t>(bytes.size());
  if (Carry(device, result, [&] {
        // An empty write sends nothing and returns 0, which Carry turns into kInvalidRequest.
        return bytes.empty() ? 0 : IicAccess(device, kKindIicWrite, iic_device, n, buffer, 0);
      }).ok()) {
    return_code = buffer[0];
  }
  return result;
}

AccessResult ReadIic(BridgeDevice& device, uint8_t iic_device, std::span<const uint8_t> address,
                     std::span<uint8_t> reply) {
  AccessResult result = Start(EngineeringAccess::kIicRead, iic_device);
  // The buffer carries the address out and the reply back, so it takes the larger size: 2 address
  // bytes and a 5-byte reply need 5.
  std::vector<uint8_t> buffer(std::max(address.size(), reply.size()));
  std::copy(address.begin(), address.end(), buffer.begin());
  const auto n = static_cast<uint32_t>(address.size());
  // One reply byte is the return code, so a 5-byte reply asks for c = 4. The empty case is caught
  // here to keep the subtraction from wrapping, and the lambda below then refuses it.
  const auto c = static_cast<uint32_t>(reply.empty() ? 0 : reply.size() - 1);
  if (Carry(device, result, [&] {
        return reply.empty() ? 0 : IicAccess(device, kKindIicRead, iic_device, n, buffer, c);
      }).ok()) {
    std::copy_n(buffer.begin(), reply.size(), reply.begin());
  }
  return result;
}

AccessResult SetGpioDirection(BridgeDevice& device, uint8_t pin, uint8_t direction) {
  AccessResult result = Start(EngineeringAccess::kGpioDirection, pin, direction);
  uint8_t sent = direction;
  return Carry(device, result, [&] { return GpioAccess(device, kKindGpioDirection, pin, sent); });
}

AccessResult WriteGpio(BridgeDevice& device, uint8_t pin, uint8_t level) {
  AccessResult result = Start(EngineeringAccess::kGpioWrite, pin, level);
  uint8_t sent = level;
  if (!Carry(device, result, [&] { return GpioAccess(device, kKindGpioLevel, pin, sent); }).ok())
    return result;
  // The read-back runs through ReadGpio, so a refused level read is reported with its own cause,
  // not as a differing level.
  ReadBack(result, level, [&](uint8_t& held) { return ReadGpio(device, pin, held); });
  return result;
}

AccessResult ReadGpio(BridgeDevice& device, uint8_t pin, uint8_t& level) {
  AccessResult result = Start(EngineeringAccess::kGpioRead, pin);
  uint8_t read = 0;
  if (Carry(device, result, [&] { return GpioAccess(device, kKindGpioRead, pin, read); }).ok())
    level = read;
  return result;
}

AccessResult ReadHdmiInfo(BridgeDevice& device, std::array<uint8_t, kHdmiInfoLength>& info) {
  AccessResult result = Start(EngineeringAccess::kHdmiInfo);
  // RequestHdmiInfo fills `info` even when the request failed, so leftovers of an earlier reply
  // are wiped here.
  if (!Carry(device, result, [&] { return RequestHdmiInfo(device, info); }).ok()) info.fill(0);
  return result;
}

}  // namespace bridge
