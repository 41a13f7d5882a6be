/*
 * Lists hidraw nodes through libudev and carries HID reports over an opened node with ioctls.
 * Enumerate yields paths, Open turns one path into a connection that owns the descriptor, and each
 * report call is then one ioctl on it. Input and feature reads share one routine, output and
 * feature writes another, and only the request number differs. Reads go through a buffer that
 * belongs to the connection and has no lock, so two reads on one connection must not run at the
 * same time.
 */
#include "platform/linux/hidraw_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/linux/udev_ptr.h"
#include "platform/linux/unique_fd.h"

namespace platform {
namespace {

// The hidraw ioctls carry the transfer length in the 14-bit size field of the request number.
constexpr uint32_t kMaxIoctlLength = (1u << _IOC_SIZEBITS) - 1;

class HidrawConnection final : public HidConnection {
 public:
  // The scratch buffer has the largest length a request number can encode, 16383 bytes for 14
  // bits, so no read that passes the length check can overrun it.
  explicit HidrawConnection(UniqueFd fd) : fd_(std::move(fd)), scratch_(kMaxIoctlLength) {}

  std::optional<HidAttributes> Attributes() override {
    hidraw_devinfo info{};
    if (ioctl(fd_.get(), HIDIOCGRAWINFO, &info) < 0) return std::nullopt;
    HidAttributes attributes;
    attributes.vendor_id = static_cast<uint16_t>(info.vendor);
    attributes.product_id = static_cast<uint16_t>(info.product);
    // HIDIOCGRAWINFO does not report a release number, so it comes from sysfs; when that lookup
    // fails the field is 0 and the call still succeeds.
    attributes.version_number = ReleaseNumber();
    return attributes;
  }

  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    int size = 0;
    if (ioctl(fd_.get(), HIDIOCGRDESCSIZE, &size) < 0) return std::nullopt;
    // The kernel struct has room for HID_MAX_DESCRIPTOR_SIZE bytes, and the size is used below as
    // the end of the copied range.
    if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) return std::nullopt;
    hidraw_report_descriptor descriptor{};
    // HIDIOCGRDESC reads this field to learn how many bytes to fill in, so it must be set before
    // the call.
    descriptor.size = static_cast<uint32_t>(size);
    if (ioctl(fd_.get(), HIDIOCGRDESC, &descriptor) < 0) return std::nullopt;
    return std::vector<uint8_t>(descriptor.value, descriptor.value + descriptor.size);
  }

  Status GetInputReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) override {
    return GetReport(buffer, buffer_size, requested_length, /*feature=*/false);
  }
  Status SetOutputReport(const uint8_t* report, size_t length) override {
    return SetReport(report, length, /*feature=*/false);
  }
  Status GetFeatureReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) override {
    return GetReport(buffer, buffer_size, requested_length, /*feature=*/true);
  }
  Status SetFeatureReport(const uint8_t* report, size_t length) override {
    return SetReport(report, length, /*feature=*/true);
  }

 private:
  // The kernel answers into a buffer of the requested length; the answer goes through a scratch
  // buffer (allocated once, at open) so that no more than the caller's buffer holds is kept.
  Status GetReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length, bool feature) {
    // One byte is the minimum because buffer[0] is read below as the report number.
    if (buffer == nullptr || buffer_size == 0) return Status::DoesNotFit();
    // A length over the limit would spill out of the size field into the neighbouring bits of the
    // request number.
    if (requested_length == 0 || requested_length > kMaxIoctlLength) return Status::DoesNotFit();
    // Clears what an earlier read left behind, but only the part this request can use.
    std::memset(scratch_.data(), 0, requested_length);
    // hidraw takes the number of the wanted report from the first byte; 0 stands for a device
    // without numbered reports.
    scratch_[0] = buffer[0];
    const unsigned long request =
        feature ? HIDIOCGFEATURE(requested_length) : HIDIOCGINPUT(requested_length);
    const int got = ioctl(fd_.get(), request, scratch_.data());
    if (got < 0) return Status::FromErrno(errno);
    // The smallest of the three lengths wins: 64 bytes received for a 20-byte buffer copy 20.
    // Bytes of the caller's buffer past the copied part keep their old content.
    const size_t keep = std::min<size_t>({static_cast<size_t>(got), buffer_size, requested_length});
    std::memcpy(buffer, scratch_.data(), keep);
    return Status();
  }

  // The device went away (ENODEV once hidraw has seen the disconnect, ESHUTDOWN from the USB
  // core while it goes), did not answer in time, or answered with an error (a stall, a protocol
  // error): Status::FromErrno tells them apart.
  Status SetReport(const uint8_t* report, size_t length, bool feature) {
    // The first byte of the report is its number, so a valid length counts that byte too.
    if (report == nullptr || length == 0 || length > kMaxIoctlLength) return Status::DoesNotFit();
    const auto len = static_cast<uint32_t>(length);
    const unsigned long request = feature ? HIDIOCSFEATURE(len) : HIDIOCSOUTPUT(len);
    // The ioctl takes a non-const pointer but only reads from it.
    if (ioctl(fd_.get(), request, const_cast<uint8_t*>(report)) < 0) {
      return Status::FromErrno(errno);
    }
    return Status();
  }

  // bcdDevice of the USB device above the node, or 0 when there is none to read.
  uint16_t ReleaseNumber() const {
    // The connection keeps no path, so the node is found again in udev by the device number of the
    // open descriptor.
    struct stat st {};
    if (fstat(fd_.get(), &st) < 0) return 0;
    UdevPtr udev_ctx(udev_new());
    if (!udev_ctx) return 0;
    UdevDevicePtr node(udev_device_new_from_devnum(udev_ctx.get(), 'c', st.st_rdev));
    if (!node) return 0;
    // The parent is borrowed from `node`: it must not be released here and is valid only while
    // `node` lives.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(node.get(), "usb", "usb_device");
    const char* bcd = usb ? udev_device_get_sysattr_value(usb, "bcdDevice") : nullptr;
    unsigned value = 0;
    // The attribute is hexadecimal text: "0110" gives 0x0110.
    if (bcd == nullptr || std::sscanf(bcd, "%x", &value) != 1) return 0;
    return static_cast<uint16_t>(value);
  }

  UniqueFd fd_;
  std::vector<uint8_t> scratch_;
};

}  // namespace

bool ParseHidId(const char* hid_id, uint16_t& vendor_id, uint16_t& product_id) {
  if (hid_id == nullptr) return false;
  unsigned bus = 0, vendor = 0, product = 0;
  // The bus is parsed only to step over it. The outputs are written after all checks, so on false
  // the caller's values stay as they were.
  if (std::sscanf(hid_id, "%x:%x:%x", &bus, &vendor, &product) != 3) return false;
  if (vendor > 0xFFFF || product > 0xFFFF) return false;
  vendor_id = static_cast<uint16_t>(vendor);
  product_id = static_cast<uint16_t>(product);
  return true;
}

std::optional<std::vector<HidInterfaceInfo>> HidrawBackend::Enumerate() {
  UdevPtr udev_ctx(udev_new());
  if (!udev_ctx) return std::nullopt;
  UdevEnumeratePtr enumerate(udev_enumerate_new(udev_ctx.get()));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return std::nullopt;
  }
  // From here on an empty list means that the scan worked and found nothing; a udev failure has
  // already returned nullopt.
  std::vector<HidInterfaceInfo> interfaces;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevicePtr node(
        udev_device_new_from_syspath(udev_ctx.get(), udev_list_entry_get_name(entry)));
    // A device unplugged since the scan is skipped, and the rest of the listing goes on.
    if (!node) continue;
    const char* devnode = udev_device_get_devnode(node.get());
    if (devnode == nullptr) continue;
    HidInterfaceInfo info;
    info.path = devnode;
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(node.get(), "hid", nullptr);
    if (hid != nullptr) {
      // The result is ignored on purpose of listing the node anyway: without a readable HID_ID the
      // IDs keep their initial values.
      ParseHidId(udev_device_get_property_value(hid, "HID_ID"), info.vendor_id, info.product_id);
    }
    interfaces.push_back(std::move(info));
  }
  return interfaces;
}

HidOpenResult HidrawBackend::Open(const std::string& path, const HidOpenOptions& options) {
  int flags = O_RDWR | O_CLOEXEC;
  if (options.overlapped) flags |= O_NONBLOCK;
  UniqueFd fd(::open(path.c_str(), flags));
  if (!fd.valid()) {
    HidOpenResult failed;
    // Only missing permission and a missing node are told apart; a busy node (EBUSY), for
    // instance, ends up as kOther.
    failed.error = (errno == EACCES || errno == EPERM) ? HidOpenError::kAccessDenied
                   : (errno == ENOENT)                 ? HidOpenError::kNotFound
                                                       : HidOpenError::kOther;
    return failed;
  }
  HidOpenResult opened;
  opened.connection = std::make_unique<HidrawConnection>(std::move(fd));
  return opened;
}

}  // namespace platform
