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

#include "platform/ks_node_block.h"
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
  std::string interface_syspath;
};

uint16_t HexAttribute(udev_device* device, const char* name) {
  const char* text = udev_device_get_sysattr_value(device, name);
  unsigned value = 0;
  if (text == nullptr || std::sscanf(text, "%x", &value) != 1 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// The capabilities of the node's own function (device_caps when the driver reports them).
std::optional<v4l2_capability> QueryCapabilities(const std::string& devnode) {
  UniqueFd fd(::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  v4l2_capability caps{};
  if (ioctl(fd.get(), VIDIOC_QUERYCAP, &caps) < 0) return std::nullopt;
  return caps;
}

bool IsCapture(const v4l2_capability& caps) {
  const uint32_t own =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  return (own & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

std::string CardName(const v4l2_capability& caps) {
  const auto* card = reinterpret_cast<const char*>(caps.card);
  return std::string(card, strnlen(card, sizeof caps.card));
}

// The capture node behind one video4linux device, when it belongs to a USB interface.
std::optional<CaptureNode> ReadCaptureNode(udev_device* node) {
  const char* devnode = udev_device_get_devnode(node);
  udev_device* interface =
      udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_interface");
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
  if (devnode == nullptr || interface == nullptr || usb == nullptr) return std::nullopt;
  const std::optional<v4l2_capability> caps = QueryCapabilities(devnode);
  if (!caps || !IsCapture(*caps)) return std::nullopt;
  CaptureNode found;
  found.devnode = devnode;
  found.usb_syspath = udev_device_get_syspath(usb);
  found.interface_syspath = udev_device_get_syspath(interface);
  found.interface_number = static_cast<uint8_t>(HexAttribute(interface, "bInterfaceNumber"));
  const char* name = udev_device_get_sysattr_value(node, "name");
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
  while (bytes.size() < kMaxDescriptorBytes) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (bytes.size() > kMaxDescriptorBytes) bytes.resize(kMaxDescriptorBytes);
  return bytes;
}

int32_t ResultFromErrno(int error) {
  return (error == ENOTTY || error == ENOSYS) ? kENotImplemented : kEFail;
}

// One capture interface's extension units, reached through UVCIOC_CTRL_QUERY on its node.
class UvcFilterControl final : public KsFilterControl {
 public:
  UvcFilterControl(UniqueFd fd, std::vector<UvcExtensionUnit> units)
      : fd_(std::move(fd)), units_(std::move(units)) {}

  std::vector<Guid> NodeTypes() override {
    const Guid dev_specific = Guid::Parse(kNodeTypeDevSpecific).value_or(Guid{});
    return std::vector<Guid>(units_.size(), dev_specific);
  }

  int32_t KsProperty(std::span<const uint8_t> property, std::span<uint8_t> data,
                     uint32_t& bytes_returned) override {
    bytes_returned = 0;
    const KsPNodeFields node = ParseKsPNode(property);
    if (!node.valid) return kEInvalidArg;
    const uint32_t flags = node.flags;
    // Property sets answered by the filter itself have no Linux counterpart.
    if ((flags & kKsPropertyTopology) == 0) return kENotImplemented;
    if (node.node_id >= units_.size()) return kEInvalidArg;
    const UvcExtensionUnit& unit = units_[node.node_id];
    if (!(node.set == unit.guid)) return kEFail;
    if ((flags & kKsPropertySetSupport) != 0) return kSOk;
    const bool get = (flags & kKsPropertyGet) != 0;
    if (!get && (flags & kKsPropertySet) == 0) return kEInvalidArg;
    const int32_t result = Query(unit.unit_id, node.id, get, data);
    if (result >= 0 && get) bytes_returned = static_cast<uint32_t>(data.size());
    return result;
  }

 private:
  // One GET_CUR or SET_CUR of `data.size()` bytes; the driver refuses a size other than the
  // control's length.
  int32_t Query(uint8_t unit_id, uint32_t selector, bool get, std::span<uint8_t> data) {
    if (selector > 0xFF || data.size() > 0xFFFF) return kEInvalidArg;
    uvc_xu_control_query query{};
    query.unit = unit_id;
    query.selector = static_cast<uint8_t>(selector);
    query.query = get ? UVC_GET_CUR : UVC_SET_CUR;
    query.size = static_cast<uint16_t>(data.size());
    query.data = data.data();
    if (ioctl(fd_.get(), UVCIOC_CTRL_QUERY, &query) < 0) return ResultFromErrno(errno);
    return kSOk;
  }

  UniqueFd fd_;
  std::vector<UvcExtensionUnit> units_;
};

}  // namespace

std::vector<VideoDeviceEntry> V4l2VideoBackend::List(VideoCategory category) {
  std::vector<VideoDeviceEntry> entries;
  if (category != VideoCategory::kVideoInput) return entries;
  for (CaptureNode& node : ScanCaptureNodes()) entries.push_back(std::move(node.entry));
  return entries;
}

std::shared_ptr<KsFilterControl> V4l2VideoBackend::Bind(VideoCategory category,
                                                        const std::string& key) {
  if (category != VideoCategory::kVideoInput) return nullptr;
  for (const CaptureNode& node : ScanCaptureNodes()) {
    const std::string& value =
        node.entry.device_path.empty() ? node.entry.friendly_name : node.entry.device_path;
    if (value != key) continue;
    UniqueFd fd(::open(node.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return nullptr;
    std::vector<uint8_t> descriptors = ReadBinaryFile(node.usb_syspath + "/descriptors");
    return std::make_shared<UvcFilterControl>(
        std::move(fd), ParseUvcExtensionUnits(descriptors, node.interface_number));
  }
  return nullptr;
}

}  // namespace platform
