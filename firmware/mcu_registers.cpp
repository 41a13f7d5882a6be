/*
 * Forwards each register read, with its result, to the bridge's command routine.
 */
#include "firmware/mcu_registers.h"

#include "bridge/commands.h"

namespace firmware {

bool BridgeMcuRegisters::Read(uint8_t reg, uint8_t& value) {
  return bridge::ReadMcuRegister(device_, reg, value);
}

}  // namespace firmware
