/*
 * Packs the four fields of a KSP_NODE block into a fixed byte array and reads them back. Both
 * directions shift single bytes, so the layout does not depend on the host's byte order or on
 * struct padding, and the input needs no alignment.
 */
#include "platform/ks_node_block.h"

#include <cstring>

namespace platform {
namespace {

void PutLe32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

std::array<uint8_t, kKsPNodeSize> BuildKsPNode(const Guid& set, uint32_t id, uint32_t flags,
                                               uint32_t node_id) {
  // Zero-initialised, so the reserved bytes 28 to 31, which no write below touches, go out as
  // zero.
  std::array<uint8_t, kKsPNodeSize> block{};
  std::memcpy(block.data(), set.bytes.data(), set.bytes.size());
  PutLe32(block.data() + kKsPNodeIdOffset, id);
  PutLe32(block.data() + kKsPNodeFlagsOffset, flags);
  PutLe32(block.data() + kKsPNodeNodeIdOffset, node_id);
  return block;
}

KsPNodeFields ParseKsPNode(std::span<const uint8_t> property) {
  KsPNodeFields fields;
  // A longer block is accepted and its extra bytes are ignored.
  if (property.size() < kKsPNodeSize) return fields;
  std::memcpy(fields.set.bytes.data(), property.data(), fields.set.bytes.size());
  fields.id = GetLe32(property.data() + kKsPNodeIdOffset);
  fields.flags = GetLe32(property.data() + kKsPNodeFlagsOffset);
  fields.node_id = GetLe32(property.data() + kKsPNodeNodeIdOffset);
  fields.valid = true;
  return fields;
}

}  // namespace platform
