#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/guid.h"

namespace platform {

// Results of kernel-streaming calls: 0 (S_OK) or above is success, negative is failure.
constexpr int32_t kSOk = 0;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kENotImplemented = static_cast<int32_t>(0x80004001);
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057);

// KSPROPERTY flags used with extension units and vendor property sets.
constexpr uint32_t kKsPropertyGet = 0x00000001;
constexpr uint32_t kKsPropertySet = 0x00000002;
constexpr uint32_t kKsPropertySetSupport = 0x00000100;
constexpr uint32_t kKsPropertyTopology = 0x10000000;

// Node type of an extension unit in a filter's topology ("KSNODETYPE_DEV_SPECIFIC").
inline constexpr const char* kNodeTypeDevSpecific = "{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}";

// The control side of one video capture (or broadcast receiver) filter: its topology nodes and
// its property calls. Shared ownership: a device-table row and a late worker may both hold it.
class KsFilterControl {
 public:
  virtual ~KsFilterControl() = default;

  // Node types of the filter's topology, by node index.
  virtual std::vector<Guid> NodeTypes() = 0;

  // One property call. `property` is the property block as the caller built it: a 32-byte
  // KSP_NODE (Set GUID, Id, Flags, NodeId, Reserved) for extension units, or a vendor block
  // (Set GUID, Id, Flags, then the set's own fields) for filter property sets. A get fills
  // `data` and sets `bytes_returned`. Returns an HRESULT-style value.
  virtual int32_t KsProperty(std::span<const uint8_t> property, std::span<uint8_t> data,
                             uint32_t& bytes_returned) = 0;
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
  virtual std::shared_ptr<KsFilterControl> Bind(VideoCategory category, const std::string& key) = 0;
};

}  // namespace platform
