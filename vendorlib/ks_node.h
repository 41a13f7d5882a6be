#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/guid.h"
#include "platform/ks_node_block.h"
#include "platform/video_backend.h"

namespace vendorlib {

// Parses a GUID constant written in registry form; an unparsable text gives the zero GUID.
platform::Guid GuidFromRegistryForm(std::string_view text);

// Property set of the native extension unit.
inline const platform::Guid kNativeXuGuid =
    GuidFromRegistryForm("{5A215226-3289-4156-894A-5C557CDF9664}");
// Property set of the 2595 extension unit (also the set of its memory protocol).
inline const platform::Guid kXu2595Guid =
    GuidFromRegistryForm("{AAB8F252-8ED1-4972-8CED-96B17F04408B}");
// Property set of the block extension unit.
inline const platform::Guid kBlockXuGuid =
    GuidFromRegistryForm("{C66D125B-0480-0844-8C26-B8363A84DE63}");
// Node type of an extension unit in a filter's topology (KSNODETYPE_DEV_SPECIFIC).
inline const platform::Guid kNodeTypeDevSpecific =
    GuidFromRegistryForm("{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}");
// Video capture device category (CLSID_VideoInputDeviceCategory).
inline const platform::Guid kVideoInputDeviceCategory =
    GuidFromRegistryForm("{860BB310-5D01-11D0-BD3B-00A0C911CE86}");
// Broadcast receiver component category (KSCATEGORY_BDA_RECEIVER_COMPONENT).
inline const platform::Guid kBdaReceiverComponentCategory =
    GuidFromRegistryForm("{FD0A5AF4-B41D-11D2-9C95-00C04F7971E0}");

// Flags of the extension-unit property calls.
constexpr uint32_t kXuGetFlags = platform::kKsPropertyGet | platform::kKsPropertyTopology;
constexpr uint32_t kXuSetFlags = platform::kKsPropertySet | platform::kKsPropertyTopology;
constexpr uint32_t kXuSupportFlags =
    platform::kKsPropertySetSupport | platform::kKsPropertyTopology;

// The KSP_NODE block belongs to the platform's property-call contract.
using platform::BuildKsPNode;
using platform::kKsPNodeSize;
using platform::KsPNodeFields;
using platform::ParseKsPNode;

enum class XuDirection { kGet, kSet };

// One extension-unit transfer: a get (fills `data`) or a set (sends `data`) of control
// `selector` of the unit `node_id` of property set `set`. Returns the call's HRESULT-style
// value (0 or above is success). The caller owns `data`.
int32_t XuTransfer(platform::KsFilterControl& control, const platform::Guid& set, uint32_t selector,
                   XuDirection direction, uint32_t node_id, std::span<uint8_t> data);

// The support query of an extension-unit probe: Id 0, set-support flags, no data, on the node
// with index `node_index`. Returns the call's HRESULT-style value.
int32_t XuSupportQuery(platform::KsFilterControl& control, const platform::Guid& set,
                       uint32_t node_index);

}  // namespace vendorlib
