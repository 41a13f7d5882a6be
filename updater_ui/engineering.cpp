/*
 * Turns single register, IIC and GPIO commands into bridge calls and their answers into text. A
 * zero result from those access calls counts as failure and becomes nullopt or false. Nothing is
 * kept between calls, and the last two functions work on their arguments alone, without a device.
 */
#include "updater_ui/engineering.h"

#include <array>
#include <cstdio>
#include <vector>

#include "bridge/commands.h"

namespace updater_ui::engineering {
namespace {

// Keeps the low byte only, as two lower-case digits: 0x1A5 gives "a5" and 5 gives "05".
std::string Hex2(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

}  // namespace

std::optional<std::string> IicWriteWord(bridge::BridgeDevice& device, uint8_t iic_device,
                                        uint16_t value) {
  // The high byte goes first: 0x1234 fills the buffer with 12, 34. The text returned is the first
  // buffer byte as it stands after the call.
  std::array<uint8_t, 2> buffer{static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value & 0xFF)};
  if (bridge::IicAccess(device, bridge::kKindIicWrite, iic_device, 2, buffer, 0) == 0)
    return std::nullopt;
  return Hex2(buffer[0]);
}

std::optional<IicReadTexts> IicReadRegister(bridge::BridgeDevice& device, uint8_t iic_device,
                                            uint32_t data_field) {
  // Only the low byte of data_field is used, so 0x1234 puts 34 into the first byte; the second
  // starts at zero.
  std::array<uint8_t, 2> buffer{static_cast<uint8_t>(data_field & 0xFF), 0};
  if (bridge::IicAccess(device, bridge::kKindIicRead, iic_device, 1, buffer, 1) == 0)
    return std::nullopt;
  return IicReadTexts{Hex2(buffer[0]), Hex2(buffer[1])};
}

bool RegisterWrite(bridge::BridgeDevice& device, uint32_t address, uint32_t value) {
  return bridge::RegAccess(device, bridge::kKindRegWrite, address, value) != 0;
}

std::optional<std::string> RegisterRead(bridge::BridgeDevice& device, uint32_t address) {
  uint32_t value = 0;
  if (bridge::RegAccess(device, bridge::kKindRegRead, address, value) == 0) return std::nullopt;
  char text[16];
  // Padded to all eight digits: 0x1F shows as 0000001f.
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

bool GpioWrite(bridge::BridgeDevice& device, uint8_t pin, uint8_t level) {
  return bridge::GpioAccess(device, bridge::kKindGpioLevel, pin, level) != 0;
}

std::optional<std::string> GpioRead(bridge::BridgeDevice& device, uint8_t pin) {
  uint8_t level = 0;
  if (bridge::GpioAccess(device, bridge::kKindGpioRead, pin, level) == 0) return std::nullopt;
  return Hex2(level);
}

bool GpioSetDirection(bridge::BridgeDevice& device, uint8_t pin, uint8_t direction) {
  return bridge::GpioAccess(device, bridge::kKindGpioDirection, pin, direction) != 0;
}

std::string HdmiInfoText(bridge::BridgeDevice& device) {
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  bridge::RequestHdmiInfo(device, info);
  return bridge::FormatHdmiInfo(info);
}

std::optional<BurnButtons> BurnButtonsForPath(const std::string& path) {
  // ".hex" is tested first, so a path that holds both endings gets this pair.
  if (path.find(".hex") != std::string::npos) return BurnButtons{true, false};
  if (path.find(".bin") != std::string::npos) return BurnButtons{false, true};
  return std::nullopt;
}

std::string DeviceInfoText(uint32_t index, uint16_t vendor_id, uint16_t product_id,
                           uint16_t usage_page, uint16_t usage) {
  char text[128];
  // The IDs are padded to four digits, the usages are not: 0x12 shows as 0x0012 for a VID and as
  // 0x12 for a usage. The widest values give 78 characters, which the buffer holds.
  std::snprintf(text, sizeof text,
                "Device #%u: VID: 0x%04X  PID: 0x%04X  UsagePage: 0x%X  Usage: 0x%X", index,
                vendor_id, product_id, usage_page, usage);
  return text;
}

}  // namespace updater_ui::engineering
