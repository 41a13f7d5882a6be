/*
 * Fakes video4linux devices for code that opens /dev/videoN: umockdev records supply the sysfs
 * side, and one signal handler per node supplies the ioctl side. VideoTestbed adds a device's
 * records first, then attaches a VideoNode to each path and keeps it alive. An ioctl enters at
 * OnIoctl on umockdev's worker thread, and Answer sends it to the capability reply or to the
 * control query, which ends in the simulated chip. The query count and the cached control lengths
 * are guarded by a mutex, because tests read the count from their own thread.
 */
#include "video_testbed.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace video_testing {
namespace {

// The major number Linux assigns to video4linux devices; the node number serves as the minor.
constexpr unsigned kVideoMajor = 81;

using umockdev_support::Format;

// Two digits per byte without separators, as an "H:" line expects: the bytes 0x09, 0x24 become
// "0924".
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += Format("%02x", b);
  return text;
}

std::string NodeRecord(const std::string& parent, unsigned number, const std::string& name) {
  std::string record =
      Format("P: %s/video4linux/video%u\nN: video%u\n", parent.c_str(), number, number);
  record += Format("E: SUBSYSTEM=video4linux\nE: DEVNAME=/dev/video%u\n", number);
  record +=
      Format("E: MAJOR=%u\nE: MINOR=%u\nA: dev=%u:%u\n", kVideoMajor, number, kVideoMajor, number);
  // Even numbers get index 0 and odd ones index 1. A USB device's first node must therefore be
  // even for its capture node to have index 0 and its metadata node index 1.
  record += Format("A: name=%s\nA: index=%u\n\n", name.c_str(), number % 2);
  return record;
}

}  // namespace

VideoNode::VideoNode(std::shared_ptr<devsim::XuVideoDevice> chip, NodeFunction function,
                     std::string card)
    : chip_(std::move(chip)),
      function_(function),
      card_(std::move(card)),
      handler_(umockdev_ioctl_base_new()) {
  // The signal keeps a bare pointer to this object, which is why a node can be neither copied nor
  // moved.
  signal_id_ =
      g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(&VideoNode::OnIoctl), this);
}

VideoNode::~VideoNode() {
  // The handler is reference-counted and may outlive this object, so the callback must be cut off
  // before `this` becomes invalid.
  g_signal_handler_disconnect(handler_.get(), signal_id_);
}

int VideoNode::QueryCount() const {
  std::lock_guard lock(mutex_);
  return query_count_;
}

// Every request is completed here, so that the client never waits for an answer that does not
// come.
gboolean VideoNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  auto* node = static_cast<VideoNode*>(self);
  int error = 0;
  long result = -1;
  // An exception must not unwind into umockdev's C code. The client sees it as an I/O error.
  try {
    result = node->Answer(umockdev_ioctl_client_get_request(client),
                          umockdev_ioctl_client_get_arg(client), error);
  } catch (...) {
    result = -1;
    error = EIO;
  }
  umockdev_ioctl_client_complete(client, result, result < 0 ? error : 0);
  // TRUE tells umockdev that the ioctl has been handled.
  return TRUE;
}

long VideoNode::Answer(unsigned long request, UMockdevIoctlData* arg, int& error) {
  if (request == VIDIOC_QUERYCAP) return QueryCapabilities(arg, error);
  if (request == UVCIOC_CTRL_QUERY) return QueryControl(arg, error);
  // ENOTTY is the usual Linux answer to an ioctl that a device does not know.
  error = ENOTTY;
  return -1;
}

long VideoNode::QueryCapabilities(UMockdevIoctlData* arg, int& error) {
  GObjectPtr<UMockdevIoctlData> data =
      umockdev_support::ResolveIoctlData(arg, 0, sizeof(v4l2_capability));
  if (!data) {
    error = EFAULT;
    return -1;
  }
  v4l2_capability caps{};
  std::snprintf(reinterpret_cast<char*>(caps.driver), sizeof caps.driver, "uvcvideo");
  std::snprintf(reinterpret_cast<char*>(caps.card), sizeof caps.card, "%s", card_.c_str());
  // device_caps describes this node alone, while capabilities below covers the device as a whole
  // and is the same for both nodes. A client can tell capture from metadata only by device_caps,
  // which V4L2_CAP_DEVICE_CAPS declares valid.
  caps.device_caps = function_ == NodeFunction::kCapture
                         ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING
                         : V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  caps.capabilities =
      V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
  std::memcpy(data->data, &caps, sizeof caps);
  return 0;
}

// Like uvcvideo: GET_CUR and SET_CUR with the size equal to the control's length, GET_LEN
// (two bytes) and GET_INFO (one byte: get and set supported).
long VideoNode::QueryControl(UMockdevIoctlData* arg, int& error) {
  GObjectPtr<UMockdevIoctlData> data =
      umockdev_support::ResolveIoctlData(arg, 0, sizeof(uvc_xu_control_query));
  if (!data) {
    error = EFAULT;
    return -1;
  }
  uvc_xu_control_query query{};
  std::memcpy(&query, data->data, sizeof query);
  uint16_t length = 0;
  {
    std::lock_guard lock(mutex_);
    // Counted before the checks below, so refused queries count as well. The lock ends with this
    // block and is not held during the transfer to the chip.
    ++query_count_;
    const auto key = std::make_pair(query.unit, query.selector);
    auto it = control_lengths_.find(key);
    if (it == control_lengths_.end()) {
      // Asked once per unit and selector, then kept for the node's lifetime. A length of 0 is kept
      // too, so a control missing at its first query stays missing.
      it = control_lengths_.emplace(key, chip_->UvcControlLength(query.unit, query.selector)).first;
    }
    length = it->second;
  }
  if (length == 0) {
    error = ENOENT;
    return -1;
  }
  if (query.query == UVC_GET_LEN || query.query == UVC_GET_INFO) {
    return AnswerControlInfo(data.get(), query, length, error);
  }
  if (query.query != UVC_GET_CUR && query.query != UVC_SET_CUR) {
    error = EINVAL;
    return -1;
  }
  // For a control of 32 bytes, a query of 16 or 64 ends here and never reaches the chip.
  if (query.size != length) {
    error = ENOBUFS;
    return -1;
  }
  // The query holds a pointer into the client's memory, so the payload needs a second resolve at
  // that field's offset. By now query.size equals the control's length.
  GObjectPtr<UMockdevIoctlData> buffer = umockdev_support::ResolveIoctlData(
      data.get(), offsetof(uvc_xu_control_query, data), query.size);
  if (!buffer) {
    error = EFAULT;
    return -1;
  }
  const int result = chip_->UvcQuery(query.unit, query.selector, query.query == UVC_SET_CUR,
                                     std::span<uint8_t>(buffer->data, query.size));
  if (result < 0) {
    // The chip reports failure as a negative errno, while the client expects a positive one: -EIO
    // becomes EIO.
    error = -result;
    return -1;
  }
  return 0;
}

long VideoNode::AnswerControlInfo(UMockdevIoctlData* data, const uvc_xu_control_query& query,
                                  uint16_t length, int& error) {
  const bool get_len = query.query == UVC_GET_LEN;
  if (query.size != (get_len ? 2 : 1)) {
    error = EINVAL;
    return -1;
  }
  GObjectPtr<UMockdevIoctlData> buffer =
      umockdev_support::ResolveIoctlData(data, offsetof(uvc_xu_control_query, data), query.size);
  if (!buffer) {
    error = EFAULT;
    return -1;
  }
  if (get_len) {
    // Low byte first, as in USB: 32 is stored as 0x20, 0x00.
    buffer->data[0] = static_cast<uint8_t>(length);
    buffer->data[1] = static_cast<uint8_t>(length >> 8);
  } else {
    buffer->data[0] = 0x03;
  }
  return 0;
}

VideoTestbed::VideoTestbed() : testbed_(umockdev_testbed_new()) {}

// Detaches every handler before the nodes go, so that the testbed's worker thread can no longer
// reach them.
VideoTestbed::~VideoTestbed() {
  for (const auto& [number, node] : nodes_) {
    umockdev_support::DetachIoctl(testbed_.get(), Format("/dev/video%u", number));
  }
  nodes_.clear();
}

bool VideoTestbed::AddUsbDevice(const FakeCaptureDevice& device, unsigned first_node) {
  // The port name becomes a directory directly below usb1, so "1-3.1" gets no "1-3" hub above it.
  // Its interface is then ".../usb1/1-3.1/1-3.1:1.0".
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/" + device.port;
  const std::string interface = usb + "/" + device.port + ":1.0";
  // The conditional yields a temporary in either case, and binding it to this reference keeps it
  // alive to the end of the function.
  const std::vector<uint8_t>& blob =
      device.descriptors.empty() ? devsim::XuVideoUsbDescriptors(
                                       device.chip->config(), device.vendor_id, device.product_id)
                                 : device.descriptors;
  std::string record = Format("P: %s\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n", usb.c_str());
  record += Format("A: idVendor=%04x\nA: idProduct=%04x\nA: busnum=1\n", device.vendor_id,
                   device.product_id);
  record += "H: descriptors=" + Hex(blob) + "\n\n";
  record += Format("P: %s\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=uvcvideo\n",
                   interface.c_str());
  // Class 0e with subclass 01 is the USB code for a VideoControl interface.
  record += "A: bInterfaceNumber=00\nA: bInterfaceClass=0e\nA: bInterfaceSubClass=01\n\n";
  record += NodeRecord(interface, first_node, device.name);
  record += NodeRecord(interface, first_node + 1, device.name);
  if (!AddRecord(record)) return false;
  // The second node is attached only if the first succeeded. On failure the records already added
  // stay in the testbed.
  return AttachNode(first_node, std::make_unique<VideoNode>(device.chip, NodeFunction::kCapture,
                                                            device.name)) &&
         AttachNode(first_node + 1,
                    std::make_unique<VideoNode>(device.chip, NodeFunction::kMetadata, device.name));
}

bool VideoTestbed::AddVirtualNode(unsigned number, std::shared_ptr<devsim::XuVideoDevice> chip) {
  if (!AddRecord(NodeRecord("/devices/virtual", number, "Virtual Camera"))) return false;
  return AttachNode(number, std::make_unique<VideoNode>(std::move(chip), NodeFunction::kCapture,
                                                        "Virtual Camera"));
}

bool VideoTestbed::AddRecord(const std::string& record) {
  const std::string error = umockdev_support::AddRecords(testbed_.get(), record);
  if (error.empty()) return true;
  // Non-fatal, so the test goes on unless the caller checks the returned false.
  ADD_FAILURE() << "cannot add the record: " << error << "\n" << record;
  return false;
}

bool VideoTestbed::AttachNode(unsigned number, std::unique_ptr<VideoNode> node) {
  const std::string path = Format("/dev/video%u", number);
  if (const std::string error =
          umockdev_support::AttachIoctl(testbed_.get(), path, node->Handler());
      !error.empty()) {
    ADD_FAILURE() << "cannot attach to " << path << ": " << error;
    return false;
  }
  // Ownership is taken only after a successful attach; on failure the node is destroyed on return.
  // The move leaves the object at its address, so the pointer held by the signal stays valid.
  nodes_[number] = std::move(node);
  return true;
}

}  // namespace video_testing
