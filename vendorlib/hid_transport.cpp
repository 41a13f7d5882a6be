/*
 * Carries register and I2C requests as feature reports on one HID connection: a command goes out,
 * then a data report goes out or comes back. Register access first asks the chip its generation to
 * choose between an 8-bit and a 16-bit command. I2C access tries the self-contained extended
 * report and falls back to the legacy command, whose outcome is then read through the register
 * path. The transport class at the end forwards to these functions. An exchange spans several
 * reports with no locking here, so two exchanges on one handle must not interleave.
 */
#include "vendorlib/hid_transport.h"

#include <algorithm>
#include <array>
#include <span>

namespace vendorlib {
namespace {

using platform::Status;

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
Status SendReport(platform::HidConnection& handle, uint8_t id, std::span<const uint8_t> payload,
                  size_t payload_size) {
  // Sized for the data report. A command report sends only the first 5 bytes of it, the id and 4
  // payload bytes.
  std::array<uint8_t, kHidDataPayload + 1> report{};
  report[0] = id;
  std::copy_n(payload.begin(), std::min(payload.size(), payload_size), report.begin() + 1);
  return handle.SetFeatureReport(report.data(), payload_size + 1);
}

Status SendCommand(platform::HidConnection& handle,
                   std::array<uint8_t, kHidCommandPayload> command) {
  return SendReport(handle, kHidCommandReport, command, kHidCommandPayload);
}

// Gets the data report; the reply is the first 40 bytes of the buffer, byte 0 included.
Status GetData(platform::HidConnection& handle, std::span<uint8_t, kHidDataPayload> reply) {
  // One byte longer than the reply, because the report is requested with room for the id byte.
  // Byte 40 is therefore dropped by the copy below.
  std::array<uint8_t, kHidDataPayload + 1> buffer{};
  buffer[0] = kHidDataReport;
  const Status got = handle.GetFeatureReport(buffer.data(), buffer.size(), buffer.size());
  // The copy is made even when the get failed, so a reply means nothing until the returned status
  // has been checked.
  std::copy_n(buffer.begin(), kHidDataPayload, reply.begin());
  return got;
}

uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}
// Byte i of the value counted from the lowest: for 0x11223344, i = 1 gives 0x33.
uint8_t ValueByte(uint32_t value, size_t i) {
  return static_cast<uint8_t>(value >> (8 * i));
}
uint8_t EndConditionBit(const I2CRequest& request) {
  return (request.flags & I2CRequest::kFlagEndCondition) != 0 ? 1 : 0;
}
bool ValidLength(uint8_t length) {
  return length >= 1 && length <= 4;
}

// Runs a complete command and data exchange of its own, so it has to finish before the access
// sends its command. When that exchange fails the generation counts as 0 and the address alone
// decides.
bool UseWideForm(platform::HidConnection& handle, uint16_t address) {
  return hid_ChipGeneration(handle) == 1 || address > 0xFF;
}

// The extended command: command, 0, slave, end condition, S, sub-address, D, write data.
Payload ExtendedCommand(const I2CRequest& request, uint8_t command) {
  // A write to slave 0xA0 with sub-address 12 and data AA BB, without an end condition, becomes 0D
  // 00 A0 00 01 12 02 AA BB. The six fixed bytes leave 34 of the 40 for sub-address and data,
  // which is where the write limit comes from.
  Payload payload{};
  const size_t s = request.subaddress_length;
  payload[0] = command;
  payload[2] = Low(request.slave);
  payload[3] = EndConditionBit(request);
  payload[4] = request.subaddress_length;
  std::copy_n(request.subaddress, s, payload.begin() + 5);
  payload[5 + s] = request.data_length;
  // A read states its data length but carries no data, so only its sub-address has to fit behind
  // the first five bytes.
  if (command == kI2CWriteEx)
    std::copy_n(request.data, request.data_length, payload.begin() + 6 + s);
  return payload;
}

// Reads eight bytes from b whatever the outcome, so b must point to at least that many.
void TraceRaw(const Trace& trace, const char* format, bool ok, const uint8_t* b) {
  trace(format, ok ? "OK" : "FAIL", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

}  // namespace

// Sends the 16-bit read directly. Going through hidreg_RegRead would recurse, since that routine
// asks for the generation before it reads.
int hid_ChipGeneration(platform::HidConnection& handle) {
  if (!SendCommand(handle, {kRegRead16, 0x00, 0x00, 0x04})) return 0;
  Payload reply{};
  if (!GetData(handle, reply)) return 0;
  // A first byte of 0xB3 gives nibble 0xB and generation 1, while 0xA3 gives 0.
  const uint8_t nibble = reply[0] >> 4;
  return nibble == 0xB || nibble == 0xC ? 1 : 0;
}

Status hidreg_RegRead(platform::HidConnection& handle, RegRequest& request, const Trace& trace) {
  if (!ValidLength(request.length)) return Status::DoesNotFit();
  const uint16_t a = request.address;
  const bool wide = UseWideForm(handle, a);
  // Address 0x0123 with length 2 is sent as 08 23 01 02. Address 0x06 with length 1 in the narrow
  // form is 00 06 01 00, with the length moved up one place.
  const Status sent = wide ? SendCommand(handle, {kRegRead16, Low(a), High(a), request.length})
                           : SendCommand(handle, {kRegRead8, Low(a), request.length, 0x00});
  if (!sent) return sent;
  Payload reply{};
  if (Status got = GetData(handle, reply); !got) {
    trace("hidreg_RegRead Add:0x%04x Len:0x%02x -> Fail", a, request.length);
    return got;
  }
  // Assigned only after a successful get, so a failed read leaves the caller's value as it was.
  // Reply bytes 34 12 00 00 give 0x00001234.
  request.value = static_cast<uint32_t>(reply[0]) | static_cast<uint32_t>(reply[1]) << 8 |
                  static_cast<uint32_t>(reply[2]) << 16 | static_cast<uint32_t>(reply[3]) << 24;
  trace("HID RegRead Add:0x%04x Len:0x%02x -> 0x%08x OK", a, request.length, request.value);
  return Status();
}

Status hidreg_RegWrite(platform::HidConnection& handle, const RegRequest& request,
                       const Trace& trace) {
  if (!ValidLength(request.length)) return Status::DoesNotFit();
  const uint16_t a = request.address;
  const bool wide = UseWideForm(handle, a);
  // The command names only the kind of write. Address, length and value follow in the data report,
  // so this one must go first.
  if (Status sent = SendCommand(handle, {wide ? kRegWrite16 : kRegWrite8, 0, 0, 0}); !sent) {
    return sent;
  }
  Payload data{};
  // In the wide form, address 0x0123, length 2 and value 0xBEEF become 23 01 02 EF BE. The narrow
  // form leaves out the second byte.
  size_t at = 0;
  data[at++] = Low(a);
  if (wide) data[at++] = High(a);
  data[at++] = request.length;
  for (size_t i = 0; i < request.length; ++i) data[at++] = ValueByte(request.value, i);
  const Status sent = SendReport(handle, kHidDataReport, data, kHidDataPayload);
  trace(sent ? "hidreg_RegWrite Add:0x%02x Len:0x%02x -> 0x%02x OK"
             : "hidreg_RegWrite Add:0x%02x Len:0x%02x -> 0x%02x Fail",
        a, request.length, request.value);
  return sent;
}

uint32_t hid_I2CStatus(platform::HidConnection& handle, const Trace& trace) {
  RegRequest status{kStatusRegister, 1, 0};
  if (!hidreg_RegRead(handle, status, trace)) return kStatusFailed;
  // Other bits of the register do not count as a failure: 0x13 gives 0x10 and 0x03 gives 0.
  return status.value & kStatusFailed;
}

namespace {

// Returns false both when the exchange fails and when the reply rules the extended command out.
// Either way request.data is still untouched, so the caller can start again with the legacy
// command.
bool ExtendedRead(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  const Payload command = ExtendedCommand(request, kI2CReadEx);
  const bool sent = SendReport(handle, kHidExtendedReport, command, kHidDataPayload).ok();
  TraceRaw(trace,
           "HID I2C Read Ex SetCMD: %s ,RAW Data(8 bytes) : 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X, 0x%02X.",
           sent, command.data());
  if (!sent) return false;
  Payload reply{};
  const bool got = GetData(handle, reply).ok();
  TraceRaw(trace,
           "HID I2C Read Ex ReadBack: %s ,RAW Data(8 bytes) :0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X, 0x%02X.",
           got, reply.data());
  // A first byte of 0 or above 38 means the chip does not take the extended command.
  if (!got || reply[0] < 1 || reply[0] > 38) return false;
  // The data starts behind the reply's first byte, so 39 bytes are the most that 40 can deliver.
  std::copy_n(reply.begin() + 1, request.data_length, request.data);
  return true;
}

// The status register's verdict on the last legacy transfer.
Status LegacyStatus(platform::HidConnection& handle, const Trace& trace) {
  if (hid_I2CStatus(handle, trace) == 0) return Status();
  return Status::Failure(platform::ErrorCause::kRefused);
}

Status LegacyRead(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    // The legacy read command has no room for a sub-address, so it is sent beforehand as a write
    // without data. The copy keeps the flags, from which that write takes its end condition.
    I2CRequest address_only = request;
    address_only.data_length = 0;
    if (Status sent = hidi2c_Write(handle, address_only, trace); !sent) return sent;
  }
  Status sent = SendCommand(handle, {kI2CRead, Low(request.slave), request.data_length, 0x01});
  if (!sent) return sent;
  std::fill(std::begin(request.data), std::end(request.data), uint8_t{0});
  // The get fills 40 bytes whatever data_length says, so request.data must hold at least that
  // many.
  Status got = GetData(handle, std::span<uint8_t, kHidDataPayload>(request.data, kHidDataPayload));
  if (!got) return got;
  return LegacyStatus(handle, trace);
}

Status LegacyWrite(platform::HidConnection& handle, const I2CRequest& request, const Trace& trace) {
  if (Status sent = SendCommand(handle, {kI2CWrite, 0, 0, 0}); !sent) return sent;
  Payload data{};
  // With slave 0xA0, sub-address 12 and data AA BB the report starts A0 03 01 12 AA BB. The second
  // byte counts sub-address and data together. The third is 1 whenever there is data and follows
  // the request's end-condition flag otherwise.
  data[0] = Low(request.slave);
  data[1] = static_cast<uint8_t>(request.subaddress_length + request.data_length);
  data[2] = request.data_length != 0 ? 1 : EndConditionBit(request);
  auto out = data.begin() + 3;
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    out = std::copy_n(request.subaddress, request.subaddress_length, out);
  }
  std::copy_n(request.data, request.data_length, out);
  if (Status sent = SendReport(handle, kHidDataReport, data, kHidDataPayload); !sent) return sent;
  return LegacyStatus(handle, trace);
}

}  // namespace

Status hidi2c_Read(platform::HidConnection& handle, I2CRequest& request, const Trace& trace) {
  if (request.subaddress_length > kHidMaxReadSubaddress || request.data_length > kHidMaxReadData) {
    return Status::DoesNotFit();
  }
  if (ExtendedRead(handle, request, trace)) return Status();
  return LegacyRead(handle, request, trace);
}

Status hidi2c_Write(platform::HidConnection& handle, const I2CRequest& request,
                    const Trace& trace) {
  if (size_t{request.subaddress_length} + request.data_length > kHidMaxWriteBytes) {
    return Status::DoesNotFit();
  }
  const Payload command = ExtendedCommand(request, kI2CWriteEx);
  const bool sent = SendReport(handle, kHidExtendedReport, command, kHidDataPayload).ok();
  // The chip takes the same 40 bytes once more as the data report; its answer does not matter.
  if (sent) (void)SendReport(handle, kHidDataReport, command, kHidDataPayload);
  TraceRaw(trace,
           "HID I2C Write Ex : %s ,RAW Data(8 bytes) : 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
           "0x%02X, 0x%02X, 0x%02X.",
           sent, command.data());
  // Once the extended report has been accepted the write counts as done. The status register is
  // consulted only on the legacy path.
  if (sent) return Status();
  return LegacyWrite(handle, request, trace);
}

namespace {

// Adapts the free functions to the transport interface. Of the context it uses only the trace.
class HidChipTransport final : public ChipTransport {
 public:
  explicit HidChipTransport(std::shared_ptr<platform::HidConnection> handle)
      : handle_(std::move(handle)) {}

  Status RegRead(const TransportContext& context, RegRequest& request) override {
    return hidreg_RegRead(*handle_, request, context.trace);
  }
  Status RegWrite(const TransportContext& context, const RegRequest& request) override {
    return hidreg_RegWrite(*handle_, request, context.trace);
  }
  Status I2CRead(const TransportContext& context, I2CRequest& request) override {
    return hidi2c_Read(*handle_, request, context.trace);
  }
  Status I2CWrite(const TransportContext& context, const I2CRequest& request) override {
    return hidi2c_Write(*handle_, request, context.trace);
  }
  int ChipGeneration(const TransportContext&) override { return hid_ChipGeneration(*handle_); }

 private:
  // Shared ownership keeps the connection alive for as long as a transport uses it.
  std::shared_ptr<platform::HidConnection> handle_;
};

}  // namespace

std::shared_ptr<ChipTransport> MakeHidTransport(std::shared_ptr<platform::HidConnection> handle) {
  return std::make_shared<HidChipTransport>(std::move(handle));
}

}  // namespace vendorlib
