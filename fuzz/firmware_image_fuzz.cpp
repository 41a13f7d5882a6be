// Feeds arbitrary bytes to the readers of firmware images and versions: the image file loader,
// the USB and MCU version fields, the image header, the MCU version registers and the version
// comparisons; and the versions read on to the terminal tools' text safety, whose results must
// always be valid UTF-8 (JSON) and free of control characters (terminal).
//
// An image is 8 MiB, too large to fuzz whole: the input's first three bytes choose the image's
// length, and the rest is laid at the places the readers look (the MCU version at 0x800, the
// header at 0x18000C, the USB version at 0x4F0000) in a zeroed image kept between runs.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/text_safety.h"
#include "firmware/device_versions.h"
#include "firmware/firmware_file.h"
#include "firmware/versions.h"
#include "platform/debug_sink.h"

namespace {

constexpr size_t kImageSize = 0x4F0000 + 64;
constexpr size_t kPlaces[] = {0x7F0, 0x180000, 0x4EFFF0};
constexpr size_t kPlaceSize = 48;

bool ValidUtf8Text(const std::string& text) {
  return cli::ValidUtf8(text) == text;
}

bool TerminalClean(const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
  }
  return ValidUtf8Text(text);
}

void CheckPrintable(const std::string& text) {
  if (!ValidUtf8Text(cli::JsonQuote(text))) std::abort();
  if (!TerminalClean(cli::TerminalSafe(text))) std::abort();
}

// MCU registers whose reads come from the input: a 0xFF byte fails the read.
class InputRegisters final : public firmware::McuRegisters {
 public:
  explicit InputRegisters(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Read(uint8_t, uint8_t& value) override {
    if (next_ >= bytes_.size() || bytes_[next_] == 0xFF) {
      ++next_;
      return false;
    }
    value = bytes_[next_++];
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
};

void LoadThroughAFile(std::span<const uint8_t> bytes) {
  static const int fd = ::memfd_create("firmware-image", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return;
  }
  platform::NullDebugSink sink;
  firmware::FirmwareFile file;
  const uint32_t read =
      firmware::LoadFirmwareFile(file, "/proc/self/fd/" + std::to_string(fd), &sink);
  if (read != bytes.size() || file.Bytes().size() != read) std::abort();
  if (!std::equal(bytes.begin(), bytes.end(), file.Bytes().begin())) std::abort();
  if (file.data.size() != size_t{read} + 1 || file.data.back() != 0) std::abort();
  firmware::ReleaseFirmwareFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static std::vector<uint8_t> image(kImageSize, 0);
  const size_t length =
      (size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16) % (kImageSize + 1);
  const std::span<const uint8_t> rest(data + 3, size - 3);
  for (size_t i = 0; i < std::size(kPlaces); ++i) {
    const auto part =
        rest.subspan(std::min(rest.size(), i * kPlaceSize))
            .first(std::min(kPlaceSize,
                            rest.size() > i * kPlaceSize ? rest.size() - i * kPlaceSize : 0));
    std::copy(part.begin(), part.end(), image.begin() + static_cast<std::ptrdiff_t>(kPlaces[i]));
  }
  const std::span<const uint8_t> view(image.data(), length);

  const std::string usb = firmware::UsbImageVersion(view);
  const std::string mcu = firmware::McuImageVersion(view);
  if (usb.size() > 16 || (!mcu.empty() && mcu.size() != 5)) std::abort();
  const auto header = firmware::ReadImageHeader(view);
  if (header.has_value() != (length >= 0x180014)) std::abort();
  const std::string field = firmware::UsbVersionText(rest);
  InputRegisters registers(rest);
  const firmware::McuVersionReading reading =
      firmware::ReadMcuFirmwareVersion(registers, !rest.empty() && rest[0] & 1);
  const std::string device = reading.mcu_version.value_or("");
  for (const std::string* text : {&usb, &mcu, &field, &device}) CheckPrintable(*text);
  if (reading.display) CheckPrintable(*reading.display);

  // The comparisons are total orders on the texts.
  if (firmware::VersionLess(usb, field) && firmware::VersionLess(field, usb)) std::abort();
  if (firmware::VersionAtLeast(usb, field) == firmware::VersionLess(usb, field)) std::abort();
  firmware::UpdateOffered(usb, field, mcu, device);
  firmware::UsbDowngradeWarned(usb, field);
  firmware::McuDowngradeWarned(mcu, device);

  for (size_t place : kPlaces) {
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(place), kPlaceSize, uint8_t{0});
  }
  LoadThroughAFile(rest.first(std::min<size_t>(rest.size(), 4096)));
  return 0;
}
