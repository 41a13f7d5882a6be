/*
 * Turns descriptors, control transfers and session events into blocks of one PcapngWriter. A
 * transfer becomes two packets, a submission and a completion, joined by an URB id from a counter
 * that Describe() shares with Submit(). Events go into custom blocks between the packets. The
 * public instance methods take mutex_, while WritePair() and WriteEvent() expect it to be held
 * already, since std::mutex cannot be locked twice by one thread. Write errors stay in the writer
 * until Written() asks for them.
 */
#include "record/recorder.h"

#include <cerrno>
#include <chrono>

#include "record/pcapng_format.h"

namespace record {
namespace {

constexpr uint8_t kDescriptorDevice = 1;
constexpr uint8_t kDescriptorConfiguration = 2;
constexpr uint8_t kDescriptorString = 3;
constexpr uint16_t kLanguageEnglishUs = 0x0409;
constexpr size_t kDeviceDescriptorSize = 18;

// Each byte of the text becomes one UTF-16LE unit with a zero high byte, so "AB" gives 6, 3, 0x41,
// 0, 0x42, 0. The first byte is the total length and is filled in last.
std::vector<uint8_t> StringDescriptor(const std::string& text) {
  std::vector<uint8_t> out{0, kDescriptorString};
  // 126 characters give 2 + 2 * 126 = 254 bytes, the most that fits the one-byte length; 127 would
  // give 256 and wrap to 0.
  for (const char c : text.substr(0, 126)) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  out[0] = static_cast<uint8_t>(out.size());
  return out;
}

// The configuration descriptors after the device descriptor, each as long as its
// wTotalLength says (cut at the end of the blob).
std::vector<std::span<const uint8_t>> Configurations(std::span<const uint8_t> blob) {
  std::vector<std::span<const uint8_t>> configurations;
  size_t offset = kDeviceDescriptorSize;
  // Four bytes must remain because wTotalLength sits at offsets 2 and 3. A blob of only 18 bytes
  // yields no configuration, and a descriptor of another type ends the walk.
  while (offset + 4 <= blob.size() && blob[offset + 1] == kDescriptorConfiguration) {
    // The minimum of 4 keeps the loop moving when wTotalLength is 0. With a 40-byte blob and a
    // total of 32, the first configuration is cut to the 22 bytes left.
    const size_t total = std::max<size_t>(blob[offset + 2] | (blob[offset + 3] << 8), 4);
    const size_t length = std::min(total, blob.size() - offset);
    configurations.push_back(blob.subspan(offset, length));
    offset += length;
  }
  return configurations;
}

}  // namespace

uint64_t WallClockMicros() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

int32_t UsbStatusOf(const platform::Status& status) {
  if (status.ok()) return 0;
  // A positive system error is more exact than the cause, so it wins; the cause is mapped only
  // without one.
  if (status.error().system_error > 0) return -status.error().system_error;
  switch (status.cause()) {
    // Linux reports a stalled control endpoint, the way a USB device refuses a request, as -EPIPE.
    case platform::ErrorCause::kRefused:
      return -EPIPE;
    case platform::ErrorCause::kGone:
      return -ENODEV;
    case platform::ErrorCause::kTimedOut:
      return -ETIMEDOUT;
    case platform::ErrorCause::kInvalidAnswer:
      return -EPROTO;
    case platform::ErrorCause::kNotSupported:
      return -EOPNOTSUPP;
    case platform::ErrorCause::kInvalidRequest:
      return -EINVAL;
  }
  return -EIO;
}

std::unique_ptr<Recorder> Recorder::Create(const std::string& path, const RecordingHeader& header,
                                           std::string& error) {
  std::unique_ptr<PcapngWriter> writer = PcapngWriter::Create(path, error);
  if (!writer) return nullptr;
  const std::vector<std::string> comments = {"Recorded by " + header.program + " " +
                                                 header.version +
                                                 (header.simulated ? " (simulated device)" : ""),
                                             "Command line: " + header.command_line};
  writer->SectionHeader(comments, header.program + " " + header.version);
  // The first interface in the section has id 0, the id that the Packet() calls below pass.
  writer->Interface(pcapng::kLinkTypeUsbLinuxMmapped, "usbmon");
  std::unique_ptr<Recorder> recorder(new Recorder(std::move(writer)));
  SessionEvent info;
  info.kind = EventKind::kSessionInfo;
  info.text = header.program;
  info.number = header.simulated ? 1 : 0;
  recorder->Event(info);
  // The header calls above return nothing; a failure in any of them, or in flushing them, shows up
  // here.
  if (!recorder->Written(error)) return nullptr;
  return recorder;
}

// Writes a control read as if it had just taken place, without touching the device. The caller
// holds mutex_.
void Recorder::WritePair(const UsbDeviceAddress& address, const UsbSetup& setup,
                         std::span<const uint8_t> answer) {
  UsbEvent submit;
  submit.urb_id = next_urb_id_++;
  submit.address = address;
  submit.device_to_host = true;
  submit.setup = setup;
  submit.time_us = WallClockMicros();
  submit.status = -EINPROGRESS;
  submit.urb_length = setup.length;
  writer_->Packet(0, submit.time_us, EncodeUsbEvent(submit));
  // The copy keeps the URB id, address, direction and time. The setup packet belongs to the
  // submission alone, and the length changes from bytes asked for to bytes answered.
  UsbEvent complete = submit;
  complete.type = UsbEventType::kComplete;
  complete.setup.reset();
  complete.status = 0;
  complete.urb_length = static_cast<uint32_t>(answer.size());
  complete.data.assign(answer.begin(), answer.end());
  writer_->Packet(0, complete.time_us, EncodeUsbEvent(complete));
}

void Recorder::Describe(const UsbTargetInfo& info) {
  std::lock_guard lock(mutex_);
  const UsbDeviceAddress address = info.target.address;
  // The size is tested before the insert, so a device with too short a blob is not marked and can
  // still be described by a later call. The insert both tests and marks: its second member is
  // false for a bus and device pair already seen.
  if (info.descriptors.size() < kDeviceDescriptorSize ||
      !described_.insert({address.bus, address.device}).second)
    return;
  const std::span<const uint8_t> blob = info.descriptors;
  WritePair(address, GetDescriptorSetup(kDescriptorDevice, 0, 0, kDeviceDescriptorSize),
            blob.first(kDeviceDescriptorSize));
  uint8_t index = 0;
  for (const std::span<const uint8_t> configuration : Configurations(blob)) {
    WritePair(address,
              GetDescriptorSetup(kDescriptorConfiguration, index++, 0, configuration.size()),
              configuration);
  }
  const std::string* texts[] = {&info.manufacturer, &info.product, &info.serial};
  // String descriptor 0 lists the languages, here 0x0409 in little-endian order, the same language
  // the string requests below name.
  const std::vector<uint8_t> languages{4, kDescriptorString, 0x09, 0x04};
  WritePair(address, GetDescriptorSetup(kDescriptorString, 0, 0, languages.size()), languages);
  for (int i = 0; i < 3; ++i) {
    const uint8_t string_index = blob[14 + i];  // iManufacturer, iProduct, iSerialNumber
    // Index 0 means that the device declares no such string.
    if (string_index == 0 || texts[i]->empty()) continue;
    const std::vector<uint8_t> text = StringDescriptor(*texts[i]);
    WritePair(address,
              GetDescriptorSetup(kDescriptorString, string_index, kLanguageEnglishUs, text.size()),
              text);
  }
}

void Recorder::WriteEvent(const SessionEvent& event) {
  writer_->Custom(EncodeEvent(event));
}

void Recorder::Event(const SessionEvent& event) {
  std::lock_guard lock(mutex_);
  WriteEvent(event);
}

uint64_t Recorder::Submit(const TransferRequest& request) {
  std::lock_guard lock(mutex_);
  UsbEvent submit;
  submit.urb_id = next_urb_id_++;
  submit.address = request.target.address;
  submit.device_to_host = request.setup.DeviceToHost();
  submit.setup = request.setup;
  submit.time_us = WallClockMicros();
  submit.status = -EINPROGRESS;
  // A write carries its data in the submission; a read carries only the room it has, and its data
  // follows in the completion.
  if (submit.device_to_host) {
    submit.urb_length = request.buffer_length;
  } else {
    submit.urb_length = static_cast<uint32_t>(request.out.size());
    submit.data = request.out;
  }
  writer_->Packet(0, submit.time_us, EncodeUsbEvent(submit));
  return submit.urb_id;
}

void Recorder::Complete(uint64_t urb_id, const TransferRequest& request,
                        const platform::Status& status, std::span<const uint8_t> in) {
  std::lock_guard lock(mutex_);
  UsbEvent complete;
  complete.urb_id = urb_id;
  complete.type = UsbEventType::kComplete;
  complete.address = request.target.address;
  complete.device_to_host = request.setup.DeviceToHost();
  complete.time_us = WallClockMicros();
  complete.status = UsbStatusOf(status);
  // A failed read keeps none of the bytes in `in`, so its length below becomes 0. A successful
  // 9-byte write reports 9, a failed one 0.
  if (complete.device_to_host && status.ok()) complete.data.assign(in.begin(), in.end());
  complete.urb_length = complete.device_to_host
                            ? static_cast<uint32_t>(complete.data.size())
                            : (status.ok() ? static_cast<uint32_t>(request.out.size()) : 0);
  writer_->Packet(0, complete.time_us, EncodeUsbEvent(complete));
  if (status.ok()) return;
  // The errno in the packet holds less than the full status, so a failure is followed by an event
  // with the status and the low 32 bits of the URB id. It goes through WriteEvent() because
  // Event() would lock mutex_ again and deadlock.
  SessionEvent error;
  error.kind = EventKind::kTransferError;
  error.number = static_cast<uint32_t>(urb_id);
  error.status = status;
  WriteEvent(error);
}

bool Recorder::Written(std::string& error) {
  std::lock_guard lock(mutex_);
  if (writer_->Flush()) return true;
  error = writer_->Error();
  return false;
}

}  // namespace record
