#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/bridge_device.h"
#include "bridge/engineering_access.h"
#include "words/language.h"

// The engineering panel's device commands and the texts they show, apart from the widgets.
namespace updater_core::engineering {

// Which access "Write" and "Read" carry out (the panel's three radio buttons).
enum class AccessKind { kRegister, kIic, kGpio };

// The panel's hexadecimal fields the updater fills or reads.
enum class HexField {
  kVendorId,    // 1025
  kProductId,   // 1026
  kIicAddress,  // 1022, IIC device address
  kIicStatus,   // 1023, return code of the last IIC access
  kIicData,     // 1024
  kGpioValue,   // 1050, GPIO level
  kRegAddress,  // 1004
  kRegValue,    // 1005
};
inline constexpr size_t kHexFieldCount = 8;

// A field with the value the refresh puts into it and its width (0: two digits, 1: four
// digits, 2: eight digits).
struct HexFieldDefault {
  HexField field;
  uint32_t value;
  int width;
};

inline constexpr HexFieldDefault kHexFieldDefaults[] = {
    {HexField::kIicAddress, 0x90, 0},       {HexField::kIicStatus, 0x00, 0},
    {HexField::kIicData, 0x0F00, 1},        {HexField::kGpioValue, 0x00, 0},
    {HexField::kRegAddress, 0xD8000004, 2}, {HexField::kRegValue, 0x12345678, 2},
};

// What the panel holds when the user runs Write, Read or Set GPIO: the chosen access, the
// fields' values and the lists' chosen entries (-1: none chosen).
struct AccessInputs {
  AccessKind kind = AccessKind::kRegister;
  uint32_t iic_address = 0;
  uint32_t iic_data = 0;
  uint32_t gpio_value = 0;
  uint32_t reg_address = 0;
  uint32_t reg_value = 0;
  int gpio_pin = -1;
  int gpio_direction = -1;
};

// Width of the vendor and product ID fields.
inline constexpr int kIdFieldWidth = 1;

inline constexpr const char* kGpioPins[] = {"GPIO_0", "GPIO_1", "GPIO_2", "GPIO_3"};
inline constexpr const char* kGpioDirections[] = {CAPTOOLS_WORDS("Engineering", "INPUT"),
                                                  CAPTOOLS_WORDS("Engineering", "OUTPUT")};

inline constexpr const char* kSelectGpioModeText =
    CAPTOOLS_WORDS("Engineering", "Please select GPIO mode !");
inline constexpr const char* kErrorTitle = CAPTOOLS_WORDS("Engineering", "Error");

// What a Write, Read or Set GPIO command shows: on success the texts of its fields; otherwise
// the failure as data (`access`: the cause, or what the device holds after a write), which
// StatusLineText words for the panel's status line.
struct PanelAnswer {
  bridge::AccessResult access{};
  std::string value{};  // IIC: the return code; GPIO read: the level; register read: the value
  std::string data{};   // IIC read: the data byte

  bool ok() const { return access.ok(); }
};

// IIC write of two bytes, the value's high byte then its low byte, to `iic_device`; the
// return code as "%02x".
PanelAnswer IicWriteWord(bridge::BridgeDevice& device, uint8_t iic_device, uint16_t value);

// IIC read of one byte from register `data_field & 0xFF` of `iic_device`: the return code and
// the data byte, "%02x" each.
PanelAnswer IicReadRegister(bridge::BridgeDevice& device, uint8_t iic_device, uint32_t data_field);

// Bridge register write (read back); register read shown as "%08x".
PanelAnswer RegisterWrite(bridge::BridgeDevice& device, uint32_t address, uint32_t value);
PanelAnswer RegisterRead(bridge::BridgeDevice& device, uint32_t address);

// GPIO level write (read back), level read ("%02x") and direction (0 input, 1 output).
PanelAnswer GpioWrite(bridge::BridgeDevice& device, uint8_t pin, uint8_t level);
PanelAnswer GpioRead(bridge::BridgeDevice& device, uint8_t pin);
PanelAnswer GpioSetDirection(bridge::BridgeDevice& device, uint8_t pin, uint8_t direction);

// The status line after a command: "Status: " and the failure's sentence; empty for a success
// (the line then keeps what it shows).
std::string StatusLineText(const PanelAnswer& answer,
                           const words::Language& language = words::English());

// The HDMI information block as "%02x" bytes separated by spaces; filled from the reply
// buffer even when the request failed.
std::string HdmiInfoText(bridge::BridgeDevice& device);

// Which burn command a chosen burn file enables: a path containing ".hex" (anywhere, case
// matters) enables "USB Burn" and disables "MCU Burn"; else one containing ".bin" the other
// way round; else neither changes (nullopt).
struct BurnButtons {
  bool usb_burn;
  bool mcu_burn;
};
std::optional<BurnButtons> BurnButtonsForPath(const std::string& path);

// The device field: "Device #%d: VID: 0x%04X  PID: 0x%04X  UsagePage: 0x%X  Usage: 0x%X", in
// `language`.
std::string DeviceInfoText(uint32_t index, uint16_t vendor_id, uint16_t product_id,
                           uint16_t usage_page, uint16_t usage,
                           const words::Language& language = words::English());

}  // namespace updater_core::engineering
