/*
 * Assembles the simulated capture device as one USB face from a session's video and HID backends,
 * and puts fresh devices behind it after a re-plug. Build binds the first capture filter it can,
 * opens the HID chips, numbers interfaces and endpoints in one sequence and adds the resulting
 * functions to the face. The SessionFace shares those functions with the face, so Reconnect can
 * swap the chip or filter inside them while the face stays the same. BareFace needs no session:
 * its single function describes itself and stalls requests.
 */
#include "apps/usb-face/face_builder.h"

#include "devsim/audio_variants.h"
#include "devsim/sim_machine.h"
#include "devsim/xu_video_device.h"

namespace usb_face_app {
namespace {

// The extension units a simulated capture filter may carry.
std::vector<platform::Guid> KnownUnits() {
  return {devsim::XuUnitGuid(devsim::XuUnitKind::kNative),
          devsim::XuUnitGuid(devsim::XuUnitKind::k2595),
          devsim::XuUnitGuid(devsim::XuUnitKind::kBlock), devsim::ProductAudioXuGuid(),
          devsim::ForeignXuGuid()};
}

// The simulated machine also lists a keyboard and a mouse; Build must skip them, or they would
// become interfaces of the capture device.
bool IsOtherDevice(const std::string& path) {
  return path == devsim::kSimKeyboardPath || path == devsim::kSimMousePath;
}

// Null when the open yields no connection; the reason is dropped, so Build skips the chip and
// Reconnect words its own error.
std::shared_ptr<platform::HidConnection> OpenChip(platform::HidBackend& hid,
                                                  const std::string& path) {
  platform::HidOpenOptions options;
  options.read = true;
  options.write = true;
  platform::HidOpenResult opened = hid.Open(path, options);
  return std::shared_ptr<platform::HidConnection>(std::move(opened.connection));
}

// A vendor-specific interface with no endpoints and no requests.
class BareInterface final : public usbface::UsbFunction {
 public:
  void AppendDescriptors(std::vector<uint8_t>& out, usbface::UsbSpeed) const override {
    // The first byte is the length of these nine bytes. Interface number 0 and class 0xFF must
    // agree with Interfaces(); the fixed number suits a face with no other function.
    out.insert(out.end(), {9, 0x04, 0, 0, 0, 0xFF, 0, 0, 0});
  }
  std::vector<usbface::InterfaceInfo> Interfaces() const override { return {{0, 0xFF, 0, 0}}; }
  std::vector<usbface::EndpointInfo> Endpoints(usbface::UsbSpeed) const override { return {}; }
  usbface::ControlAnswer Control(const usbface::SetupPacket&, std::span<const uint8_t>) override {
    return usbface::ControlAnswer::Stall();
  }
};

}  // namespace

std::unique_ptr<SessionFace> SessionFace::Build(const platform::DeviceBackends& backends,
                                                usbface::UsbSpeed speed, std::string& error) {
  auto built = std::unique_ptr<SessionFace>(new SessionFace);
  usbface::FaceIdentity identity;
  identity.manufacturer = "Capture";
  identity.product = "HDMI-CAPTURE";
  uint8_t next_interface = 0;
  uint8_t next_endpoint = 1;
  std::vector<std::shared_ptr<usbface::UsbFunction>> functions;

  if (backends.video) {
    for (const platform::VideoDeviceEntry& entry :
         backends.video->List(platform::VideoCategory::kVideoInput)) {
      // The key is kept in video_key_, because Reconnect binds the same filter by it on the new
      // backends.
      const std::string key = entry.device_path.empty() ? entry.friendly_name : entry.device_path;
      auto filter = backends.video->Bind(platform::VideoCategory::kVideoInput, key);
      if (!filter) continue;
      built->video_key_ = key;
      built->video_ = std::make_shared<usbface::UvcFunction>(
          filter, usbface::FindExtensionUnits(*filter, KnownUnits()), next_interface,
          next_endpoint);
      identity.vendor_id = devsim::kSimVendorChipVendorId;
      identity.product_id = devsim::kSimVendorChipProductId;
      // The video function takes two interface numbers and one endpoint number. With it, the first
      // HID chip gets interface 2 and endpoint 2; without it, 0 and 1.
      next_interface = static_cast<uint8_t>(next_interface + 2);
      ++next_endpoint;
      functions.push_back(built->video_);
      break;
    }
  }
  if (backends.hid) {
    for (const platform::HidInterfaceInfo& info :
         backends.hid->Enumerate().value_or(std::vector<platform::HidInterfaceInfo>{})) {
      if (IsOtherDevice(info.path)) continue;
      std::shared_ptr<platform::HidConnection> chip = OpenChip(*backends.hid, info.path);
      if (!chip) continue;
      std::vector<uint8_t> descriptor = chip->ReportDescriptor().value_or(std::vector<uint8_t>{});
      // Chips that report attributes override the IDs set for the video function, and the last
      // such chip wins.
      if (const auto attributes = chip->Attributes()) {
        identity.vendor_id = attributes->vendor_id;
        identity.product_id = attributes->product_id;
        identity.release = attributes->version_number;
      }
      auto function = std::make_shared<usbface::HidFunction>(chip, std::move(descriptor),
                                                             next_interface, next_endpoint);
      built->hid_.push_back({info.path, function});
      functions.push_back(function);
      ++next_interface;
      ++next_endpoint;
    }
  }
  if (functions.empty()) {
    error = "the simulated machine has no capture device (is it unplugged?)";
    return nullptr;
  }
  // The face is created only now because the loops above settle the identity. Functions are added
  // in the order their interfaces were numbered, video first.
  built->face_ = std::make_unique<usbface::UsbFace>(identity, speed);
  for (auto& function : functions) built->face_->AddFunction(function);
  return built;
}

// Runs after the session is held again and before the link attaches the face. On false, slots
// before the failing one already hold new chips; the caller then stops serving.
bool SessionFace::Reconnect(const platform::DeviceBackends& backends, std::string& error) {
  for (HidSlot& slot : hid_) {
    std::shared_ptr<platform::HidConnection> chip =
        backends.hid ? OpenChip(*backends.hid, slot.path) : nullptr;
    if (!chip) {
      error = slot.path + " is not there after the re-plug";
      return false;
    }
    slot.function->SetChip(std::move(chip));
  }
  // A session without a capture filter at Build has nothing to rebind, so a missing video backend
  // is an error only when video_ is set.
  if (video_) {
    auto filter = backends.video
                      ? backends.video->Bind(platform::VideoCategory::kVideoInput, video_key_)
                      : nullptr;
    if (!filter) {
      error = "the capture filter is not there after the re-plug";
      return false;
    }
    video_->SetFilter(std::move(filter));
  }
  return true;
}

std::unique_ptr<usbface::UsbFace> BareFace(uint16_t vendor_id, uint16_t product_id,
                                           usbface::UsbSpeed speed) {
  usbface::FaceIdentity identity;
  identity.vendor_id = vendor_id;
  identity.product_id = product_id;
  auto face = std::make_unique<usbface::UsbFace>(identity, speed);
  face->AddFunction(std::make_shared<BareInterface>());
  return face;
}

}  // namespace usb_face_app
