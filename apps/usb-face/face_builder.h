#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device_session.h"
#include "usbface/hid_function.h"
#include "usbface/usb_face.h"
#include "usbface/uvc_function.h"

namespace usb_face_app {

// The capture device of a simulated session as one USB face: the video function of its capture
// filter (when it has one) and a HID interface for each of its HID chips. The chips are
// reopened from the session's backends after a re-plug (Reconnect).
class SessionFace {
 public:
  // Null with `error` when the session shows no capture device.
  static std::unique_ptr<SessionFace> Build(const platform::DeviceBackends& backends,
                                            usbface::UsbSpeed speed, std::string& error);

  usbface::UsbFace& Face() { return *face_; }
  // Takes the chips afresh from `backends` (a new machine after a re-plug). False with `error`
  // when one of them is no longer there.
  bool Reconnect(const platform::DeviceBackends& backends, std::string& error);

 private:
  struct HidSlot {
    std::string path;
    std::shared_ptr<usbface::HidFunction> function;
  };
  std::unique_ptr<usbface::UsbFace> face_;
  std::vector<HidSlot> hid_;
  std::string video_key_;
  std::shared_ptr<usbface::UvcFunction> video_;
};

// A face for a device that only shows itself on the bus (the audio module): one vendor-specific
// interface without endpoints.
std::unique_ptr<usbface::UsbFace> BareFace(uint16_t vendor_id, uint16_t product_id,
                                           usbface::UsbSpeed speed);

}  // namespace usb_face_app
