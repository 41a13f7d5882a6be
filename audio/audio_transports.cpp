#include "audio/audio_transports.h"

#include "bridge/commands.h"

namespace audio {
namespace {

constexpr uint8_t kModuleFrameHead = 0x10;
constexpr uint8_t kModuleFrameThird = 0x00;
constexpr uint8_t kModuleFrameFourth = 0x01;

uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}

// The node of the target that carries the unit: the one that answered the probe, provided the
// filter still shows an extension unit there.
bool TargetNodeIsUnit(AudioContext& audio) {
  if (!audio.xu.target) return false;
  const std::vector<platform::TopologyNode> topology = audio.xu.target->Topology();
  return audio.xu.node < topology.size() &&
         topology[audio.xu.node] == platform::TopologyNode::kExtensionUnit;
}

platform::Status XuProperty(AudioContext& audio, uint8_t selector, platform::XuRequest request,
                            std::span<uint8_t> data) {
  if (!TargetNodeIsUnit(audio)) {
    return platform::Status::Failure(platform::ErrorCause::kNotSupported);
  }
  return audio.xu.target->QueryXu({audio.xu.node, kProductXuGuid, selector}, request, data);
}

// Waits for the done bit of the AC97 status register: up to 12 re-readings, 10 ms apart after
// each of the first 11. A status read that fails leaves the last reading as it was.
bool Ac97WaitDone(AudioContext& audio) {
  uint32_t status = 0;
  audio.adapter.LibRegRead(kAc97StatusAddress, 4, status);
  for (int rereads = 1; (status & kAc97DoneBit) == 0; ++rereads) {
    audio.adapter.LibRegRead(kAc97StatusAddress, 4, status);
    if (rereads == kAc97StatusRereads) return false;
    audio.Clock().SleepMs(kAc97PollMs);
  }
  return true;
}

}  // namespace

bool RegisterWrite(AudioContext& audio, uint8_t command, uint16_t address, uint8_t value) {
  const uint8_t data[3] = {Low(address), High(address), value};
  return audio.adapter.LibCustomWrite(0, command, sizeof data, data) == kSOk;
}

bool RegisterRead(AudioContext& audio, uint8_t command, uint16_t address,
                  std::array<uint8_t, 32>& reply) {
  reply.fill(0);
  reply[0] = Low(address);
  reply[1] = High(address);
  return audio.adapter.LibCustomRead(0, command, 2, reply) == kSOk;
}

bool ModuleWrite(AudioContext& audio, uint8_t module_command, uint8_t value) {
  const uint8_t frame[5] = {kModuleFrameHead, module_command, kModuleFrameThird, kModuleFrameFourth,
                            value};
  return audio.adapter.LibCustomWrite(0, kCustomModule, sizeof frame, frame) == kSOk;
}

bool ModuleRead(AudioContext& audio, uint8_t module_command, uint8_t& value) {
  std::array<uint8_t, 32> buffer{kModuleFrameHead, module_command, kModuleFrameThird,
                                 kModuleFrameFourth};
  if (audio.adapter.LibCustomRead(0, kCustomModule, 4, buffer) != kSOk) return false;
  value = buffer[0];
  return true;
}

bool IicRegisterWrite(AudioContext& audio, uint8_t reg, uint8_t value) {
  uint8_t bytes[2] = {reg, value};
  return bridge::IicAccess(audio.hid_bridge, bridge::kKindIicWrite, bridge::kMcuIicAddress, 2,
                           bytes, 0) != 0;
}

bool IicRegisterRead(AudioContext& audio, uint8_t reg, uint8_t& value) {
  // The reply must have arrived: a refused or lost reply is a failed read, not a value of 0.
  uint8_t held = 0;
  const bool carried_out = bridge::ReadMcuRegister(audio.hid_bridge, reg, held);
  value = carried_out ? held : 0;
  return carried_out;
}

platform::Status XuSetProperty(AudioContext& audio, uint8_t selector, std::span<uint8_t> data) {
  return XuProperty(audio, selector, platform::XuRequest::kSetCur, data);
}

platform::Status XuGetProperty(AudioContext& audio, uint8_t selector, std::span<uint8_t> data) {
  return XuProperty(audio, selector, platform::XuRequest::kGetCur, data);
}

bool Ac97Read(AudioContext& audio, uint8_t reg, uint16_t& value) {
  if (audio.adapter.LibRegWrite(kAc97CommandAddress, 2, reg | kAc97ReadFlag) != kSOk) return false;
  if (!Ac97WaitDone(audio)) {
    audio.trace("AC97 read time out");
    return false;
  }
  uint32_t data = 0;
  if (audio.adapter.LibRegRead(kAc97DataAddress, 4, data) != kSOk) return false;
  value = static_cast<uint16_t>(data & 0xFFFF);
  audio.trace("AC97 read:0x%X", data);
  return true;
}

bool Ac97Write(AudioContext& audio, uint8_t reg, uint16_t value) {
  if (audio.adapter.LibRegWrite(kAc97StatusAddress, 4, 0) != kSOk) return false;
  // A failed data write must not let the command go out: the codec would take whatever the
  // data register still holds.
  if (audio.adapter.LibRegWrite(kAc97DataAddress, 4, value) != kSOk) return false;
  if (audio.adapter.LibRegWrite(kAc97CommandAddress, 4, reg) != kSOk) return false;
  if (!Ac97WaitDone(audio)) {
    audio.trace("AC97 write time out");
    return false;
  }
  return true;
}

}  // namespace audio
