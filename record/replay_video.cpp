/*
 * Answers video listings, binds and filter requests from a Replayer. Bind turns a recorded bind
 * event into a filter that keeps its handle, USB target and unit IDs, and the filter builds its
 * later requests from them. Extension unit queries are taken as control transfers and the other
 * calls as session events. When there is no step, lists are empty, Bind returns null and the calls
 * that return a status fail with kGone.
 */
#include <algorithm>
#include <cstring>

#include "record/replay_backends.h"

namespace record {
namespace {

using platform::Status;

class ReplayCaptureFilter final : public platform::CaptureFilter {
 public:
  // Copies what it needs from the bind event and keeps no reference to it.
  ReplayCaptureFilter(std::shared_ptr<Replayer> replayer, const SessionEvent& bind)
      : replayer_(std::move(replayer)),
        handle_(bind.handle),
        target_(bind.usb),
        unit_ids_(bind.units) {}

  std::vector<platform::TopologyNode> Topology() override {
    const ReplayStep* step = replayer_->TakeEvent(Request(EventKind::kTopology));
    std::vector<platform::TopologyNode> nodes;
    if (step == nullptr) return nodes;
    for (const uint8_t node : step->event.units) {
      // Any byte but the extension unit's becomes kOther instead of being dropped, so each node
      // keeps its recorded position.
      nodes.push_back(node == static_cast<uint8_t>(platform::TopologyNode::kExtensionUnit)
                          ? platform::TopologyNode::kExtensionUnit
                          : platform::TopologyNode::kOther);
    }
    return nodes;
  }
  Status ProbeUnit(uint32_t node, const platform::Guid& unit) override {
    SessionEvent request = Request(EventKind::kProbeUnit);
    request.number = node;
    request.bytes.assign(unit.bytes.begin(), unit.bytes.end());
    const ReplayStep* step = replayer_->TakeEvent(request);
    return step != nullptr ? step->event.status : Status::Failure(platform::ErrorCause::kGone);
  }
  Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                 std::span<uint8_t> data) override {
    // Follows the same rule as the recording filter, because the unit is part of the setup packet.
    // With IDs {2, 4}, node 0 gives 2, and node 2, past the end, gives 3.
    const uint8_t unit = control.node < unit_ids_.size() ? unit_ids_[control.node]
                                                         : static_cast<uint8_t>(control.node + 1);
    UsbEvent submit;
    submit.address = target_.address;
    submit.setup =
        UvcSetup(UvcRequestCode(request), control.selector, unit, target_.interface, data.size());
    submit.device_to_host = submit.setup->DeviceToHost();
    // A read's submission carries just the size of its buffer; a write's carries the bytes as
    // well.
    if (submit.device_to_host) {
      submit.urb_length = static_cast<uint32_t>(data.size());
    } else {
      submit.data.assign(data.begin(), data.end());
      submit.urb_length = static_cast<uint32_t>(data.size());
    }
    const ReplayStep* step = replayer_->TakeTransfer(submit);
    if (step == nullptr) return Status::Failure(platform::ErrorCause::kGone);
    // A failed read leaves `data` unchanged, and a write gets nothing copied back.
    if (step->status.ok() && submit.device_to_host) {
      // Copies no more than both sides hold: a 4-byte answer to an 8-byte query changes the first
      // 4 bytes and leaves the rest, with no zero filling as in the HID replay.
      std::memcpy(data.data(), step->complete.data.data(),
                  std::min(data.size(), step->complete.data.size()));
    }
    return step->status;
  }
  Status VendorProperty(std::span<uint8_t> block) override {
    SessionEvent request = Request(EventKind::kVendorProperty);
    // The request needs the block as the caller filled it, so it is copied before the answer
    // overwrites it.
    request.bytes.assign(block.begin(), block.end());
    const ReplayStep* step = replayer_->TakeEvent(request);
    if (step == nullptr) return Status::Failure(platform::ErrorCause::kGone);
    // The answer is copied whatever the status, since the recording keeps the block as it stood
    // after the call even when that failed.
    std::memcpy(block.data(), step->event.answer.data(),
                std::min(block.size(), step->event.answer.size()));
    return step->event.status;
  }

 private:
  SessionEvent Request(EventKind kind) const {
    SessionEvent event;
    event.kind = kind;
    event.handle = handle_;
    return event;
  }

  std::shared_ptr<Replayer> replayer_;
  uint32_t handle_;
  UsbTarget target_;
  std::vector<uint8_t> unit_ids_;
};

class ReplayVideo final : public platform::VideoBackend {
 public:
  explicit ReplayVideo(std::shared_ptr<Replayer> replayer) : replayer_(std::move(replayer)) {}

  std::vector<platform::VideoDeviceEntry> List(platform::VideoCategory category) override {
    SessionEvent request;
    request.kind = EventKind::kVideoList;
    request.number = static_cast<uint32_t>(category);
    const ReplayStep* step = replayer_->TakeEvent(request);
    if (step == nullptr) return {};
    return step->event.video_list;
  }
  std::shared_ptr<platform::CaptureFilter> Bind(platform::VideoCategory category,
                                                const std::string& key) override {
    SessionEvent request;
    request.kind = EventKind::kVideoBind;
    request.number = static_cast<uint32_t>(category);
    request.text = key;
    const ReplayStep* step = replayer_->TakeEvent(request);
    // A bind that was recorded as failed and one with no step look the same to the caller.
    if (step == nullptr || !step->event.present) return nullptr;
    return std::make_shared<ReplayCaptureFilter>(replayer_, step->event);
  }

 private:
  std::shared_ptr<Replayer> replayer_;
};

}  // namespace

std::shared_ptr<platform::VideoBackend> ReplayVideoBackend(std::shared_ptr<Replayer> replayer) {
  return std::make_shared<ReplayVideo>(std::move(replayer));
}

}  // namespace record
