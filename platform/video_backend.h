#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/device_error.h"
#include "platform/guid.h"

namespace platform {

// What one node of a capture filter's topology is. The library looks only for extension units.
enum class TopologyNode { kOther, kExtensionUnit };

// The requests an extension-unit control answers (the UVC class requests).
enum class XuRequest {
  kGetCur,   // reads the control's current value into the span
  kSetCur,   // writes the span to the control
  kGetLen,   // the control's length: two bytes, little-endian
  kGetInfo,  // the control's capabilities: one byte
};

// One control of an extension unit: the unit's topology node and the GUID it must carry (a node
// whose unit has another GUID refuses), and the control's selector.
struct XuControl {
  uint32_t node = 0;
  Guid unit;
  uint8_t selector = 0;
};

// The control side of one video capture (or broadcast receiver) filter: the extension units of
// its topology, and the vendor property sets its driver answers on the filter itself. Shared
// ownership: a device-table row and a late worker may both hold it.
class CaptureFilter {
 public:
  virtual ~CaptureFilter() = default;

  // The filter's topology, by node index.
  virtual std::vector<TopologyNode> Topology() = 0;

  // Whether the extension unit at `node` carries the GUID `unit` (the probe of a unit kind).
  virtual Status ProbeUnit(uint32_t node, const Guid& unit) = 0;

  // One request to an extension-unit control; `data` is the control's bytes (GET_CUR fills it,
  // SET_CUR sends it; its size is the control's length).
  virtual Status QueryXu(const XuControl& control, XuRequest request, std::span<uint8_t> data) = 0;

  // One call of a vendor property set on the filter itself. `block` is both the request and the
  // answer (vendor_property_block.h: set GUID, id, flags, then the set's own fields); a get
  // replaces it with the answer. Filters without vendor property sets answer kNotSupported.
  virtual Status VendorProperty(std::span<uint8_t> block) {
    (void)block;
    return Status::Failure(ErrorCause::kNotSupported);
  }
};

enum class VideoCategory {
  kVideoInput,   // video capture sources
  kBdaReceiver,  // broadcast receiver components
};

// One entry of a category listing.
struct VideoDeviceEntry {
  std::string friendly_name;  // empty entries are not listed
  std::string device_path;    // may be empty; USB devices' paths begin with "\\?\usb"
};

// Lists capture filters and binds them. Linux: V4L2 capture nodes of USB devices with their
// UVC extension units; broadcast receivers and vendor property sets have no Linux counterpart.
class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  virtual std::vector<VideoDeviceEntry> List(VideoCategory category) = 0;
  // The filter of the entry whose device path (or, without one, friendly name) is `key`;
  // null when none matches or it cannot be opened.
  virtual std::shared_ptr<CaptureFilter> Bind(VideoCategory category, const std::string& key) = 0;
};

}  // namespace platform
