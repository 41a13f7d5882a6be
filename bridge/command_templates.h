#pragma once

#include <array>
#include <cstdint>

namespace bridge {

// One exchange of the bridge protocol: direction (1 output, 0 input), report control position
// (0 flash data, 1 commands, 2 IIC), sub-command and the value of output byte 1.
struct CommandTemplate {
  uint32_t direction;
  uint32_t control;
  uint32_t sub_command;
  uint32_t length_byte;
};

constexpr uint32_t kDirectionInput = 0;
constexpr uint32_t kDirectionOutput = 1;
constexpr uint32_t kControlFlashData = 0;
constexpr uint32_t kControlCommand = 1;
constexpr uint32_t kControlIic = 2;
// Sub-commands from here on mark the flash data reports, which carry no header.
constexpr uint32_t kFirstDataSubCommand = 16;

enum TemplateIndex : size_t {
  kRegWrite = 0,
  kRegWriteAddr = 1,
  kRegRead = 2,
  kFlashAccessMode = 3,
  kFlashGetId = 4,
  kFlashSetLen = 5,
  kFlashWrite = 6,
  kFlashRead = 7,
  kIicWriteOut = 8,
  kIicWriteIn = 9,
  kIicReadOut = 10,
  kIicReadIn = 11,
  kGpioSet = 12,
  kGpioWrite = 13,
  kGpioReadOut = 14,
  kGpioReadIn = 15,
  kHdmiInfo = 16,
};

inline constexpr std::array<CommandTemplate, 17> kCommandTemplates = {{
    {kDirectionOutput, 1, 0, 10},    // REPORT_REG_WRITE
    {kDirectionOutput, 1, 1, 6},     // REPORT_REG_WRITE_ADDR
    {kDirectionInput, 1, 2, 2},      // REPORT_REG_READ
    {kDirectionOutput, 1, 3, 7},     // REPORT_FLASH_ACCESS_MODE
    {kDirectionInput, 1, 4, 2},      // REPORT_FLASH_GET_ID
    {kDirectionOutput, 1, 5, 6},     // REPORT_FLASH_SET_LEN
    {kDirectionOutput, 0, 16, 255},  // REPORT_FLASH_WRITE, BURST_FLASH_WRITE
    {kDirectionInput, 0, 17, 255},   // REPORT_FLASH_READ, BURST_FLASH_READ
    {kDirectionOutput, 2, 6, 4},     // REPORT_IIC_WRITE (OUTPUT): + data count
    {kDirectionInput, 2, 6, 2},      // REPORT_IIC_WRITE (INPUT)
    {kDirectionOutput, 2, 7, 4},     // REPORT_IIC_READ (OUTPUT): + address count + 1
    {kDirectionInput, 2, 7, 2},      // REPORT_IIC_READ (INPUT)
    {kDirectionOutput, 1, 8, 4},     // REPORT_GPIO_SET
    {kDirectionOutput, 1, 9, 4},     // REPORT_GPIO_WRITE
    {kDirectionOutput, 1, 10, 3},    // REPORT_GPIO_READ (OUTPUT)
    {kDirectionInput, 1, 10, 2},     // REPORT_GPIO_READ (INPUT)
    {kDirectionInput, 2, 11, 2},     // REPORT_HDMI_INFO
}};

}  // namespace bridge
