/*
 * Wraps the HID and USB tree backends so that what passes through them reaches the shared
 * Recorder. Opening a HID path describes its device, numbers the connection and returns it
 * wrapped, so later report calls are recorded too. Reports become a submission before the inner
 * call and a completion after it; other answers become one event after the call. Results go back
 * to the caller as the inner backend gave them. The context's recorder and targets must be set
 * before a path is opened.
 */
#include "record/recording_backends.h"

#include <algorithm>
#include <cstdint>

#include "hid/report_lengths.h"

namespace record {
namespace {

using platform::Status;

// One open HID connection. Its events carry the handle given at open, while its reports are
// recorded under the USB target.
class RecordingHidConnection final : public platform::HidConnection {
 public:
  RecordingHidConnection(std::unique_ptr<platform::HidConnection> inner,
                         std::shared_ptr<RecordingContext> context, UsbTarget target,
                         uint32_t handle)
      : inner_(std::move(inner)), context_(std::move(context)), target_(target), handle_(handle) {}

  std::optional<platform::HidAttributes> Attributes() override {
    auto attributes = inner_->Attributes();
    SessionEvent event = Event(EventKind::kHidAttributes);
    // A missing answer is recorded as well, with present false and default attributes in place of
    // real ones.
    event.present = attributes.has_value();
    event.attributes = attributes.value_or(platform::HidAttributes{});
    context_->recorder->Event(event);
    return attributes;
  }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    auto descriptor = inner_->ReportDescriptor();
    SessionEvent event = Event(EventKind::kHidDescriptor);
    event.present = descriptor.has_value();
    if (descriptor) event.bytes = *descriptor;
    context_->recorder->Event(event);
    return descriptor;
  }
  Status GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    // The inner call is passed as a lambda so that Get() can write the submission before it runs.
    // Capturing by reference is fine because Get() calls it before returning.
    return Get(kHidReportInput, buffer, size, requested_length,
               [&] { return inner_->GetInputReport(buffer, size, requested_length); });
  }
  Status SetOutputReport(const uint8_t* report, size_t length) override {
    return Set(kHidReportOutput, report, length,
               [&] { return inner_->SetOutputReport(report, length); });
  }
  Status GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    return Get(kHidReportFeature, buffer, size, requested_length,
               [&] { return inner_->GetFeatureReport(buffer, size, requested_length); });
  }
  Status SetFeatureReport(const uint8_t* report, size_t length) override {
    return Set(kHidReportFeature, report, length,
               [&] { return inner_->SetFeatureReport(report, length); });
  }

 private:
  SessionEvent Event(EventKind kind) const {
    SessionEvent event;
    event.kind = kind;
    event.handle = handle_;
    return event;
  }
  // Shared by input and feature reads. The completion is recorded whatever the status, so each
  // submission gets its counterpart; the recorder drops the bytes of a failed read.
  template <typename Call>
  Status Get(uint8_t type, uint8_t* buffer, size_t size, uint32_t requested_length, Call call) {
    TransferRequest request;
    request.target = target_;
    // On entry the first buffer byte is the report id. It has to be read before the call, which
    // may overwrite the buffer; an empty buffer counts as id 0.
    request.setup =
        HidGetReportSetup(type, size > 0 ? buffer[0] : 0, target_.interface, requested_length);
    // The room in the buffer is recorded apart from the requested length, which goes into the
    // setup packet.
    request.buffer_length = static_cast<uint32_t>(size);
    const uint64_t urb = context_->recorder->Submit(request);
    const Status status = call();
    const size_t answered = AnswerLength(type, request.setup, size);
    context_->recorder->Complete(urb, request, status, {buffer, answered});
    return status;
  }
  // Shared by output and feature writes. The request owns a copy of the report and serves both
  // halves, since the completion of a successful write takes its length from it.
  template <typename Call>
  Status Set(uint8_t type, const uint8_t* report, size_t length, Call call) {
    TransferRequest request;
    request.target = target_;
    request.setup = HidSetReportSetup(type, length > 0 ? report[0] : 0, target_.interface, length);
    request.out.assign(report, report + length);
    const uint64_t urb = context_->recorder->Submit(request);
    const Status status = call();
    context_->recorder->Complete(urb, request, status, {});
    return status;
  }

  // How much of the buffer the device's answer filled: its report, as long as the report
  // descriptor declares it, and no more than was asked for. A device answers a GET_REPORT with
  // the report alone, however long the host's buffer, and that is what the USB bus carries (a
  // usbmon capture of the same transfer holds as much). The whole buffer when the descriptor
  // does not say.
  size_t AnswerLength(uint8_t type, const UsbSetup& setup, size_t size) {
    // The parsed lengths are kept for the life of the connection. A failed read of the descriptor
    // is not remembered, so the next get tries again. Asking inner_ directly keeps this extra read
    // out of the recording.
    if (!lengths_) {
      const auto descriptor = inner_->ReportDescriptor();
      if (!descriptor) return size;
      lengths_ = hid::ReportLengthsById(*descriptor);
    }
    // Get() is called with input or feature only, so whatever is not a feature report uses entry
    // 0.
    const auto& kind = (*lengths_)[type == kHidReportFeature ? 2 : 0];
    // The low byte of a GET_REPORT value is the report id, the high byte its type.
    const auto found = kind.find(static_cast<uint8_t>(setup.value & 0xFF));
    if (found == kind.end()) return size;
    // With a 64-byte buffer, 64 bytes requested and a declared length of 9, the answer is 9; with
    // only 4 requested it is 4. Including size keeps the span within the caller's buffer.
    return std::min<size_t>({size, setup.length, found->second});
  }

  std::unique_ptr<platform::HidConnection> inner_;
  std::shared_ptr<RecordingContext> context_;
  UsbTarget target_;
  uint32_t handle_;
  std::optional<hid::ReportLengths> lengths_;  // read from the device at the first get
};

// Packs the options into one bit each: read, write and overlapped together give 1 + 2 + 4 = 7, and
// exclusive adds 8. These values end up in recordings, so changing one changes how existing files
// read.
uint8_t OpenFlags(const platform::HidOpenOptions& options) {
  return static_cast<uint8_t>((options.read ? 1 : 0) | (options.write ? 2 : 0) |
                              (options.overlapped ? 4 : 0) | (options.exclusive ? 8 : 0));
}

class RecordingHidBackend final : public platform::HidBackend {
 public:
  RecordingHidBackend(std::shared_ptr<platform::HidBackend> inner,
                      std::shared_ptr<RecordingContext> context)
      : inner_(std::move(inner)), context_(std::move(context)) {}

  std::optional<std::vector<platform::HidInterfaceInfo>> Enumerate() override {
    auto list = inner_->Enumerate();
    SessionEvent event;
    event.kind = EventKind::kHidList;
    // Tells a listing that failed from one that found nothing: the first has present false, the
    // second has it true with an empty list.
    event.present = list.has_value();
    if (list) event.hid_list = *list;
    context_->recorder->Event(event);
    return list;
  }
  platform::HidOpenResult Open(const std::string& path,
                               const platform::HidOpenOptions& options) override {
    platform::HidOpenResult result = inner_->Open(path, options);
    SessionEvent event;
    event.kind = EventKind::kHidOpen;
    event.text = path;
    event.number = OpenFlags(options);
    event.present = result.connection != nullptr;
    // The error code is stored as a single byte, for successful opens too.
    event.bytes = {static_cast<uint8_t>(result.error)};
    if (result.connection) {
      const UsbTargetInfo info = context_->targets->ForHid(path);
      // Describing the device here puts its descriptors ahead of the open event and of any
      // transfer, as the caller does not have the connection yet.
      context_->recorder->Describe(info);
      // The counter is atomic and shared through the context, so connections opened from different
      // threads or wrappers get different handles.
      event.handle = context_->next_handle++;
      event.usb = info.target;
      // The inner connection moves into the wrapper, which owns it from here on and replaces it in
      // the result.
      result.connection = std::make_unique<RecordingHidConnection>(
          std::move(result.connection), context_, info.target, event.handle);
    }
    // Failed opens are recorded too, without a handle being assigned or a device described.
    context_->recorder->Event(event);
    return result;
  }

 private:
  std::shared_ptr<platform::HidBackend> inner_;
  std::shared_ptr<RecordingContext> context_;
};

// Records each listing of USB devices as one event, with the same use of present as the HID list.
class RecordingUsbTree final : public platform::UsbTreeBackend {
 public:
  RecordingUsbTree(std::shared_ptr<platform::UsbTreeBackend> inner,
                   std::shared_ptr<RecordingContext> context)
      : inner_(std::move(inner)), context_(std::move(context)) {}
  std::optional<std::vector<platform::UsbDeviceInfo>> ListUsbDevices() override {
    auto list = inner_->ListUsbDevices();
    SessionEvent event;
    event.kind = EventKind::kUsbList;
    event.present = list.has_value();
    if (list) event.usb_list = *list;
    context_->recorder->Event(event);
    return list;
  }

 private:
  std::shared_ptr<platform::UsbTreeBackend> inner_;
  std::shared_ptr<RecordingContext> context_;
};

}  // namespace

platform::DeviceBackends RecordingBackends(const platform::DeviceBackends& inner,
                                           const std::shared_ptr<RecordingContext>& context) {
  // Starting from a copy leaves a missing backend null, so the caller still sees which ones exist.
  // Each call builds new wrappers, but the context they share carries on.
  platform::DeviceBackends backends = inner;
  if (inner.hid) backends.hid = std::make_shared<RecordingHidBackend>(inner.hid, context);
  if (inner.video) backends.video = RecordingVideoBackend(inner.video, context);
  if (inner.usb) backends.usb = std::make_shared<RecordingUsbTree>(inner.usb, context);
  return backends;
}

}  // namespace record
