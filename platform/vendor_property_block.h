#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/guid.h"

namespace platform {

// The head of a vendor property block, the one buffer a vendor property call passes as both
// its request and its answer: the set's GUID, the property id and the flags (little-endian),
// then the set's own fields.
constexpr size_t kVendorPropertyHeaderSize = 24;
constexpr uint32_t kVendorPropertyGet = 0x00000001;
constexpr uint32_t kVendorPropertySet = 0x00000002;

struct VendorPropertyHeader {
  Guid set;
  uint32_t id = 0;
  uint32_t flags = 0;
};

// Writes `header` at the start of `block` (at least kVendorPropertyHeaderSize bytes).
void PutVendorPropertyHeader(std::span<uint8_t> block, const VendorPropertyHeader& header);
// The head of `block`; nothing when the block is shorter than a head.
std::optional<VendorPropertyHeader> ReadVendorPropertyHeader(std::span<const uint8_t> block);

// Little-endian 32-bit fields of the blocks.
void PutLe32(std::span<uint8_t> out, uint32_t value);
uint32_t GetLe32(std::span<const uint8_t> in);

}  // namespace platform
