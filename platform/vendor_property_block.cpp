/*
 * Converts the head of a vendor property block between struct and bytes, with the GUID first, the
 * id at 16 and the flags at 20, after checking that the whole head fits.
 */
#include "platform/vendor_property_block.h"

#include <algorithm>

namespace platform {
namespace {
constexpr size_t kIdOffset = 16;
constexpr size_t kFlagsOffset = 20;
}  // namespace

void PutLe32(std::span<uint8_t> out, uint32_t value) {
  // Lowest byte first, so 0x0102 becomes 02 01 00 00; a span under four bytes gets just the low
  // ones.
  for (size_t i = 0; i < 4 && i < out.size(); ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(std::span<const uint8_t> in) {
  uint32_t value = 0;
  // Bytes the span lacks count as zero: 34 12 alone reads as 0x1234.
  for (size_t i = 0; i < 4 && i < in.size(); ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

void PutVendorPropertyHeader(std::span<uint8_t> block, const VendorPropertyHeader& header) {
  if (block.size() < kVendorPropertyHeaderSize) return;
  std::copy(header.set.bytes.begin(), header.set.bytes.end(), block.begin());
  PutLe32(block.subspan(kIdOffset), header.id);
  PutLe32(block.subspan(kFlagsOffset), header.flags);
}

std::optional<VendorPropertyHeader> ReadVendorPropertyHeader(std::span<const uint8_t> block) {
  if (block.size() < kVendorPropertyHeaderSize) return std::nullopt;
  VendorPropertyHeader header;
  std::copy_n(block.begin(), header.set.bytes.size(), header.set.bytes.begin());
  header.id = GetLe32(block.subspan(kIdOffset));
  header.flags = GetLe32(block.subspan(kFlagsOffset));
  return header;
}

}  // namespace platform
