/*
 * Builds reproducible flash and MCU images in memory by painting layers: pseudo-random code first,
 * then the fixed fields over it. The order matters, since a later layer overwrites an earlier one.
 * The helpers drop whatever lies past the end, so small images need no special handling. A
 * separate function writes bytes to a file.
 */
#include "devsim/synthetic_images.h"

#include <algorithm>
#include <fstream>

namespace devsim {
namespace {

constexpr uint32_t kBootRegionEnd = kImageFlagBlock;
constexpr uint32_t kFlagBlockSize = 0x1000;
constexpr size_t kVersionLength = 16;
constexpr size_t kUsbStringChars = 12;

// xorshift32: a fixed sequence of bytes for a seed.
class ByteSequence {
 public:
  // Zero is replaced because xorshift would stay at zero forever.
  explicit ByteSequence(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  uint8_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// Fills [begin, end) of `image` (cut at its end) from `sequence`.
void FillCode(std::vector<uint8_t>& image, uint64_t begin, uint64_t end, ByteSequence& sequence) {
  end = std::min<uint64_t>(end, image.size());
  for (uint64_t at = begin; at < end; ++at) image[at] = sequence.Next();
}

void PutBe32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) {
    // Most significant byte first: 0x00012000 is stored as 00 01 20 00.
    if (offset + i < image.size()) image[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  }
}

// Puts `bytes` at `offset`, leaving out what lies past the end.
void Put(std::vector<uint8_t>& image, uint32_t offset, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && offset + i < image.size(); ++i)
    image[offset + i] = bytes[i];
}

std::vector<uint8_t> UsbStringDescriptor(const std::string& text) {
  std::vector<uint8_t> record = {2 + 2 * kUsbStringChars, 3};
  // Cuts longer text and pads shorter text with spaces, so the record keeps its 26 bytes (2 + 2 *
  // 12).
  for (size_t i = 0; i < kUsbStringChars; ++i) {
    record.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '});
    record.push_back(0);
  }
  return record;
}

}  // namespace

std::vector<uint8_t> MakeSyntheticFlashImage(const SyntheticFlashOptions& options) {
  std::vector<uint8_t> image(options.size, 0xFF);
  ByteSequence sequence(options.seed);
  FillCode(image, 0, kBootRegionEnd, sequence);
  // Added in 64 bits so that large lengths cannot wrap. The defaults give 0x180000 + 0x12000 +
  // 0x800 = 0x192800.
  const uint64_t firmware_end =
      uint64_t{kImageFirmwareArea} + options.header_len + options.boot_size;
  FillCode(image, kImageFirmwareArea, firmware_end, sequence);
  // Written after the code fill, which covers these offsets as well.
  PutBe32(image, kImageHeaderLenOffset, options.header_len);
  PutBe32(image, kImageBootSizeOffset, options.boot_size);

  std::vector<uint8_t> flag_block(kFlagBlockSize, 0xFF);
  // Draws from the sequence after the code regions, so switching this on leaves the bytes drawn
  // for them unchanged.
  if (options.data_filled) {
    for (uint8_t& byte : flag_block) byte = sequence.Next();
    FillCode(image, kImageVersionOffset, image.size(), sequence);
  }
  // Set after the optional fill, which would otherwise overwrite it.
  flag_block[0] = 1;
  Put(image, kImageFlagBlock, flag_block);

  std::vector<uint8_t> version(kVersionLength, 0);
  // Text of 16 bytes or more fills the field without a terminating zero.
  std::copy_n(options.version.begin(), std::min(options.version.size(), kVersionLength),
              version.begin());
  Put(image, kImageVersionOffset, version);
  Put(image, kImageUsbStringOffset, UsbStringDescriptor(options.usb_string));
  return image;
}

std::vector<uint8_t> MakeSyntheticMcuImage(const SyntheticMcuOptions& options) {
  std::vector<uint8_t> image(options.size, 0);
  ByteSequence sequence(options.seed);
  FillCode(image, 0, image.size(), sequence);
  const uint8_t version[2] = {options.minor, options.major};
  Put(image, kMcuImageVersionOffset, version);
  return image;
}

bool WriteImageFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write error that shows only then is still seen by the check
  // below.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace devsim
