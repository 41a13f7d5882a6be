// burnbox-cli: the firmware updater's terminal tool.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/commands.h"
#include "bridge/open_bridge.h"
#include "devsim/sim_machine.h"
#include "platform/linux/hidraw_backend.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNoDevice = 3;
constexpr int kExitUsage = 64;

struct CliOptions {
  bool simulate = false;
  bool verbose = false;
  std::string command;
};

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: burnbox-cli [--simulate] [--verbose] COMMAND\n"
      "\n"
      "Commands:\n"
      "  info    find the capture device and show what its bridge answers: the MCU version\n"
      "          registers, a bridge register, a GPIO level and the HDMI information\n"
      "\n"
      "Options:\n"
      "  --simulate  use the built-in simulated capture device instead of the real one\n"
      "  --verbose   show the updater's diagnostic lines on standard error\n"
      "  --help      show this text\n",
      out);
}

bool ParseArgs(int argc, char** argv, CliOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--simulate") {
      options.simulate = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      options.command = "help";
    } else if (!arg.starts_with("-") && options.command.empty()) {
      options.command = arg;
    } else {
      std::fprintf(stderr, "burnbox-cli: unknown argument '%s'\n", argv[i]);
      return false;
    }
  }
  return true;
}

// What the program holds for its whole run.
struct CliContext {
  std::unique_ptr<devsim::SimMachine> sim;
  std::unique_ptr<platform::HidBackend> hidraw;
  platform::StderrDebugSink stderr_sink;
  platform::NullDebugSink null_sink;
  hid::HidDiscovery discovery;
  bridge::BridgeDevice device;

  platform::HidBackend& Hid() { return sim ? static_cast<platform::HidBackend&>(sim->hid) : *hidraw; }
};

int RunInfo(CliContext& ctx) {
  if (!bridge::OpenBridge(ctx.device, ctx.discovery, ctx.Hid())) {
    if (ctx.discovery.access_denied) {
      std::fprintf(stderr,
                   "burnbox-cli: the capture device was found but cannot be opened: permission "
                   "denied. Install the udev rule 70-capture-device.rules (see README).\n");
    } else {
      std::fprintf(stderr, "burnbox-cli: no capture device with VID 0x%04X PID 0x%04X found\n",
                   ctx.discovery.wanted_vendor_id, ctx.discovery.wanted_product_id);
    }
    return kExitNoDevice;
  }
  const hid::HidDeviceRecord& record = ctx.device.record;
  std::printf("Device #%u: VID: 0x%04X  PID: 0x%04X  UsagePage: 0x%X  Usage: 0x%X\n",
              ctx.discovery.found_index, record.attributes.vendor_id, record.attributes.product_id,
              record.caps.usage_page, record.caps.usage);
  std::printf("Path: %s\n", record.device_path.c_str());

  bool all_ok = true;
  uint8_t version1 = 0, version2 = 0;
  if (bridge::ReadMcuRegister(ctx.device, 0xA0, version1) && bridge::ReadMcuRegister(ctx.device, 0xA1, version2)) {
    std::printf("MCU version registers: 0xA0 = 0x%02X, 0xA1 = 0x%02X\n", version1, version2);
  } else {
    std::printf("MCU version registers: not readable\n");
    all_ok = false;
  }
  uint32_t value = 0;
  constexpr uint32_t kProbeRegister = 0x03FF0000;
  if (bridge::RegAccess(ctx.device, bridge::kKindRegRead, kProbeRegister, value) != 0) {
    std::printf("Register 0x%08X: 0x%08x\n", kProbeRegister, value);
  } else {
    all_ok = false;
  }
  uint8_t level = 0;
  if (bridge::GpioAccess(ctx.device, bridge::kKindGpioRead, 0, level) != 0) {
    std::printf("GPIO_0 level: %u\n", level);
  } else {
    all_ok = false;
  }
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  all_ok = bridge::RequestHdmiInfo(ctx.device, info) != 0 && all_ok;
  std::printf("HDMI Info: %s\n", bridge::FormatHdmiInfo(info).c_str());
  return all_ok ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  if (!ParseArgs(argc, argv, options)) return kExitUsage;
  if (options.command == "help") {
    PrintUsage(stdout);
    return kExitSuccess;
  }
  if (options.command != "info") {
    PrintUsage(stderr);
    return kExitUsage;
  }
  CliContext ctx;
  ctx.discovery.wanted_vendor_id = CAPTOOLS_DEFAULT_VID;
  ctx.discovery.wanted_product_id = CAPTOOLS_DEFAULT_PID;
  if (options.simulate) {
    ctx.sim = std::make_unique<devsim::SimMachine>(ctx.discovery.wanted_vendor_id, ctx.discovery.wanted_product_id);
  } else {
    ctx.hidraw = std::make_unique<platform::HidrawBackend>();
  }
  ctx.device.debug = options.verbose ? static_cast<platform::DebugSink*>(&ctx.stderr_sink) : &ctx.null_sink;
  return RunInfo(ctx);
}
