#include "vendorlib/hid_transport.h"

#include <algorithm>
#include <array>
#include <span>

namespace vendorlib {
namespace {

using Payload = std::array<uint8_t, kHidDataPayload>;

constexpr uint8_t kRegRead8 = 0x00;
constexpr uint8_t kRegWrite8 = 0x01;
constexpr uint8_t kI2CRead = 0x02;
constexpr uint8_t kI2CWrite = 0x03;
constexpr uint8_t kRegRead16 = 0x08;
constexpr uint8_t kRegWrite16 = 0x09;
constexpr uint8_t kI2CReadEx = 0x0C;
constexpr uint8_t kI2CWriteEx = 0x0D;
constexpr uint16_t kStatusRegister = 5;
constexpr uint32_t kStatusFailed = 0x10;

// Sends report `id` with `payload` behind the id byte, padded with zeros to `payload_size`.
bool SendReport(platform::HidConnection& handle, uint8_t id, std::span<const uint8_t> payload,
                size_t payload_size) {
  std::array<uint8_t, kHidDataPayload + 1> report{};
  report[0] = id;
  std::copy_n(payload.begin(), std::min(payload.size(), payload_size), report.begin() + 1);
  return handle.SetFeatureReport(report.data(), payload_size + 1);
}

bool SendCommand(platform::HidConnection& handle, std::array<uint8_t, kHidCommandPayload> command) {
  return SendReport(handle, kHidCommandReport, command, kHidCommandPayload);
}

// Gets the data report; the reply is the first 40 bytes of the buffer, byte 0 included.
bool GetData(platform::HidConnection& handle, std::span<uint8_t, kHidDataPayload> reply) {
  std::array<uint8_t, kHidDataPayload + 1> buffer{};
  buffer[0] = kHidDataReport;
  const bool ok = handle.GetFeatureReport(buffer.data(), buffer.size(), buffer.size());
  std::copy_n(buffer.begin(), kHidDataPayload, reply.begin());
  return ok;
}

uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}
uint8_t ValueByte(uint32_t value, size_t i) {
  return static_cast<uint8_t>(value >> (8 * i));
}
uint8_t EndConditionBit(const I2CRequest& request) {
  return (request.flags & I2CRequest::kFlagEndCondition) != 0 ? 1 : 0;
}
bool ValidLength(uint8_t length) {
  return length >= 1 && length <= 4;
}

bool UseWideForm(platform::HidConnection& handle, uint16_t address) {
  return hid_ChipGeneration(handle) == 1 || address > 0xFF;
}

// The extended command: command, 0, slave, end condition, S, sub-address, D, write data.
Payload ExtendedCommand(const I2CRequest& request, uint8_t command) {
  Payload payload{};
  const size_t s = request.subaddress_length;
  payload[0] = command;
  payload[2] = Low(request.slave);
  payload[3] = EndConditionBit(request);
  payload[4] = request.subaddress_length;
  std::copy_n(request.subaddress, s, payload.begin() + 5);
  payload[5 + s] = request.data_length;
  if (command == kI2CWriteEx)
    std::copy_n(request.data, request.data_length, payload.begin() + 6 + s);
  return payload;
}

void TraceRaw(const Trace& trace, const char* format, bool ok, const uint8_t* b) {
  trace(format, ok ? "OK" : "FAIL", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

}  // namespace

int hid_ChipGeneration(platform::HidConnection& handle) {
  if (!SendCommand(handle, {kRegRead16, 0x00, 0x00, 0x04})) return 0;
  Payload reply{};
  if (!GetData(handle, reply)) return 0;
  const uint8_t nibble = reply[0] >> 4;
  return nibble == 0xB || nibble == 0xC ? 1 : 0;
}

int hidreg_RegRead(platform::HidConnection& handle, RegRequest& request, const Trace& trace) {
  if (!ValidLength(request.length)) return 0;
  const uint16_t a = request.address;
  const bool wide = UseWideForm(handle, a);
  const bool sent = wide ? SendCommand(handle, {kRegRead16, Low(a), High(a), request.length})
                         : SendCommand(handle, {kRegRead8, Low(a), request.length, 0x00});
  if (!sent) return 0;
  Payload reply{};
  if (!GetData(handle, reply)) {
    trace("hidreg_RegRead Add:0x%04x Len:0x%02x -> Fail", a, request.length);
    return 0;
  }
  request.value = static_cast<uint32_t>(reply[0]) | static_cast<uint32_t>(reply[1]) << 8 |
                  static_cast<uint32_t>(reply[2]) << 16 | static_cast<uint32_t>(reply[3]) << 24;
  trace("HID RegRead Add:0x%04x Len:0x%02x -> 0x%08x OK", a, request.length, request.value);
  return 1;
}

int hidreg_RegWrite(platform::HidConnection& handle, const RegRequest& request,
                    const Trace& trace) {
  if (!ValidLength(request.length)) return 0;
  const uint16_t a = request.address;
  const bool wide = UseWideForm(handle, a);
  if (!SendCommand(handle, {wide ? kRegWrite16 : kRegWrite8, 0, 0, 0})) return 0;
  Payload data{};
  size_t at = 0;
  data[at++] = Low(a);
  if (wide) data[at++] = High(a);
  data[at++] = request.length;
  for (size_t i = 0; i < request.length; ++i) data[at++] = ValueByte(request.value, i);
  const bool ok = SendReport(handle, kHidDataReport, data, kHidDataPayload);
  trace(ok ? "hidreg_RegWrite Add:0x%02x Len:0x%02x -> 0x%02x OK"
           : "hidreg_RegWrite Add:0x%02x Len:0x%02x -> 0x%02x Fail",
        a, request.length, request.value);
  return ok ? 1 : 0;
}

uint32_t hid_I2CStatus(platform::HidConnection& handle, const Trace& trace) {
  RegRequest status{kStatusRegister, 1, 0};
  if (hidreg_RegRead(handle, status, trace) == 0) return kStatusFailed;
  return status.value & kStatusFailed;
}

namespace {

bool ExtendedRead(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  const Payload command = ExtendedCommand(request, kI2CReadEx);
  const bool sent = SendReport(handle, kHidExtendedReport, command, kHidDataPayload);
  TraceRaw(trace,
           "HID I2C Read Ex SetCMD: %s ,RAW Data(8 bytes) : 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X, 0x%02X.",
           sent, command.data());
  if (!sent) return false;
  Payload reply{};
  const bool got = GetData(handle, reply);
  TraceRaw(trace,
           "HID I2C Read Ex ReadBack: %s ,RAW Data(8 bytes) :0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X, 0x%02X.",
           got, reply.data());
  // A first byte of 0 or above 38 means the chip does not take the extended command.
  if (!got || reply[0] < 1 || reply[0] > 38) return false;
  std::copy_n(reply.begin() + 1, request.data_length, request.data);
  return true;
}

bool LegacyRead(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    I2CRequest address_only = request;
    address_only.data_length = 0;
    if (hidi2c_Write(handle, address_only, trace) == 0) return false;
  }
  if (!SendCommand(handle, {kI2CRead, Low(request.slave), request.data_length, 0x01})) return false;
  std::fill(std::begin(request.data), std::end(request.data), uint8_t{0});
  if (!GetData(handle, std::span<uint8_t, kHidDataPayload>(request.data, kHidDataPayload)))
    return false;
  return hid_I2CStatus(handle, trace) == 0;
}

bool LegacyWrite(platform::HidConnection& handle, const I2CRequest& request, const Trace& trace) {
  if (!SendCommand(handle, {kI2CWrite, 0, 0, 0})) return false;
  Payload data{};
  data[0] = Low(request.slave);
  data[1] = static_cast<uint8_t>(request.subaddress_length + request.data_length);
  data[2] = request.data_length != 0 ? 1 : EndConditionBit(request);
  auto out = data.begin() + 3;
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    out = std::copy_n(request.subaddress, request.subaddress_length, out);
  }
  std::copy_n(request.data, request.data_length, out);
  if (!SendReport(handle, kHidDataReport, data, kHidDataPayload)) return false;
  return hid_I2CStatus(handle, trace) == 0;
}

}  // namespace

int hidi2c_Read(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  if (request.subaddress_length > kHidMaxReadSubaddress || request.data_length > kHidMaxReadData) {
    return 0;
  }
  if (ExtendedRead(handle, request, trace)) return 1;
  return LegacyRead(handle, request, trace) ? 1 : 0;
}

int hidi2c_Write(platform::HidConnection& handle, const I2CRequest& request, const Trace& trace) {
  if (size_t{request.subaddress_length} + request.data_length > kHidMaxWriteBytes) return 0;
  const Payload command = ExtendedCommand(request, kI2CWriteEx);
  const bool sent = SendReport(handle, kHidExtendedReport, command, kHidDataPayload);
  // The chip takes the same 40 bytes once more as the data report; its answer does not matter.
  if (sent) SendReport(handle, kHidDataReport, command, kHidDataPayload);
  TraceRaw(trace,
           "HID I2C Write Ex : %s ,RAW Data(8 bytes) : 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X.",
           sent, command.data());
  if (sent) return 1;
  return LegacyWrite(handle, request, trace) ? 1 : 0;
}

}  // namespace vendorlib
