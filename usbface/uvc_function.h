#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/guid.h"
#include "platform/video_backend.h"
#include "usbface/usb_control.h"

namespace usbface {

// One extension unit the video function shows: its GUID and the node of the capture filter's
// topology that answers its controls.
struct FaceExtensionUnit {
  platform::Guid guid;
  uint32_t node = 0;
};

// The unit IDs the descriptors give: the camera terminal, the output terminal, and the
// extension units from kFirstExtensionUnitId on, in order.
constexpr uint8_t kCameraTerminalId = 1;
constexpr uint8_t kOutputTerminalId = 2;
constexpr uint8_t kFirstExtensionUnitId = 4;
// The length of the streaming interface's probe and commit controls (UVC 1.0).
constexpr uint16_t kProbeControlLength = 26;

// A UVC video function in front of one capture filter model: a video-control interface with a
// camera terminal, the filter's extension units in a chain and an output terminal, and a
// minimal video-streaming interface (one uncompressed format, one frame size, a bulk endpoint
// that never streams) whose probe and commit controls answer, so that a UVC driver binds it.
// The extension units' class requests (GET_CUR, SET_CUR, GET_LEN, GET_INFO, GET_MIN, GET_MAX,
// GET_RES, GET_DEF) go to the filter; requests it refuses end in a STALL.
class UvcFunction final : public UsbFunction {
 public:
  UvcFunction(std::shared_ptr<platform::CaptureFilter> filter, std::vector<FaceExtensionUnit> units,
              uint8_t first_interface, uint8_t endpoint_number);

  void AppendDescriptors(std::vector<uint8_t>& out, UsbSpeed speed) const override;
  std::vector<InterfaceInfo> Interfaces() const override;
  std::vector<EndpointInfo> Endpoints(UsbSpeed speed) const override;
  ControlAnswer Control(const SetupPacket& setup, std::span<const uint8_t> out) override;

  void SetFilter(std::shared_ptr<platform::CaptureFilter> filter) { filter_ = std::move(filter); }

 private:
  void AppendControlInterface(std::vector<uint8_t>& out) const;
  void AppendStreamingInterface(std::vector<uint8_t>& out, UsbSpeed speed) const;
  ControlAnswer UnitRequest(const SetupPacket& setup, std::span<const uint8_t> out);
  ControlAnswer StreamingRequest(const SetupPacket& setup, std::span<const uint8_t> out);

  std::shared_ptr<platform::CaptureFilter> filter_;
  std::vector<FaceExtensionUnit> units_;
  uint8_t control_interface_;
  uint8_t streaming_interface_;
  uint8_t endpoint_number_;
  std::array<uint8_t, kProbeControlLength> probe_{};
};

// The extension units of `filter` as a video function shows them: every extension-unit node of
// its topology whose GUID is one of `known` (the first that the node carries), in topology order.
std::vector<FaceExtensionUnit> FindExtensionUnits(platform::CaptureFilter& filter,
                                                  const std::vector<platform::Guid>& known);

}  // namespace usbface
