#pragma once

#include <cstdint>

#include "firmware/updater_context.h"

namespace firmware {

// The bridge register that holds the bridge's IIC bus idle during the MCU update.
constexpr uint32_t kBridgeIicControl = 0x03FF0000;
constexpr uint32_t kBridgeIicIdle = 0x80000000;
constexpr uint32_t kBridgeIicRelease = 0x80000001;

// The MCU application area and the boot loader's block size.
constexpr uint32_t kMcuAppStart = 0x1000;
constexpr uint32_t kMcuBlockSize = 128;

// "MCU Burn": starts McuUpdateWorker on the worker thread. Checks nothing itself.
bool McuBurn(UpdaterContext& ctx);

// Programs the loaded MCU image through the MCU's boot loader (erase, blank check, program,
// verify), always releases the bridge's IIC idle state (the release is written twice, and
// again when refused), and then either hands over to the USB update (when a USB image was
// found) or ends with the result message and status light; a failure is reported with its
// cause.
void McuUpdateWorker(UpdaterContext& ctx);

// Drives GPIO 1 high and switches the MCU into its boot loader. Returns the boot loader
// version read (0 is failure): a boot request the bridge did not take, or a boot loader
// version that could not be read, fails the entry at once.
uint8_t EnterBootLoader(UpdaterContext& ctx);

// Polls MCU_REG_BUSY every 10 ms, at most 100 times, until it reads 0.
bool WaitBootLoaderReady(UpdaterContext& ctx);

// Erase ('e') or blank check ('b') of the whole application.
bool BootCommandWhole(UpdaterContext& ctx, char letter);

// Program ('w') or verify ('v'), one 128-byte block per frame.
bool BootCommandBlocks(UpdaterContext& ctx, char letter);

}  // namespace firmware
