#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audio/audio_context.h"
#include "platform/device_error.h"

// The ways the audio operations reach a variant's audio registers. Every helper runs inside an
// audio operation: the caller holds `operation_mutex`.
namespace audio {

// ---- Register commands (types 0, 4, 5) ----

// Sends {address low, address high, value} as custom command `command` (library row 0,
// length 3). True when the library call returns S_OK.
bool RegisterWrite(AudioContext& audio, uint8_t command, uint16_t address, uint8_t value);

// Reads a register with custom command `command`: a zeroed 32-byte buffer carrying the address
// in its first two bytes (length 2). `reply` receives the buffer as the call left it, also when
// it failed (a call abandoned at its time limit leaves the request bytes). True on S_OK.
bool RegisterRead(AudioContext& audio, uint8_t command, uint16_t address,
                  std::array<uint8_t, 32>& reply);

// ---- Module commands (type 3) ----

// Sends the module frame {0x10, module command, 0x00, 0x01, value} as custom command 0. True
// when the library call returns S_OK.
bool ModuleWrite(AudioContext& audio, uint8_t module_command, uint8_t value);
// Reads with the frame's first four bytes; `value` is the first reply byte, set on success only.
bool ModuleRead(AudioContext& audio, uint8_t module_command, uint8_t& value);

// ---- IIC through the HID bridge (type 6) ----

// IicAccess kind 2 of (reg, value) to device 0x1A; true when the exchange was carried out.
bool IicRegisterWrite(AudioContext& audio, uint8_t reg, uint8_t value);
// IicAccess kind 3 of one byte of `reg` from device 0x1A into a zeroed buffer; `value` is the
// value byte of the reply, 0 when the transfer failed. True when the exchange was carried out.
bool IicRegisterRead(AudioContext& audio, uint8_t reg, uint8_t& value);

// ---- The product's extension unit (type 1) ----

// Sets control `selector` of the extension-unit target to `data`. kNotSupported when there is
// no target or its node is no extension unit; otherwise the query's own outcome.
platform::Status XuSetProperty(AudioContext& audio, uint8_t selector, std::span<uint8_t> data);
// Reads control `selector` into `data`, with the same outcomes.
platform::Status XuGetProperty(AudioContext& audio, uint8_t selector, std::span<uint8_t> data);

// ---- AC97 codec (type 2) ----

constexpr uint16_t kAc97StatusAddress = 0x0908;
constexpr uint16_t kAc97DataAddress = 0x0910;
constexpr uint16_t kAc97CommandAddress = 0x0914;
constexpr uint32_t kAc97DoneBit = 0x20;
constexpr uint32_t kAc97ReadFlag = 0x80;
constexpr int kAc97StatusRereads = 12;
constexpr uint32_t kAc97PollMs = 10;

// Reads codec register `reg` into `value` (the low 16 bits of the data register). False when
// a library call fails or the transfer does not finish ("AC97 read time out").
bool Ac97Read(AudioContext& audio, uint8_t reg, uint16_t& value);
// Writes `value` to codec register `reg`. False when a library call fails (nothing more is
// sent after a failed one) or the transfer does not finish ("AC97 write time out").
bool Ac97Write(AudioContext& audio, uint8_t reg, uint16_t value);

}  // namespace audio
