#pragma once

#include "platform/video_backend.h"

namespace platform {

// Video capture filters through V4L2 and the uvcvideo driver. The listing holds one entry per
// USB video interface that has a capture node (/sys/class/video4linux, VIDIOC_QUERYCAP device
// caps with video capture); its friendly name is the node's V4L2 name (else the card name), its
// device path is built from the USB device (UsbVideoDevicePath), not from the node number.
// A bound filter's topology nodes are the interface's extension units, parsed from the USB
// device's sysfs `descriptors`: node index = the unit's position. Its controls are reached
// with UVCIOC_CTRL_QUERY. Broadcast receivers and vendor property sets on the filter have no
// Linux counterpart: that category lists nothing and those calls answer kNotSupported.
class V4l2VideoBackend final : public VideoBackend {
 public:
  std::vector<VideoDeviceEntry> List(VideoCategory category) override;
  std::shared_ptr<CaptureFilter> Bind(VideoCategory category, const std::string& key) override;
};

}  // namespace platform
