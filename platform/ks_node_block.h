#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/guid.h"

namespace platform {

// The 32-byte KSP_NODE property block that KsFilterControl::KsProperty takes for extension
// units: Set GUID, Id, Flags and NodeId (little-endian), then 4 reserved bytes.
constexpr size_t kKsPNodeSize = 32;
constexpr size_t kKsPNodeIdOffset = 16;
constexpr size_t kKsPNodeFlagsOffset = 20;
constexpr size_t kKsPNodeNodeIdOffset = 24;

std::array<uint8_t, kKsPNodeSize> BuildKsPNode(const Guid& set, uint32_t id, uint32_t flags,
                                               uint32_t node_id);

// The fields of a KSP_NODE block; `valid` is false when the block is shorter than 32 bytes.
struct KsPNodeFields {
  bool valid = false;
  Guid set;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t node_id = 0;
};
KsPNodeFields ParseKsPNode(std::span<const uint8_t> property);

}  // namespace platform
