/*
 * Finds USB capture interfaces through udev and V4L2, and sends extension unit requests to them
 * through the uvcvideo driver. List and Bind each scan afresh, so a device is found again by its
 * key and not by its position in an earlier list. Bind opens the matching node, parses the
 * extension units from the USB device's descriptors and gives both to a filter. The filter's node
 * numbers are indexes into that unit list, so its order must not change while the filter lives.
 */
#include "platform/linux/v4l2_video_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/linux/udev_ptr.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/uvc_descriptors.h"

namespace platform {
namespace {

// A USB device's descriptors are at most a few KiB; anything past this is not read.
constexpr size_t kMaxDescriptorBytes = 256 * 1024;

// One capture node of a USB video interface, as the listing found it.
struct CaptureNode {
  VideoDeviceEntry entry;
  std::string devnode;
  std::string usb_syspath;
  uint8_t interface_number = 0;
  // Identifies the interface during a scan, so that several nodes of one interface give a single
  // entry.
  std::string interface_syspath;
};

// Returns 0 for an attribute that is absent, not hexadecimal or larger than 16 bits, so callers
// cannot tell these from a real 0.
uint16_t HexAttribute(udev_device* device, const char* name) {
  const char* text = udev_device_get_sysattr_value(device, name);
  unsigned value = 0;
  if (text == nullptr || std::sscanf(text, "%x", &value) != 1 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// The capabilities of the node's own function (device_caps when the driver reports them).
std::optional<v4l2_capability> QueryCapabilities(const std::string& devnode) {
  // The descriptor is closed on return, so a scan does not keep nodes open.
  UniqueFd fd(::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  v4l2_capability caps{};
  if (ioctl(fd.get(), VIDIOC_QUERYCAP, &caps) < 0) return std::nullopt;
  return caps;
}

bool IsCapture(const v4l2_capability& caps) {
  // `capabilities` describes the physical device as a whole. Judged by it, a metadata node beside
  // the video node would also look like a capture node, so device_caps is preferred when the
  // driver fills it in.
  const uint32_t own =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  return (own & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

std::string CardName(const v4l2_capability& caps) {
  const auto* card = reinterpret_cast<const char*>(caps.card);
  // The length is bounded by the field, so a name that fills it without a terminating zero is
  // still read correctly.
  return std::string(card, strnlen(card, sizeof caps.card));
}

// The capture node behind one video4linux device, when it belongs to a USB interface.
std::optional<CaptureNode> ReadCaptureNode(udev_device* node) {
  const char* devnode = udev_device_get_devnode(node);
  udev_device* interface =
      udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_interface");
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
  // Both parents are borrowed from `node` and are not released here. A capture node that is not on
  // USB has no such parents and ends here, before it is opened.
  if (devnode == nullptr || interface == nullptr || usb == nullptr) return std::nullopt;
  const std::optional<v4l2_capability> caps = QueryCapabilities(devnode);
  if (!caps || !IsCapture(*caps)) return std::nullopt;
  CaptureNode found;
  found.devnode = devnode;
  found.usb_syspath = udev_device_get_syspath(usb);
  found.interface_syspath = udev_device_get_syspath(interface);
  found.interface_number = static_cast<uint8_t>(HexAttribute(interface, "bInterfaceNumber"));
  const char* name = udev_device_get_sysattr_value(node, "name");
  // The name in sysfs comes first; the driver's card name replaces it when it is missing or empty.
  found.entry.friendly_name = (name != nullptr && *name != '\0') ? name : CardName(*caps);
  found.entry.device_path =
      UsbVideoDevicePath(HexAttribute(usb, "idVendor"), HexAttribute(usb, "idProduct"),
                         found.interface_number, udev_device_get_sysname(usb));
  return found;
}

// Every USB video interface with a capture node, in udev's order; the first capture node of an
// interface stands for it.
std::vector<CaptureNode> ScanCaptureNodes() {
  std::vector<CaptureNode> nodes;
  UdevPtr udev_ctx(udev_new());
  if (!udev_ctx) return nodes;
  UdevEnumeratePtr enumerate(udev_enumerate_new(udev_ctx.get()));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "video4linux") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return nodes;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevicePtr node(
        udev_device_new_from_syspath(udev_ctx.get(), udev_list_entry_get_name(entry)));
    if (!node) continue;
    std::optional<CaptureNode> found = ReadCaptureNode(node.get());
    // Nameless nodes are dropped before the duplicate test, so they cannot stand for an interface
    // that has a named node as well.
    if (!found || found->entry.friendly_name.empty()) continue;
    bool known = false;
    for (const CaptureNode& other : nodes)
      known |= other.interface_syspath == found->interface_syspath;
    if (!known) nodes.push_back(std::move(*found));
  }
  return nodes;
}

// The raw content of `path` (a sysfs binary attribute), at most kMaxDescriptorBytes.
std::vector<uint8_t> ReadBinaryFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return bytes;
  uint8_t chunk[4096];
  // The size is tested before each read, so after short reads the last chunk can pass the limit by
  // up to 4095 bytes; the resize below trims that.
  while (bytes.size() < kMaxDescriptorBytes) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // End of file and errors other than EINTR both end the loop, and what was read so far is
    // returned.
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (bytes.size() > kMaxDescriptorBytes) bytes.resize(kMaxDescriptorBytes);
  return bytes;
}

uint8_t UvcQueryCode(XuRequest request) {
  switch (request) {
    case XuRequest::kGetCur:
      return UVC_GET_CUR;
    case XuRequest::kSetCur:
      return UVC_SET_CUR;
    case XuRequest::kGetLen:
      return UVC_GET_LEN;
    case XuRequest::kGetInfo:
      return UVC_GET_INFO;
  }
  return UVC_GET_CUR;
}

// uvcvideo answers ENOENT for a control the unit does not have: a refusal, not a device that
// went away.
Status QueryFailure(int error) {
  if (error == ENOENT) return Status::Failure(ErrorCause::kRefused, error);
  return Status::FromErrno(error);
}

// One capture interface's extension units, reached through UVCIOC_CTRL_QUERY on its node.
class UvcCaptureFilter final : public CaptureFilter {
 public:
  UvcCaptureFilter(UniqueFd fd, std::vector<UvcExtensionUnit> units)
      : fd_(std::move(fd)), units_(std::move(units)) {}

  std::vector<TopologyNode> Topology() override {
    // Only extension units are listed, so entry n stands for units_[n], and callers pass the same
    // n back as the node.
    return std::vector<TopologyNode>(units_.size(), TopologyNode::kExtensionUnit);
  }

  Status ProbeUnit(uint32_t node, const Guid& unit) override {
    if (node >= units_.size()) return Status::Failure(ErrorCause::kInvalidRequest);
    // The caller names the unit by index and by GUID. An index out of range is an invalid request,
    // while a different GUID at a valid index is a refusal.
    if (!(units_[node].guid == unit)) return Status::Failure(ErrorCause::kRefused);
    return Status();
  }

  // The driver refuses a size other than the control's length (GET_LEN: 2, GET_INFO: 1).
  Status QueryXu(const XuControl& control, XuRequest request, std::span<uint8_t> data) override {
    // The query's size field has 16 bits; without this limit 65536 bytes would be sent as size 0.
    if (control.node >= units_.size() || data.size() > 0xFFFF) {
      return Status::Failure(ErrorCause::kInvalidRequest);
    }
    const UvcExtensionUnit& unit = units_[control.node];
    if (!(control.unit == unit.guid)) return Status::Failure(ErrorCause::kRefused);
    uvc_xu_control_query query{};
    // The driver addresses a unit by its bUnitID, not by its place in the list: node 0 may well be
    // unit 3.
    query.unit = unit.unit_id;
    query.selector = control.selector;
    query.query = UvcQueryCode(request);
    query.size = static_cast<uint16_t>(data.size());
    // The driver works on the caller's memory directly: the get requests fill it and kSetCur reads
    // from it.
    query.data = data.data();
    if (ioctl(fd_.get(), UVCIOC_CTRL_QUERY, &query) < 0) return QueryFailure(errno);
    return Status();
  }

 private:
  UniqueFd fd_;
  std::vector<UvcExtensionUnit> units_;
};

}  // namespace

std::vector<VideoDeviceEntry> V4l2VideoBackend::List(VideoCategory category) {
  std::vector<VideoDeviceEntry> entries;
  if (category != VideoCategory::kVideoInput) return entries;
  // Only the public entry is kept; the paths and the interface number are found again by the scan
  // in Bind.
  for (CaptureNode& node : ScanCaptureNodes()) entries.push_back(std::move(node.entry));
  return entries;
}

std::shared_ptr<CaptureFilter> V4l2VideoBackend::Bind(VideoCategory category,
                                                      const std::string& key) {
  if (category != VideoCategory::kVideoInput) return nullptr;
  for (const CaptureNode& node : ScanCaptureNodes()) {
    const std::string& value =
        node.entry.device_path.empty() ? node.entry.friendly_name : node.entry.device_path;
    if (value != key) continue;
    UniqueFd fd(::open(node.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // The first node with this key decides: if it cannot be opened, no further node is tried.
    if (!fd.valid()) return nullptr;
    // Unreadable or malformed descriptors do not fail the bind. The filter then has no units, its
    // topology is empty and each query ends as an invalid request.
    std::vector<uint8_t> descriptors = ReadBinaryFile(node.usb_syspath + "/descriptors");
    return std::make_shared<UvcCaptureFilter>(
        std::move(fd), ParseUvcExtensionUnits(descriptors, node.interface_number));
  }
  return nullptr;
}

}  // namespace platform
