// make-sim-images: writes synthetic firmware images for the simulated capture device, so that
// the updater can be tried without real firmware files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "devsim/synthetic_images.h"

namespace {

constexpr const char* kUsage =
    "Usage: make-sim-images DIR [--usb-version TEXT] [--mcu-version MAJOR.MINOR]\n"
    "\n"
    "Writes DIR/firmware.hex (an 8 MiB bridge flash image) and DIR/mcu.bin (an MCU image) for\n"
    "the simulated device. Defaults: USB version 1.0.3.0, MCU version 01.06 (hexadecimal).\n";

// Reads two hexadecimal numbers around a dot: "01.06" gives 1 and 6, and "1.10" gives 1 and 16.
// False leaves `options` untouched, because both fields are set only after the checks.
bool ParseMcuVersion(const std::string& text, devsim::SyntheticMcuOptions& options) {
  unsigned major = 0, minor = 0;
  char dot = 0;
  // %c takes any character as the separator, so the dot is tested separately. The limit of 0xFF
  // lets both numbers fit the uint8_t casts below.
  if (std::sscanf(text.c_str(), "%x%c%x", &major, &dot, &minor) != 3 || dot != '.' ||
      major > 0xFF || minor > 0xFF) {
    return false;
  }
  options.major = static_cast<uint8_t>(major);
  options.minor = static_cast<uint8_t>(minor);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Help that was asked for goes to stdout with status 0; a missing directory prints the same text
  // to stderr with status 64.
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 64 : 0;
  }
  const std::filesystem::path dir = argv[1];
  devsim::SyntheticFlashOptions usb;
  usb.version = "1.0.3.0";
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 0x01;
  mcu.minor = 0x06;
  // Options come in pairs of name and value, so the index moves by two.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--usb-version" && std::string_view(argv[i + 1]).size() <= 16) {
      usb.version = argv[i + 1];
    } else if (option == "--mcu-version" && ParseMcuVersion(argv[i + 1], mcu)) {
    } else {
      // Reached by an unknown option and also by a known one whose value was refused, such as a
      // USB version longer than 16 characters. The --mcu-version branch above is empty because its
      // condition already stored the result.
      std::fprintf(stderr, "make-sim-images: bad option %s\n%s", argv[i], kUsage);
      return 64;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The tests stop at the first failure: without the directory neither image is written, and if
  // only mcu.bin fails, firmware.hex stays on disk.
  if (ec ||
      !devsim::WriteImageFile((dir / "firmware.hex").string(),
                              devsim::MakeSyntheticFlashImage(usb)) ||
      !devsim::WriteImageFile((dir / "mcu.bin").string(), devsim::MakeSyntheticMcuImage(mcu))) {
    std::fprintf(stderr, "make-sim-images: cannot write the images into %s\n", dir.c_str());
    return 1;
  }
  // %02x prints the MCU version in the notation the option accepts, so 0x10 appears as 10.
  std::printf("Wrote %s/firmware.hex (USB %s) and %s/mcu.bin (MCU %02x.%02x)\n", dir.c_str(),
              usb.version.c_str(), dir.c_str(), mcu.major, mcu.minor);
  return 0;
}
