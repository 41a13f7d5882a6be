// usb-capture-compare: whether a program's --record file and a usbmon capture of the same run
// (dumpcap on the kernel's usbmon interface) hold the same class requests of the device, in the
// same order, with the same data and outcome.
//
//   usb-capture-compare OURS.pcapng KERNEL.pcapng
//
// Exit status 0 when they agree, 1 with the first difference when they do not, 2 when a file
// does not read.
#include <cstdio>
#include <string>

#include "record/pcapng_reader.h"
#include "usbface/capture_match.h"

namespace {

constexpr size_t kMaxCaptureBytes = size_t{1} << 30;

std::optional<std::vector<usbface::CapturedTransfer>> Load(const char* path) {
  std::string error;
  const auto bytes = record::ReadWholeFile(path, kMaxCaptureBytes, error);
  const auto contents = bytes ? record::ReadPcapng(*bytes, error) : std::nullopt;
  auto transfers = contents ? usbface::ClassTransfers(*contents, error) : std::nullopt;
  if (!transfers) std::fprintf(stderr, "usb-capture-compare: %s: %s\n", path, error.c_str());
  return transfers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: usb-capture-compare OURS.pcapng KERNEL.pcapng\n");
    return 64;
  }
  const auto ours = Load(argv[1]);
  const auto kernel = Load(argv[2]);
  if (!ours || !kernel) return 2;
  const std::string difference = usbface::FirstDifference(*ours, *kernel);
  if (!difference.empty()) {
    std::printf("the captures differ: %s\n", difference.c_str());
    return 1;
  }
  std::printf("the captures agree: %zu class requests\n", ours->size());
  return 0;
}
