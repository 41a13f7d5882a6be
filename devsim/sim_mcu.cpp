#include "devsim/sim_mcu.h"

namespace devsim {

SimMcu::SimMcu() {
  registers_[kMcuRegWorking] = 0;
  registers_[kMcuRegVersion1] = 0x01;
  registers_[kMcuRegVersion2] = 0x02;
  registers_[kMcuRegMode] = 1;
  registers_[kMcuRegBusy] = 0;
  registers_[kMcuRegBootVersion] = 0x10;
}

bool SimMcu::Write(const uint8_t* data, size_t n) {
  if (n == 0) return true;
  std::lock_guard lock(mutex_);
  uint8_t reg = data[0];
  for (size_t i = 1; i < n; ++i) registers_[reg++] = data[i];
  return true;
}

bool SimMcu::Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) {
  std::lock_guard lock(mutex_);
  uint8_t reg = n > 0 ? address[0] : 0;
  for (size_t i = 0; i < c; ++i) out[i] = registers_[reg++];
  return true;
}

uint8_t SimMcu::Register(uint8_t reg) const {
  std::lock_guard lock(mutex_);
  return registers_[reg];
}

void SimMcu::SetRegister(uint8_t reg, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[reg] = value;
}

}  // namespace devsim
