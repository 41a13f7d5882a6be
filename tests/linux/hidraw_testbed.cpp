#include "hidraw_testbed.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hid/report_lengths.h"

namespace hidraw_testing {
namespace {

constexpr unsigned kHidrawMajor = 243;
constexpr uid_t kNobody = 65534;

using umockdev_support::Format;

// The device as umockdev-record would write it: USB device, its interface, the HID device and
// the hidraw node with its device number.
std::string SysfsRecord(unsigned number, const platform::HidAttributes& ids) {
  const unsigned port = number + 1;
  const std::string usb = Format("/devices/pci0000:00/0000:00:14.0/usb1/1-%u", port);
  const std::string interface = Format("%s/1-%u:1.0", usb.c_str(), port);
  const std::string hid = Format("%s/0003:%04X:%04X.%04X", interface.c_str(), ids.vendor_id,
                                 ids.product_id, number + 1);
  std::string record;
  record += Format("P: %s\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n", usb.c_str());
  record += Format("A: idVendor=%04x\nA: idProduct=%04x\nA: bcdDevice=%04x\n\n", ids.vendor_id,
                   ids.product_id, ids.version_number);
  record += Format("P: %s\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n", interface.c_str());
  record += Format("P: %s\nE: SUBSYSTEM=hid\nE: HID_ID=0003:%08X:%08X\n\n", hid.c_str(),
                   ids.vendor_id, ids.product_id);
  record += Format("P: %s/hidraw/hidraw%u\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw%u\n",
                   hid.c_str(), number, number);
  record += Format("E: MAJOR=%u\nE: MINOR=%u\nA: dev=%u:%u\nN: hidraw%u\n\n", kHidrawMajor, number,
                   kHidrawMajor, number, number);
  return record;
}

// The outcome of one ioctl: its return value and errno, and the client's memory it worked on
// (written back to the client when the call completes).
struct IoctlReply {
  long result = -1;
  int error = 0;
  GObjectPtr<UMockdevIoctlData> data;
};

IoctlReply Failed(int error) {
  IoctlReply reply;
  reply.error = error;
  return reply;
}

IoctlReply Done(IoctlReply reply, long result) {
  reply.result = result;
  reply.error = 0;
  return reply;
}

// Copies `length` bytes of the client's memory behind the ioctl's pointer argument.
IoctlReply Resolve(UMockdevIoctlData* arg, size_t length) {
  IoctlReply reply;
  reply.data = umockdev_support::ResolveIoctlData(arg, 0, length);
  if (!reply.data) return Failed(EFAULT);
  return reply;
}

// The request number with its size field cleared, to match the variable-length requests.
constexpr unsigned long WithoutSize(unsigned long request) {
  return request & ~(static_cast<unsigned long>(_IOC_SIZEMASK) << _IOC_SIZESHIFT);
}

IoctlReply DescriptorSize(devsim::SimHidDevice& device, UMockdevIoctlData* arg) {
  IoctlReply reply = Resolve(arg, sizeof(int));
  if (!reply.data) return reply;
  const int size = static_cast<int>(device.ReportDescriptor().size());
  std::memcpy(reply.data->data, &size, sizeof size);
  return Done(std::move(reply), 0);
}

// Like the kernel: the caller's size field says how much to copy; more than the largest
// descriptor is refused.
IoctlReply Descriptor(devsim::SimHidDevice& device, UMockdevIoctlData* arg) {
  IoctlReply reply = Resolve(arg, sizeof(hidraw_report_descriptor));
  if (!reply.data) return reply;
  hidraw_report_descriptor request{};
  std::memcpy(&request.size, reply.data->data, sizeof request.size);
  if (request.size > HID_MAX_DESCRIPTOR_SIZE - 1) return Failed(EINVAL);
  const std::vector<uint8_t> descriptor = device.ReportDescriptor();
  const size_t n = std::min<size_t>(descriptor.size(), request.size);
  std::memcpy(reply.data->data + offsetof(hidraw_report_descriptor, value), descriptor.data(), n);
  return Done(std::move(reply), 0);
}

IoctlReply RawInfo(devsim::SimHidDevice& device, UMockdevIoctlData* arg) {
  IoctlReply reply = Resolve(arg, sizeof(hidraw_devinfo));
  if (!reply.data) return reply;
  const platform::HidAttributes attributes = device.Attributes();
  hidraw_devinfo info{};
  info.bustype = BUS_USB;
  info.vendor = static_cast<int16_t>(attributes.vendor_id);
  info.product = static_cast<int16_t>(attributes.product_id);
  std::memcpy(reply.data->data, &info, sizeof info);
  return Done(std::move(reply), 0);
}

// The kernel takes 2 to HID_MAX_BUFFER_SIZE bytes and returns how many the device sent: the
// report, as long as its report descriptor declares it, however much more was asked for (the
// kernel through a real USB device shows it so).
IoctlReply GetReport(devsim::SimHidDevice& device, int refusal_errno, UMockdevIoctlData* arg,
                     size_t length, bool feature) {
  if (length < 2) return Failed(EINVAL);
  IoctlReply reply = Resolve(arg, length);
  if (!reply.data) return reply;
  const auto requested = static_cast<uint32_t>(length);
  const uint8_t id = reply.data->data[0];
  const bool ok = feature ? device.GetFeatureReport(reply.data->data, length, requested)
                          : device.GetInputReport(reply.data->data, length, requested);
  if (!ok) return Failed(refusal_errno);
  const hid::ReportLengths lengths = hid::ReportLengthsById(device.ReportDescriptor());
  const auto& kind =
      lengths[hid::KindIndex(feature ? hid::ReportKind::kFeature : hid::ReportKind::kInput)];
  const auto report = kind.find(id);
  const size_t sent = report == kind.end() ? length : std::min<size_t>(length, report->second);
  return Done(std::move(reply), static_cast<long>(sent));
}

IoctlReply SetReport(devsim::SimHidDevice& device, int refusal_errno, UMockdevIoctlData* arg,
                     size_t length, bool feature) {
  if (length < 2) return Failed(EINVAL);
  IoctlReply reply = Resolve(arg, length);
  if (!reply.data) return reply;
  const bool ok = feature ? device.SetFeatureReport(reply.data->data, length)
                          : device.SetOutputReport(reply.data->data, length);
  return ok ? Done(std::move(reply), static_cast<long>(length)) : Failed(refusal_errno);
}

IoctlReply AnswerIoctl(devsim::SimHidDevice& device, int refusal_errno, unsigned long request,
                       UMockdevIoctlData* arg) {
  if (request == HIDIOCGRDESCSIZE) return DescriptorSize(device, arg);
  if (request == HIDIOCGRDESC) return Descriptor(device, arg);
  if (request == HIDIOCGRAWINFO) return RawInfo(device, arg);
  const size_t length = _IOC_SIZE(request);
  switch (WithoutSize(request)) {
    case WithoutSize(HIDIOCGINPUT(0)):
      return GetReport(device, refusal_errno, arg, length, false);
    case WithoutSize(HIDIOCSOUTPUT(0)):
      return SetReport(device, refusal_errno, arg, length, false);
    case WithoutSize(HIDIOCGFEATURE(0)):
      return GetReport(device, refusal_errno, arg, length, true);
    case WithoutSize(HIDIOCSFEATURE(0)):
      return SetReport(device, refusal_errno, arg, length, true);
    default:
      return Failed(ENOTTY);
  }
}

}  // namespace

HidrawNode::HidrawNode(std::shared_ptr<devsim::SimHidDevice> device)
    : device_(std::move(device)), refusal_errno_(EPIPE), handler_(umockdev_ioctl_base_new()) {
  signal_id_ =
      g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(&HidrawNode::OnIoctl), this);
}

HidrawNode::~HidrawNode() {
  g_signal_handler_disconnect(handler_.get(), signal_id_);
  std::lock_guard wait_for_answers(answering_);
}

// Every request is completed here, also when answering it throws, so that the client never
// waits for an answer that does not come.
gboolean HidrawNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  auto* node = static_cast<HidrawNode*>(self);
  std::lock_guard answering(node->answering_);
  IoctlReply reply;
  try {
    reply =
        AnswerIoctl(*node->device_, node->refusal_errno_, umockdev_ioctl_client_get_request(client),
                    umockdev_ioctl_client_get_arg(client));
  } catch (...) {
    reply = Failed(EIO);
  }
  umockdev_ioctl_client_complete(client, reply.result, reply.error);
  return TRUE;
}

HidrawTestbed::HidrawTestbed() : testbed_(umockdev_testbed_new()) {}

// Detaches every handler before the nodes go, so that the testbed's worker thread can no longer
// reach them.
HidrawTestbed::~HidrawTestbed() {
  for (const auto& [path, node] : nodes_) umockdev_support::DetachIoctl(testbed_.get(), path);
  nodes_.clear();
}

std::string HidrawTestbed::Add(unsigned number, std::shared_ptr<devsim::SimHidDevice> device) {
  const std::string path = "/dev/hidraw" + std::to_string(number);
  const std::string record = SysfsRecord(number, device->Attributes());
  if (const std::string error = umockdev_support::AddRecords(testbed_.get(), record);
      !error.empty()) {
    ADD_FAILURE() << "cannot add " << path << ": " << error;
    return "";
  }
  auto node = std::make_unique<HidrawNode>(std::move(device));
  if (const std::string error =
          umockdev_support::AttachIoctl(testbed_.get(), path, node->Handler());
      !error.empty()) {
    ADD_FAILURE() << "cannot attach to " << path << ": " << error;
    return "";
  }
  nodes_[path] = std::move(node);
  return path;
}

bool HidrawTestbed::SetNodeMode(const std::string& path, mode_t mode) const {
  return chmod((RootDir() + path).c_str(), mode) == 0;
}

// The preload library connects to the node's ioctl socket when the node is opened, and ends the
// process when it cannot; so another user needs write access to the sockets too.
bool HidrawTestbed::OpenToOtherUsers() const {
  const std::string root = RootDir();
  if (chmod(root.c_str(), 0755) != 0) return false;
  for (const auto& [path, node] : nodes_) {
    if (chmod((root + "/ioctl" + path).c_str(), 0666) != 0) return false;
  }
  return true;
}

std::string HidrawTestbed::RootDir() const {
  GCharPtr root(umockdev_testbed_get_root_dir(testbed_.get()));
  return root.get();
}

bool RunAsOtherUser(const std::function<void()>& work) {
  bool ran = false;
  std::thread other_user([&] {
    if (geteuid() == 0) {
      setfsuid(kNobody);
      if (setfsuid(static_cast<uid_t>(-1)) != static_cast<int>(kNobody)) return;
    }
    work();
    ran = true;
  });
  other_user.join();
  return ran;
}

}  // namespace hidraw_testing
