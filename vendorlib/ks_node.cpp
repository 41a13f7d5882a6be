/*
 * Packs extension-unit transfers and probes into a node property block and returns the filter
 * control's result unchanged.
 */
#include "vendorlib/ks_node.h"

namespace vendorlib {
platform::Guid GuidFromRegistryForm(std::string_view text) {
  return platform::Guid::Parse(text).value_or(platform::Guid{});
}

int32_t XuTransfer(platform::KsFilterControl& control, const platform::Guid& set, uint32_t selector,
                   XuDirection direction, uint32_t node_id, std::span<uint8_t> data) {
  const uint32_t flags = direction == XuDirection::kGet ? kXuGetFlags : kXuSetFlags;
  const auto property = BuildKsPNode(set, selector, flags, node_id);
  // Needed by the call but not passed on, so the caller sees only the result value.
  uint32_t bytes_returned = 0;
  return control.KsProperty(property, data, bytes_returned);
}

int32_t XuSupportQuery(platform::KsFilterControl& control, const platform::Guid& set,
                       uint32_t node_index) {
  // With the set-support flag the question concerns the whole property set, hence selector 0.
  const auto property = BuildKsPNode(set, 0, kXuSupportFlags, node_index);
  uint32_t bytes_returned = 0;
  return control.KsProperty(property, {}, bytes_returned);
}

}  // namespace vendorlib
