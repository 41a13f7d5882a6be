#pragma once

// Little-endian fields in and out of byte buffers. The reader never reads past its end: a field
// that does not fit fails the reader, and every later read fails too, so a parser checks once
// at the end of a record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace record {

class ByteWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Raw(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  // A length (32 bits) and the bytes.
  void Blob(std::span<const uint8_t> data);
  void Text(std::string_view text);
  // Zero bytes up to the next multiple of four.
  void PadTo4();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // `n` bytes, or an empty span (and a failed reader) when fewer are left.
  std::span<const uint8_t> Raw(size_t n);
  std::vector<uint8_t> Blob();
  std::string Text();
  void Skip(size_t n) { Raw(n); }

  bool ok() const { return ok_; }
  size_t Left() const { return ok_ ? data_.size() - offset_ : 0; }
  size_t Offset() const { return offset_; }

 private:
  bool Have(size_t n);

  std::span<const uint8_t> data_;
  size_t offset_ = 0;
  bool ok_ = true;
};

}  // namespace record
