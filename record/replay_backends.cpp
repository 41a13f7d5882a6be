/*
 * Answers HID and USB tree calls from a Replayer: each call builds the request it stands for,
 * takes a step for it and returns what was recorded there. Opening a HID path gives a connection
 * with the recorded handle, which its event requests repeat, and the recorded USB target, which
 * its report transfers are addressed to. When there is no step, listings are empty, an open says
 * not found and report transfers fail with kGone. ReplayBackends joins these with the video
 * backend and the caller's clock.
 */
#include "record/replay_backends.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace record {
namespace {

using platform::Status;

Status Gone() {
  return Status::Failure(platform::ErrorCause::kGone);
}

class ReplayHidConnection final : public platform::HidConnection {
 public:
  ReplayHidConnection(std::shared_ptr<Replayer> replayer, uint32_t handle, UsbTarget target)
      : replayer_(std::move(replayer)), handle_(handle), target_(target) {}

  std::optional<platform::HidAttributes> Attributes() override {
    // A missing step and an answer recorded as absent both come back as nullopt.
    const ReplayStep* step = replayer_->TakeEvent(Request(EventKind::kHidAttributes));
    if (step == nullptr || !step->event.present) return std::nullopt;
    return step->event.attributes;
  }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    const ReplayStep* step = replayer_->TakeEvent(Request(EventKind::kHidDescriptor));
    if (step == nullptr || !step->event.present) return std::nullopt;
    return step->event.bytes;
  }
  Status GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    return Get(HidExchangeKind::kGetInput, kHidReportInput, buffer, size, requested_length);
  }
  Status SetOutputReport(const uint8_t* report, size_t length) override {
    return Set(HidExchangeKind::kSetOutput, kHidReportOutput, report, length);
  }
  Status GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    return Get(HidExchangeKind::kGetFeature, kHidReportFeature, buffer, size, requested_length);
  }
  Status SetFeatureReport(const uint8_t* report, size_t length) override {
    return Set(HidExchangeKind::kSetFeature, kHidReportFeature, report, length);
  }

 private:
  SessionEvent Request(EventKind kind) const {
    SessionEvent event;
    event.kind = kind;
    event.handle = handle_;
    return event;
  }
  // Leaves `urb_length` and any payload to Get and Set, which know the buffer.
  UsbEvent Submission(const UsbSetup& setup) const {
    UsbEvent submit;
    submit.address = target_.address;
    submit.device_to_host = setup.DeviceToHost();
    submit.setup = setup;
    return submit;
  }
  Status Get(HidExchangeKind kind, uint8_t type, uint8_t* buffer, size_t size,
             uint32_t requested_length) {
    // The report ID is the buffer's first byte, read before the answer overwrites it; an empty
    // buffer counts as ID 0.
    const uint8_t id = size > 0 ? buffer[0] : 0;
    UsbEvent submit = Submission(HidGetReportSetup(type, id, target_.interface, requested_length));
    // The buffer size is kept apart from the requested length in the setup packet, as the two may
    // differ.
    submit.urb_length = static_cast<uint32_t>(size);
    const ReplayStep* step = replayer_->TakeTransfer(submit);
    const Status status = step != nullptr ? step->status : Gone();
    if (step != nullptr && status.ok()) {
      // The recorded answer is the report the device sent; the rest of the buffer is zeros,
      // as the simulated device leaves it.
      const size_t answered = std::min(size, step->complete.data.size());
      // A 20-byte answer in a 64-byte buffer is followed by 44 zeros, and an answer longer than
      // the buffer is cut to its size. A failed read leaves the buffer as the caller gave it.
      std::memcpy(buffer, step->complete.data.data(), answered);
      std::memset(buffer + answered, 0, size - answered);
    }
    HidTraceExchange trace{kind, id, requested_length, status.ok(), {}};
    // A successful read is traced with the whole buffer, padding included; a failed one with no
    // bytes.
    if (status.ok()) trace.bytes.assign(buffer, buffer + size);
    replayer_->TraceHid(trace);
    return status;
  }
  Status Set(HidExchangeKind kind, uint8_t type, const uint8_t* report, size_t length) {
    const uint8_t id = length > 0 ? report[0] : 0;
    UsbEvent submit = Submission(HidSetReportSetup(type, id, target_.interface, length));
    submit.data.assign(report, report + length);
    submit.urb_length = static_cast<uint32_t>(length);
    const ReplayStep* step = replayer_->TakeTransfer(submit);
    const Status status = step != nullptr ? step->status : Gone();
    // Unlike a read, a write is traced with its bytes even when it failed.
    replayer_->TraceHid({kind, id, static_cast<uint32_t>(length), status.ok(), submit.data});
    return status;
  }

  std::shared_ptr<Replayer> replayer_;
  uint32_t handle_;
  UsbTarget target_;
};

class ReplayHidBackend final : public platform::HidBackend {
 public:
  explicit ReplayHidBackend(std::shared_ptr<Replayer> replayer) : replayer_(std::move(replayer)) {}

  std::optional<std::vector<platform::HidInterfaceInfo>> Enumerate() override {
    SessionEvent request;
    request.kind = EventKind::kHidList;
    const ReplayStep* step = replayer_->TakeEvent(request);
    // No step gives an empty list, while nullopt is kept for a listing recorded as not present.
    if (step == nullptr) return std::vector<platform::HidInterfaceInfo>{};
    if (!step->event.present) return std::nullopt;
    return step->event.hid_list;
  }
  platform::HidOpenResult Open(const std::string& path,
                               const platform::HidOpenOptions& options) override {
    SessionEvent request;
    request.kind = EventKind::kHidOpen;
    request.text = path;
    // The access flags are packed into one number: read and write give 3, and overlapped on top of
    // them gives 7.
    request.number =
        static_cast<uint32_t>((options.read ? 1 : 0) | (options.write ? 2 : 0) |
                              (options.overlapped ? 4 : 0) | (options.exclusive ? 8 : 0));
    const ReplayStep* step = replayer_->TakeEvent(request);
    platform::HidOpenResult result;
    if (step == nullptr) {
      result.error = platform::HidOpenError::kNotFound;
    } else if (step->event.present) {
      result.connection =
          std::make_unique<ReplayHidConnection>(replayer_, step->event.handle, step->event.usb);
    } else {
      // The first byte holds the recorded open error. No byte counts as 3 and anything above 3 is
      // lowered to 3, so the cast gets a value from 0 to 3.
      const uint8_t error = step->event.bytes.empty() ? 3 : step->event.bytes[0];
      result.error = static_cast<platform::HidOpenError>(std::min<uint8_t>(error, 3));
    }
    return result;
  }

 private:
  std::shared_ptr<Replayer> replayer_;
};

class ReplayUsbTree final : public platform::UsbTreeBackend {
 public:
  explicit ReplayUsbTree(std::shared_ptr<Replayer> replayer) : replayer_(std::move(replayer)) {}
  std::optional<std::vector<platform::UsbDeviceInfo>> ListUsbDevices() override {
    SessionEvent request;
    request.kind = EventKind::kUsbList;
    const ReplayStep* step = replayer_->TakeEvent(request);
    if (step == nullptr) return std::vector<platform::UsbDeviceInfo>{};
    if (!step->event.present) return std::nullopt;
    return step->event.usb_list;
  }

 private:
  std::shared_ptr<Replayer> replayer_;
};

}  // namespace

// A backend the script says the session lacked is not assigned, so the program meets the same set
// as when it was recorded. The clock is set whatever the script says.
platform::DeviceBackends ReplayBackends(const std::shared_ptr<Replayer>& replayer,
                                        std::shared_ptr<platform::Clock> clock) {
  platform::DeviceBackends backends;
  const ReplayScript& script = replayer->Script();
  if (script.has_hid) backends.hid = std::make_shared<ReplayHidBackend>(replayer);
  if (script.has_video) backends.video = ReplayVideoBackend(replayer);
  if (script.has_usb) backends.usb = std::make_shared<ReplayUsbTree>(replayer);
  backends.clock = std::move(clock);
  return backends;
}

}  // namespace record
