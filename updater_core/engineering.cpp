/*
 * Runs the engineering panel's bench commands against the bridge device and turns their results
 * into display text. Each command puts the bridge call's result into a PanelAnswer; the reads and
 * the IIC write add field texts only when ok() holds, so a failure leaves those strings empty
 * instead of showing zeros. StatusLineText later words the failure from that same answer. The
 * functions keep no state between calls.
 */
#include "updater_core/engineering.h"

#include <array>
#include <cstdio>
#include <vector>

#include "bridge/commands.h"
#include "updater_texts/engineering_texts.h"

namespace updater_core::engineering {
namespace {

// The mask keeps the text at two digits: 0x1A5 gives "a5".
std::string Hex2(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value & 0xFFu);
  return text;
}

}  // namespace

PanelAnswer IicWriteWord(bridge::BridgeDevice& device, uint8_t iic_device, uint16_t value) {
  // High byte first: 0x0F00 goes out as 0x0F, then 0x00.
  const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value >> 8),
                                     static_cast<uint8_t>(value & 0xFF)};
  uint8_t return_code = 0;
  PanelAnswer answer{bridge::WriteIic(device, iic_device, bytes, return_code)};
  if (answer.ok()) answer.value = Hex2(return_code);
  return answer;
}

PanelAnswer IicReadRegister(bridge::BridgeDevice& device, uint8_t iic_device, uint32_t data_field) {
  // The upper bits of the field are dropped, so 0x0F00 reads register 0x00.
  const std::array<uint8_t, 1> address{static_cast<uint8_t>(data_field & 0xFF)};
  std::array<uint8_t, 2> reply{};
  PanelAnswer answer{bridge::ReadIic(device, iic_device, address, reply)};
  if (answer.ok()) {
    // The reply carries the return code first and the data byte second.
    answer.value = Hex2(reply[0]);
    answer.data = Hex2(reply[1]);
  }
  return answer;
}

PanelAnswer RegisterWrite(bridge::BridgeDevice& device, uint32_t address, uint32_t value) {
  return {bridge::WriteRegister(device, address, value)};
}

PanelAnswer RegisterRead(bridge::BridgeDevice& device, uint32_t address) {
  uint32_t value = 0;
  PanelAnswer answer{bridge::ReadRegister(device, address, value)};
  if (answer.ok()) {
    char text[16];
    // Leading zeros are kept: 0x1F shows as "0000001f".
    std::snprintf(text, sizeof text, "%08x", value);
    answer.value = text;
  }
  return answer;
}

PanelAnswer GpioWrite(bridge::BridgeDevice& device, uint8_t pin, uint8_t level) {
  return {bridge::WriteGpio(device, pin, level)};
}

PanelAnswer GpioRead(bridge::BridgeDevice& device, uint8_t pin) {
  uint8_t level = 0;
  PanelAnswer answer{bridge::ReadGpio(device, pin, level)};
  if (answer.ok()) answer.value = Hex2(level);
  return answer;
}

PanelAnswer GpioSetDirection(bridge::BridgeDevice& device, uint8_t pin, uint8_t direction) {
  return {bridge::SetGpioDirection(device, pin, direction)};
}

std::string StatusLineText(const PanelAnswer& answer, const words::Language& language) {
  if (answer.ok()) return {};
  return words::Fill(language.Translate("Engineering", "Status: %1"),
                     {updater_texts::AccessFailureText(answer.access, language)});
}

std::string HdmiInfoText(bridge::BridgeDevice& device) {
  // Zeroed first, because the block is formatted whatever the request returns.
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  bridge::RequestHdmiInfo(device, info);
  return bridge::FormatHdmiInfo(info);
}

std::optional<BurnButtons> BurnButtonsForPath(const std::string& path) {
  // ".hex" is tested first, so "a.hex.bin" enables USB burn only.
  if (path.find(".hex") != std::string::npos) return BurnButtons{true, false};
  if (path.find(".bin") != std::string::npos) return BurnButtons{false, true};
  return std::nullopt;
}

std::string DeviceInfoText(uint32_t index, uint16_t vendor_id, uint16_t product_id,
                           uint16_t usage_page, uint16_t usage, const words::Language& language) {
  // The format sets the padding: with "%04X" 0x5AC becomes "05AC", with "%X" 1 stays "1".
  const auto hex = [](const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  return words::Fill(
      language.Translate("EngineeringTexts",
                         "Device #%1: VID: 0x%2  PID: 0x%3  UsagePage: 0x%4  Usage: 0x%5"),
      {std::to_string(index), hex("%04X", vendor_id), hex("%04X", product_id),
       hex("%X", usage_page), hex("%X", usage)});
}

}  // namespace updater_core::engineering
