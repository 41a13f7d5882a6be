/*
 * Narrows a backend's listing to named entries, binds filters by USB path and locates an extension
 * unit inside a filter. The node number ProbeExtensionUnit returns is a position in the whole
 * topology, counting nodes of other types too, because ProbeUnit is asked with that same number.
 */
#include "vendorlib/filter_discovery.h"

#include "vendorlib/library_types.h"

namespace vendorlib {

namespace {
constexpr std::string_view kUsbPathPrefix = "\\\\?\\usb";  // \\?\usb
}  // namespace

std::vector<platform::VideoDeviceEntry> ListCategory(platform::VideoBackend& backend,
                                                     platform::VideoCategory category) {
  std::vector<platform::VideoDeviceEntry> listing;
  for (platform::VideoDeviceEntry& entry : backend.List(category)) {
    if (entry.friendly_name.empty()) continue;
    // Tested after the name check, so unnamed entries do not use up places in the listing.
    if (listing.size() == kMaxListingEntries) break;
    listing.push_back(std::move(entry));
  }
  return listing;
}

bool IsUsbDevicePath(std::string_view path) {
  return path.starts_with(kUsbPathPrefix);
}

std::shared_ptr<platform::CaptureFilter> FindFilterByPath(platform::VideoBackend& backend,
                                                          platform::VideoCategory category,
                                                          const std::string& path) {
  if (!IsUsbDevicePath(path)) return nullptr;
  return backend.Bind(category, path);
}

std::optional<uint32_t> ProbeExtensionUnit(platform::CaptureFilter& filter,
                                           const platform::Guid& unit, ProbeWalk walk) {
  const std::vector<platform::TopologyNode> topology = filter.Topology();
  for (size_t index = 0; index < topology.size(); ++index) {
    if (topology[index] != platform::TopologyNode::kExtensionUnit) continue;
    const uint32_t node = static_cast<uint32_t>(index);
    if (filter.ProbeUnit(node, unit)) return node;
    // If nodes 1 and 2 are extension units and just node 2 answers, kFirstUnitOnly returns nothing
    // and kUntilAnswered returns 2.
    if (walk == ProbeWalk::kFirstUnitOnly) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vendorlib
