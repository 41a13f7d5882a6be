#pragma once

#include <cstdint>

#include "audio/audio_context.h"

// The device's on/off switch (stored by the mixer as "HDCP") and the exit notice of the HID
// variant. Each operation takes the context's operation lock.
namespace audio {

// Sends the switch flag (non-zero: on). Types 0 and 5: register 0x010E with custom command 10
// or 26; type 4: register 0x010B with custom command 26; type 2: bit 0 of register 0x11 of the
// I2C device 0x90, read-modify-write; type 6: IIC register 0x0B of the MCU. Types 1 and 3 have
// no switch. True on success.
bool TAVRO_Audio_Set_HDCP(AudioContext& audio, uint8_t flag);

// How a switch send ended, read back where the type keeps the switch.
struct SwitchCheck {
  bool sent = false;  // the device took the send
  bool read = false;  // the switch's location could be read back afterwards
  bool kept = false;  // it holds what the send left there
  uint8_t flag = 0;   // the switch as read back (1 on, 0 off)
};

// Sends the switch flag as TAVRO_Audio_Set_HDCP does, then reads the switch's location back
// (the register, the I2C register or the MCU's IIC register). The mixer never reads the switch;
// the terminal tool uses this to tell whether the device holds what it sent. Types 1 and 3
// send nothing.
SwitchCheck SetSwitchAndReadBack(AudioContext& audio, uint8_t flag);

// Tells the HID variant's MCU that the program ends (IIC register 0xBC, value 1). Only type 6
// takes it; false for the others and when the write fails.
bool TAVRO_Audio_Exit_Notice(AudioContext& audio);

}  // namespace audio
