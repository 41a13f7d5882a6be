/*
 * Reads the version texts of two firmwares, one from a flash window and one from MCU registers.
 * Both USB entry points share one helper that opens the window and then runs the burst; they
 * differ only in whether a partial transfer is accepted. The MCU reader stops at the first failed
 * register and returns what it has so far.
 */
#include "firmware/device_versions.h"

#include <cstdio>
#include <vector>

#include "bridge/debug_format.h"
#include "firmware/flash_area.h"
#include "firmware/versions.h"

namespace firmware {
namespace {

// One reading of the private area's version field.
struct UsbVersionReading {
  std::optional<std::string> text;  // nullopt: the window could not be opened
  bool whole = false;               // the transfer brought every byte
};

UsbVersionReading ReadUsbVersionField(bridge::FlashContext& ctx) {
  const FlashArea& area = kFlashAreas[kPrivateArea];
  std::vector<uint8_t> buffer(area.length, 0);
  // The two bridge calls signal opposite ways: 0 means failure here, but success for
  // BurstFlashTransfer below.
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowDataArea,
                          area.start, area.length, {}) == 0) {
    bridge::DebugPrintf(ctx.device.debug,
                        "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n",
                        bridge::kWindowDataArea);
    // Leaves text empty and whole false, so both callers return nullopt.
    return {};
  }
  uint32_t done = 0;
  const bool whole = bridge::BurstFlashTransfer(ctx, bridge::kBurstReadToMemory, area.length,
                                                buffer, 0, done) == 0;
  if (whole) {
    bridge::DebugPrintf(ctx.device.debug,
                        "FlashRead for Privated-- Transfer %u bytes to Firmware\n", done);
  }
  return {UsbVersionText(buffer), whole};
}

}  // namespace

std::optional<std::string> ReadUsbFirmwareVersion(bridge::FlashContext& ctx) {
  return ReadUsbVersionField(ctx).text;
}

std::optional<std::string> ReadUsbFirmwareVersionWhole(bridge::FlashContext& ctx) {
  UsbVersionReading reading = ReadUsbVersionField(ctx);
  if (!reading.whole) return std::nullopt;
  return reading.text;
}

McuVersionReading ReadMcuFirmwareVersion(McuRegisters& registers, bool with_boot_version) {
  McuVersionReading reading;
  uint8_t version_1 = 0;
  uint8_t version_2 = 0;
  // The || skips the second register once the first fails; both members are then still nullopt.
  if (!registers.Read(MCU_REG_VERSION_1, version_1) ||
      !registers.Read(MCU_REG_VERSION_2, version_2)) {
    return reading;
  }
  reading.mcu_version = McuVersionText(version_1, version_2);
  if (!with_boot_version) {
    reading.display = reading.mcu_version;
    return reading;
  }
  uint8_t boot_version = 0;
  if (!registers.Read(MCU_REG_BOOT_VERSION, boot_version)) return reading;
  // Two hex digits, the dot and the terminator fill the four bytes exactly: boot version 0x1A
  // before "01.02" displays "1a.01.02".
  char prefix[4];
  std::snprintf(prefix, sizeof prefix, "%02x.", boot_version);
  reading.display = prefix + *reading.mcu_version;
  return reading;
}

}  // namespace firmware
