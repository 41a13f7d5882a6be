/*
 * Passes video listings, binds and filter requests to the wrapped backend and writes each to the
 * recorder with its result. Bind gives each filter it returns a handle of its own, which the
 * filter puts in its session events. Extension unit queries are written as USB control transfers
 * instead, addressed with the target found at bind time. The backend and its filters share one
 * RecordingContext with the recorder, the target lookup and the handle counter.
 */
#include "record/recording_backends.h"

namespace record {
namespace {

using platform::Status;

class RecordingCaptureFilter final : public platform::CaptureFilter {
 public:
  RecordingCaptureFilter(std::shared_ptr<platform::CaptureFilter> inner,
                         std::shared_ptr<RecordingContext> context, UsbTargetInfo info,
                         uint32_t handle)
      : inner_(std::move(inner)),
        context_(std::move(context)),
        info_(std::move(info)),
        handle_(handle) {}

  std::vector<platform::TopologyNode> Topology() override {
    const std::vector<platform::TopologyNode> nodes = inner_->Topology();
    SessionEvent event = Event(EventKind::kTopology);
    for (const platform::TopologyNode node : nodes)
      event.units.push_back(static_cast<uint8_t>(node));
    context_->recorder->Event(event);
    return nodes;
  }
  Status ProbeUnit(uint32_t node, const platform::Guid& unit) override {
    const Status status = inner_->ProbeUnit(node, unit);
    SessionEvent event = Event(EventKind::kProbeUnit);
    event.number = node;
    event.bytes.assign(unit.bytes.begin(), unit.bytes.end());
    event.status = status;
    context_->recorder->Event(event);
    return status;
  }
  // Submit comes before the device call and Complete after it, and the URB id that Submit returns
  // pairs the two in the recording.
  Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                 std::span<uint8_t> data) override {
    TransferRequest transfer;
    transfer.target = info_.target;
    transfer.setup = UvcSetup(UvcRequestCode(request), control.selector, UnitId(control.node),
                              info_.target.interface, data.size());
    // A read has no payload yet, so the room for its answer is noted; a write's bytes are copied
    // before the call, since the span is writable.
    if (transfer.setup.DeviceToHost()) {
      transfer.buffer_length = static_cast<uint32_t>(data.size());
    } else {
      transfer.out.assign(data.begin(), data.end());
    }
    const uint64_t urb = context_->recorder->Submit(transfer);
    const Status status = inner_->QueryXu(control, request, data);
    context_->recorder->Complete(urb, transfer, status, data);
    return status;
  }
  Status VendorProperty(std::span<uint8_t> block) override {
    SessionEvent event = Event(EventKind::kVendorProperty);
    // The block is both input and output, so the request is copied here and the answer after the
    // call; one copy would lose one of them.
    event.bytes.assign(block.begin(), block.end());
    event.status = inner_->VendorProperty(block);
    event.answer.assign(block.begin(), block.end());
    context_->recorder->Event(event);
    return event.status;
  }

 private:
  SessionEvent Event(EventKind kind) const {
    SessionEvent event;
    event.kind = kind;
    event.handle = handle_;
    return event;
  }
  // The node indexes the unit IDs found at bind time; past their end the ID is node + 1. With IDs
  // {3, 6}, node 1 gives 6 and node 2 gives 3. The replayed filter builds its setup packets by the
  // same rule, so the two must agree.
  uint8_t UnitId(uint32_t node) const {
    return node < info_.unit_ids.size() ? info_.unit_ids[node] : static_cast<uint8_t>(node + 1);
  }

  std::shared_ptr<platform::CaptureFilter> inner_;
  std::shared_ptr<RecordingContext> context_;
  UsbTargetInfo info_;
  uint32_t handle_;
};

class RecordingVideo final : public platform::VideoBackend {
 public:
  RecordingVideo(std::shared_ptr<platform::VideoBackend> inner,
                 std::shared_ptr<RecordingContext> context)
      : inner_(std::move(inner)), context_(std::move(context)) {}

  std::vector<platform::VideoDeviceEntry> List(platform::VideoCategory category) override {
    std::vector<platform::VideoDeviceEntry> entries = inner_->List(category);
    SessionEvent event;
    event.kind = EventKind::kVideoList;
    event.number = static_cast<uint32_t>(category);
    event.video_list = entries;
    context_->recorder->Event(event);
    return entries;
  }
  std::shared_ptr<platform::CaptureFilter> Bind(platform::VideoCategory category,
                                                const std::string& key) override {
    std::shared_ptr<platform::CaptureFilter> filter = inner_->Bind(category, key);
    SessionEvent event;
    event.kind = EventKind::kVideoBind;
    event.number = static_cast<uint32_t>(category);
    event.text = key;
    event.present = filter != nullptr;
    // A failed bind is recorded too, with `present` false, and uses up no handle.
    if (filter) {
      UsbTargetInfo info = context_->targets->ForVideo(key);
      context_->recorder->Describe(info);
      event.handle = context_->next_handle++;
      // The target and unit IDs are copied into the event before `info` is moved into the filter.
      event.usb = info.target;
      event.units = info.unit_ids;
      filter = std::make_shared<RecordingCaptureFilter>(std::move(filter), context_,
                                                        std::move(info), event.handle);
    }
    // Recorded before the filter is handed out, so the bind event comes ahead of the filter's own
    // events.
    context_->recorder->Event(event);
    return filter;
  }

 private:
  std::shared_ptr<platform::VideoBackend> inner_;
  std::shared_ptr<RecordingContext> context_;
};

}  // namespace

std::shared_ptr<platform::VideoBackend> RecordingVideoBackend(
    std::shared_ptr<platform::VideoBackend> inner, std::shared_ptr<RecordingContext> context) {
  return std::make_shared<RecordingVideo>(std::move(inner), std::move(context));
}

}  // namespace record
