#include "vendorlib/ks_node.h"

#include <cstring>

namespace vendorlib {
namespace {

void PutLe32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

platform::Guid GuidFromRegistryForm(std::string_view text) {
  return platform::Guid::Parse(text).value_or(platform::Guid{});
}

std::array<uint8_t, kKsPNodeSize> BuildKsPNode(const platform::Guid& set, uint32_t id,
                                               uint32_t flags, uint32_t node_id) {
  std::array<uint8_t, kKsPNodeSize> block{};
  std::memcpy(block.data(), set.bytes.data(), set.bytes.size());
  PutLe32(block.data() + kKsPNodeIdOffset, id);
  PutLe32(block.data() + kKsPNodeFlagsOffset, flags);
  PutLe32(block.data() + kKsPNodeNodeIdOffset, node_id);
  return block;
}

KsPNodeFields ParseKsPNode(std::span<const uint8_t> property) {
  KsPNodeFields fields;
  if (property.size() < kKsPNodeSize) return fields;
  std::memcpy(fields.set.bytes.data(), property.data(), fields.set.bytes.size());
  fields.id = GetLe32(property.data() + kKsPNodeIdOffset);
  fields.flags = GetLe32(property.data() + kKsPNodeFlagsOffset);
  fields.node_id = GetLe32(property.data() + kKsPNodeNodeIdOffset);
  fields.valid = true;
  return fields;
}

int32_t XuTransfer(platform::KsFilterControl& control, const platform::Guid& set, uint32_t selector,
                   XuDirection direction, uint32_t node_id, std::span<uint8_t> data) {
  const uint32_t flags = direction == XuDirection::kGet ? kXuGetFlags : kXuSetFlags;
  const auto property = BuildKsPNode(set, selector, flags, node_id);
  uint32_t bytes_returned = 0;
  return control.KsProperty(property, data, bytes_returned);
}

int32_t XuSupportQuery(platform::KsFilterControl& control, const platform::Guid& set,
                       uint32_t node_index) {
  const auto property = BuildKsPNode(set, 0, kXuSupportFlags, node_index);
  uint32_t bytes_returned = 0;
  return control.KsProperty(property, {}, bytes_returned);
}

}  // namespace vendorlib
