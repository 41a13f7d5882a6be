// Exchanges per second with the capture device: on the simulated device directly (in this
// process), or with --kernel through the Linux kernel's hidraw and uvcvideo drivers (in the
// virtual machine of scripts/kernel-bench.sh, where the simulated device is a USB device).
//
// Two kinds of exchange, each timed over --count pairs:
//   HID: a bridge register read, as burnbox does it: the command in an output report, the
//        answer in an input report (SET_REPORT + GET_REPORT).
//   XU:  one channel of the product's audio extension unit set, and its channel block read
//        back (SET_CUR + GET_CUR).
//
//   kernel_exchange_bench [--kernel] [--count N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devsim/audio_variants.h"
#include "devsim/sim_machine.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/v4l2_video_backend.h"

namespace {

constexpr uint16_t kVendorId = 0x1E4E;
constexpr uint16_t kProductId = 0x7101;
constexpr uint8_t kCommandId = 2;
constexpr size_t kCommandReport = 32;
constexpr uint32_t kRegisterAnswerLength = 0x0220;  // sub-command 2, 32 bytes

// Runs `pair` `count` times; prints the rate, or the failure. False when a pair failed.
bool Time(const char* what, const char* where, int count, const std::function<bool()>& pair) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!pair()) {
      std::printf("%s, %s: pair %d failed\n", what, where, i + 1);
      return false;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s, %s: %d pairs in %.3f s, %.0f pairs/s\n", what, where, count, seconds,
              count / seconds);
  return true;
}

bool RegisterReadPair(platform::HidConnection& bridge) {
  std::vector<uint8_t> command(kCommandReport, 0);
  const uint8_t latch[] = {kCommandId, 0x06, 0x01, 0x00, 0x00, 0xFF, 0x03};
  std::memcpy(command.data(), latch, sizeof latch);
  if (!bridge.SetOutputReport(command.data(), command.size()).ok()) return false;
  std::vector<uint8_t> answer(kCommandReport, 0);
  answer[0] = kCommandId;
  return bridge.GetInputReport(answer.data(), answer.size(), kRegisterAnswerLength).ok();
}

bool ChannelPair(platform::CaptureFilter& filter, const platform::XuControl& set,
                 const platform::XuControl& get, int i) {
  std::vector<uint8_t> channel = {1, static_cast<uint8_t>(i)};
  if (!filter.QueryXu(set, platform::XuRequest::kSetCur, channel).ok()) return false;
  std::vector<uint8_t> block(devsim::kProductXuChannels, 0);
  return filter.QueryXu(get, platform::XuRequest::kGetCur, block).ok() &&
         block[1] == static_cast<uint8_t>(i);
}

std::unique_ptr<platform::HidConnection> OpenKernelBridge() {
  platform::HidrawBackend hidraw;
  for (const platform::HidInterfaceInfo& info :
       hidraw.Enumerate().value_or(std::vector<platform::HidInterfaceInfo>{})) {
    if (info.vendor_id != kVendorId || info.product_id != kProductId) continue;
    return std::move(hidraw.Open(info.path, {true, true, false, false}).connection);
  }
  return nullptr;
}

std::shared_ptr<platform::CaptureFilter> BindKernelFilter() {
  platform::V4l2VideoBackend video;
  for (const auto& entry : video.List(platform::VideoCategory::kVideoInput)) {
    if (auto filter = video.Bind(platform::VideoCategory::kVideoInput, entry.device_path))
      return filter;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bool kernel = false;
  int count = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--kernel") {
      kernel = true;
    } else if (arg == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: kernel_exchange_bench [--kernel] [--count N]\n");
      return 64;
    }
  }
  const char* where = kernel ? "through the kernel" : "on the simulated device directly";
  bool ok = true;

  devsim::SimMachine machine(kVendorId, kProductId);
  machine.trace->SetRecording(false);
  std::unique_ptr<platform::HidConnection> bridge =
      kernel ? OpenKernelBridge()
             : std::move(
                   machine.hid.Open(devsim::kSimBridgePath, {true, true, false, false}).connection);
  if (bridge) {
    ok &= Time("HID register reads", where, count, [&] { return RegisterReadPair(*bridge); });
  } else if (kernel) {
    std::printf("HID register reads, %s: no hidraw node of %04x:%04x\n", where, kVendorId,
                kProductId);
  }

  auto product_xu = std::make_shared<devsim::SimProductXu>();
  std::shared_ptr<platform::CaptureFilter> filter =
      kernel ? BindKernelFilter() : std::shared_ptr<platform::CaptureFilter>(product_xu);
  if (filter) {
    // Through the kernel the topology is the extension units alone: the audio unit is node 0.
    const uint32_t node = kernel ? 0 : product_xu->UnitNodeIndex();
    const platform::XuControl set{node, devsim::ProductAudioXuGuid(),
                                  static_cast<uint8_t>(devsim::kProductXuSetChannel)};
    const platform::XuControl get{node, devsim::ProductAudioXuGuid(),
                                  static_cast<uint8_t>(devsim::kProductXuBlock)};
    int i = 0;
    ok &= Time("XU channel set and read", where, count / 2,
               [&] { return ChannelPair(*filter, set, get, ++i); });
  } else if (kernel) {
    std::printf("XU channel set and read, %s: no capture node\n", where);
  }
  return ok ? 0 : 1;
}
