/*
 * Builds register, IIC, GPIO and HDMI requests in the device's staging buffers and turns the
 * replies into values. Register and GPIO commands are built in cmd_buffer, IIC and HDMI exchanges
 * use iic_buffer, and a template selects the report each one travels in. Register reads, GPIO
 * reads and both IIC operations are pairs: an output step carries the parameters, then an input
 * step fetches the answer. Replies are taken from the record's one input report buffer, so a pair
 * must not be interleaved with another exchange and its reply has to be copied out before the next
 * one.
 */
#include "bridge/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bridge/prepare_call.h"
#include "bridge/run_with_status.h"

namespace bridge {
namespace {

constexpr size_t kParamStart = 3;  // bytes 0..2: report ID, length byte, sub-command

// Stores the low byte first, so 0x12345678 becomes 78 56 34 12. There is no bounds check here;
// callers first reserve the room through StartCommand.
void PutLe32(std::vector<uint8_t>& buffer, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) buffer[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Zero-fills `staging` for a new command; false when it cannot hold `needed` bytes.
bool StartCommand(std::vector<uint8_t>& staging, size_t needed) {
  if (staging.size() < needed) return false;
  // The whole buffer is cleared, not just `needed` bytes, so nothing of a longer earlier command
  // stays behind the new parameters.
  std::fill(staging.begin(), staging.end(), uint8_t{0});
  return true;
}

// Runs one step; on a zero result writes `failure_line`.
uint32_t Step(BridgeDevice& device, size_t index, std::vector<uint8_t>& staging,
              const char* failure_line, const CommandTemplate* custom = nullptr) {
  // A custom template replaces the table entry when the length byte depends on the data count;
  // `index` is then not used.
  const uint32_t result = RunTemplate(device, custom ? *custom : kCommandTemplates[index], staging);
  if (result == 0) device.Debug(failure_line);
  return result;
}

const std::vector<uint8_t>& InputBuffer(const BridgeDevice& device) {
  return device.record.Reports(hid::ReportKind::kInput).report_buffer;
}

// The frame takes 11 bytes: address in bytes 3..6, value in bytes 7..10. The template's length
// byte of 10 counts what follows the report ID, a relation the other command frames built here
// keep too.
uint32_t RegWrite(BridgeDevice& device, uint32_t address, uint32_t value) {
  auto& cmd = device.staging.cmd_buffer;
  const char* line = "Unknown error: Couldn't execute REPORT_REG_WRITE function\n";
  if (!StartCommand(cmd, kParamStart + 8)) {
    device.Debug(line);
    return 0;
  }
  PutLe32(cmd, kParamStart, address);
  PutLe32(cmd, kParamStart + 4, value);
  return Step(device, kRegWrite, cmd, line);
}

uint32_t RegRead(BridgeDevice& device, uint32_t address, uint32_t& value) {
  auto& cmd = device.staging.cmd_buffer;
  const char* out_line = "Unknown error: Couldn't execute REPORT_REG_WRITE_ADDR function\n";
  if (!StartCommand(cmd, kParamStart + 4)) {
    device.Debug(out_line);
    return 0;
  }
  PutLe32(cmd, kParamStart, address);
  // The address has to be sent first, because the input request that follows carries no address of
  // its own in its template.
  if (Step(device, kRegWriteAddr, cmd, out_line) == 0) return 0;
  const uint32_t result =
      Step(device, kRegRead, cmd, "Unknown error: Couldn't execute REPORT_REG_READ function\n");
  const auto& reply = InputBuffer(device);
  // `value` is replaced only when all four bytes are there, so it never ends up partly assembled.
  if (result == 0 || reply.size() < 4) return result;
  value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{reply[i]} << (8 * i);
  return result;
}

uint32_t IicWrite(BridgeDevice& device, uint8_t iic_device, uint32_t n, std::span<uint8_t> buffer) {
  auto& iic = device.staging.iic_buffer;
  const char* out_line = "Unknown error: Couldn't execute REPORT_IIC_WRITE(OUTPUT) function\n";
  CommandTemplate tmpl = kCommandTemplates[kIicWriteOut];
  // The length byte grows with the data: n = 2 gives 4 + 2 = 6, and n = 251 gives 255, the largest
  // count that fits in 8 bits.
  const uint32_t length_byte = tmpl.length_byte + n;
  // Even with n = 0 the buffer needs one byte, since the return code goes into buffer[0].
  // StartCommand comes last so that a request refused by the earlier checks leaves the staging
  // buffer untouched.
  if (length_byte > 0xFF || buffer.size() < std::max<size_t>(n, 1) ||
      !StartCommand(iic, kParamStart + 2 + n)) {
    device.Debug(out_line);
    return 0;
  }
  tmpl.length_byte = length_byte;
  iic[kParamStart] = iic_device;
  iic[kParamStart + 1] = static_cast<uint8_t>(n);
  std::copy_n(buffer.begin(), n, iic.begin() + kParamStart + 2);
  if (Step(device, kIicWriteOut, iic, out_line, &tmpl) == 0) return 0;
  const uint32_t result =
      Step(device, kIicWriteIn, iic,
           "Unknown error: Couldn't execute REPORT_IIC_WRITE(INPUT) function\n");
  const auto& reply = InputBuffer(device);
  if (result == 0 || reply.empty()) return result;
  // This overwrites the first byte that was sent, so a caller that still needs its data must pass
  // a copy.
  buffer[0] = reply[0];
  return result;
}

// With `answer_required`, a reply the device refused fails the read instead of handing back
// what the input buffer still holds from an earlier exchange.
uint32_t IicRead(BridgeDevice& device, uint8_t iic_device, uint32_t n, std::span<uint8_t> buffer,
                 uint32_t c, bool answer_required) {
  auto& iic = device.staging.iic_buffer;
  const char* out_line = "Unknown error: Couldn't execute REPORT_IIC_READ(OUTPUT) function\n";
  CommandTemplate tmpl = kCommandTemplates[kIicReadOut];
  // The extra 1 is the read count placed after the address bytes. With n = 1 the length byte is 4
  // + 1 + 1 = 6, matching a 7-byte frame less its report ID.
  const uint32_t length_byte = tmpl.length_byte + n + 1;
  // The return code precedes the data, so reading c = 4 bytes needs room for 5. Widening to size_t
  // before adding keeps the sum from wrapping at 32 bits where size_t is wider.
  const size_t reply_length = size_t{c} + 1;
  const auto& inputs = device.record.Reports(hid::ReportKind::kInput).value_caps;
  // The size test on `inputs` must stay first, because the next operand indexes the IIC entry. The
  // reply has to fit both the declared report and the buffer that is copied from below.
  const bool reply_fits = inputs.size() > kControlIic &&
                          reply_length <= size_t{inputs[kControlIic].report_count} + 1 &&
                          reply_length <= InputBuffer(device).size();
  if (length_byte > 0xFF || c > 0xFF || !reply_fits ||
      buffer.size() < std::max<size_t>(n, reply_length) ||
      !StartCommand(iic, kParamStart + 3 + n)) {
    device.Debug(out_line);
    return 0;
  }
  tmpl.length_byte = length_byte;
  iic[kParamStart] = iic_device;
  iic[kParamStart + 1] = static_cast<uint8_t>(n);
  // `buffer` is used in both directions: the address bytes are taken out here, before the reply
  // overwrites them at the end.
  std::copy_n(buffer.begin(), n, iic.begin() + kParamStart + 2);
  iic[kParamStart + 2 + n] = static_cast<uint8_t>(c);
  if (Step(device, kIicReadOut, iic, out_line, &tmpl) == 0) return 0;
  const char* in_line = "Unknown error: Couldn't execute REPORT_IIC_READ(INPUT) function\n";
  hid::HidCallStatus status;
  // The status is needed besides the result because a report the device refused can still count as
  // carried out.
  const uint32_t result = RunTemplateWithStatus(device, kCommandTemplates[kIicReadIn], iic, status);
  if (result == 0 || (answer_required && status.failed != 0)) {
    device.Debug(in_line);
    return 0;
  }
  std::copy_n(InputBuffer(device).begin(), reply_length, buffer.begin());
  return result;
}

}  // namespace

// Any kind other than kKindRegWrite is treated as a read.
uint32_t RegAccess(BridgeDevice& device, uint32_t kind, uint32_t address, uint32_t& value) {
  return kind == kKindRegWrite ? RegWrite(device, address, value) : RegRead(device, address, value);
}

uint32_t IicAccess(BridgeDevice& device, uint32_t kind, uint8_t iic_device, uint32_t n,
                   std::span<uint8_t> buffer, uint32_t c) {
  // Passing false leaves a refused reply to the caller, who can find it in the device's
  // last_failure when that was reset beforehand.
  return kind == kKindIicWrite ? IicWrite(device, iic_device, n, buffer)
                               : IicRead(device, iic_device, n, buffer, c, false);
}

// The pin goes into byte 3 for every kind. Setting direction or level adds `value` in byte 4 and
// ends after one output step, while a read leaves that byte zero and fetches the level with a
// second step.
uint32_t GpioAccess(BridgeDevice& device, uint32_t kind, uint8_t pin, uint8_t& value) {
  auto& cmd = device.staging.cmd_buffer;
  const bool read = kind != kKindGpioDirection && kind != kKindGpioLevel;
  const char* out_line =
      kind == kKindGpioDirection ? "Unknown error: Couldn't execute REPORT_GPIO_SET function\n"
      : kind == kKindGpioLevel
          ? "Unknown error: Couldn't execute REPORT_GPIO_WRITE function\n"
          : "Unknown error: Couldn't execute REPORT_GPIO_READ(OUTPUT) function\n";
  if (!StartCommand(cmd, kParamStart + 2)) {
    device.Debug(out_line);
    return 0;
  }
  cmd[kParamStart] = pin;
  if (!read) {
    cmd[kParamStart + 1] = value;
    return Step(device, kind == kKindGpioDirection ? kGpioSet : kGpioWrite, cmd, out_line);
  }
  if (Step(device, kGpioReadOut, cmd, out_line) == 0) return 0;
  const uint32_t result =
      Step(device, kGpioReadIn, cmd,
           "Unknown error: Couldn't execute REPORT_GPIO_READ(INPUT) function\n");
  const auto& reply = InputBuffer(device);
  if (result == 0 || reply.empty()) return result;
  value = reply[0];
  return result;
}

uint32_t RequestHdmiInfo(BridgeDevice& device, std::array<uint8_t, kHdmiInfoLength>& info) {
  const uint32_t result = Step(device, kHdmiInfo, device.staging.iic_buffer,
                               "Unknown error: Couldn't execute REPORT_HDMI_INFO function\n");
  const auto& reply = InputBuffer(device);
  // Clearing first leaves zeros in the tail when the reply buffer is shorter than the block.
  info.fill(0);
  std::copy_n(reply.begin(), std::min(reply.size(), info.size()), info.begin());
  return result;
}

std::string FormatHdmiInfo(std::span<const uint8_t> info) {
  std::string text;
  // Two hex digits and the terminator need three of these bytes. The bytes 0x0A 0xFF come out as
  // "0a ff", and an empty span gives an empty string.
  char hex[4];
  for (size_t i = 0; i < info.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", info[i]);
    if (i != 0) text += ' ';
    text += hex;
  }
  return text;
}

bool ReadMcuRegister(BridgeDevice& device, uint8_t reg, uint8_t& value) {
  // One buffer serves both ways: it goes in holding the register number and comes back as status
  // byte, then data byte, which is why the value is taken from index 1.
  std::array<uint8_t, 2> buffer{reg, 0};
  if (IicRead(device, kMcuIicAddress, 1, buffer, 1, true) == 0) return false;
  value = buffer[1];
  return true;
}

bool WriteMcuRegister(BridgeDevice& device, uint8_t reg, uint8_t value) {
  // The local array also absorbs the bridge's return code, which IicWrite puts over the register
  // number.
  std::array<uint8_t, 2> buffer{reg, value};
  return IicAccess(device, kKindIicWrite, kMcuIicAddress, 2, buffer, 0) != 0;
}

}  // namespace bridge
