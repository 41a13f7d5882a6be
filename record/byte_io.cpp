/*
 * Builds each wider field from two narrower ones, low half first, so byte order is settled in U16
 * alone. Reads all come down to U8 or Raw, which ask Have before moving the offset. One failure
 * there sticks, so values count only if ok() still holds at the end.
 */
#include "record/byte_io.h"

namespace record {

void ByteWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value));
  U16(static_cast<uint16_t>(value >> 16));
}

void ByteWriter::U64(uint64_t value) {
  U32(static_cast<uint32_t>(value));
  U32(static_cast<uint32_t>(value >> 32));
}

void ByteWriter::Blob(std::span<const uint8_t> data) {
  U32(static_cast<uint32_t>(data.size()));
  Raw(data);
}

void ByteWriter::Text(std::string_view text) {
  Blob({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Counts from the start of the buffer, not of the last field.
void ByteWriter::PadTo4() {
  while (bytes_.size() % 4 != 0) U8(0);
}

bool ByteReader::Have(size_t n) {
  // `offset_` never passes the size, so the subtraction cannot wrap, while `offset_ + n` could for
  // a huge `n`.
  if (ok_ && data_.size() - offset_ >= n) return true;
  ok_ = false;
  return false;
}

uint8_t ByteReader::U8() {
  if (!Have(1)) return 0;
  return data_[offset_++];
}

uint16_t ByteReader::U16() {
  // Read in its own statement because the operands of | have no fixed order.
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | (U8() << 8));
}

uint32_t ByteReader::U32() {
  const uint32_t low = U16();
  return low | (uint32_t{U16()} << 16);
}

uint64_t ByteReader::U64() {
  const uint64_t low = U32();
  return low | (uint64_t{U32()} << 32);
}

std::span<const uint8_t> ByteReader::Raw(size_t n) {
  if (!Have(n)) return {};
  const std::span<const uint8_t> out = data_.subspan(offset_, n);
  offset_ += n;
  return out;
}

std::vector<uint8_t> ByteReader::Blob() {
  const uint32_t size = U32();
  const std::span<const uint8_t> bytes = Raw(size);
  return {bytes.begin(), bytes.end()};
}

std::string ByteReader::Text() {
  const std::vector<uint8_t> bytes = Blob();
  return {bytes.begin(), bytes.end()};
}

}  // namespace record
