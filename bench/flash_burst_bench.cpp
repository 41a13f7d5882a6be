// The flash burst path against a bare loop of the same reports.
//
// "FlashBurst/Engine" writes an 8 MiB image through FlashAccess (AP_FLASH_BURST_LATER) and
// BurstFlashTransfer (write, then compare), as the update does: staging buffer, PrepareHidCall,
// RunHidCall and the backend for every report. "FlashBurst/BareReports" sends the same window
// commands and flash data reports, built once beforehand, straight to a connection of the same
// simulated device and compares the answers in place. Both reach the same simulated flash
// through the same wire layers, so the ratio of the two times is what the engine adds. The
// ratio is printed after the runs; the aim is at most 1.5.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/flash_access.h"
#include "bridge/open_bridge.h"
#include "bridge/progress_view.h"
#include "devsim/sim_machine.h"
#include "platform/debug_sink.h"

namespace {

constexpr uint16_t kVendorId = 0x1E4E;
constexpr uint16_t kProductId = 0x7101;
constexpr uint32_t kImageSize = 0x800000;  // 8 MiB, the whole flash
constexpr size_t kFlashDataStart = 4;      // report ID and three zero bytes

constexpr int kRepetitions = 10;

constexpr const char* kEngineName = "FlashBurst/Engine";
constexpr const char* kBareName = "FlashBurst/BareReports";

// Deterministic image bytes.
std::vector<uint8_t> MakeImage() {
  std::vector<uint8_t> image(kImageSize);
  uint32_t state = 0x2545F491u;
  for (uint8_t& byte : image) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return image;
}

// A simulated machine whose wire trace keeps nothing (it would copy every report).
std::unique_ptr<devsim::SimMachine> MakeMachine() {
  auto machine = std::make_unique<devsim::SimMachine>(kVendorId, kProductId);
  machine->trace->SetRecording(false);
  return machine;
}

// A command report of the command control: ID, length byte, sub-command, parameters.
std::vector<uint8_t> CommandReport(const devsim::BridgeReportShape& shape, uint8_t length_byte,
                                   uint8_t sub_command, std::initializer_list<uint8_t> parameters) {
  std::vector<uint8_t> report(size_t{shape.command_count} + 1, 0);
  report[0] = shape.command_id;
  report[1] = length_byte;
  report[2] = sub_command;
  std::copy(parameters.begin(), parameters.end(), report.begin() + 3);
  return report;
}

// REPORT_FLASH_ACCESS_MODE (mode 1, address 0) and REPORT_FLASH_SET_LEN for the whole image.
std::vector<std::vector<uint8_t>> WindowReports(const devsim::BridgeReportShape& shape) {
  const auto b = [](uint32_t value, int i) { return static_cast<uint8_t>(value >> (8 * i)); };
  return {CommandReport(shape, 7, 3, {bridge::kWindowEntireFlash, 0, 0, 0, 0}),
          CommandReport(shape, 6, 5,
                        {b(kImageSize, 0), b(kImageSize, 1), b(kImageSize, 2), b(kImageSize, 3)})};
}

void BM_EngineBurst(benchmark::State& state) {
  auto machine = MakeMachine();
  platform::NullDebugSink debug;
  hid::HidDiscovery discovery;
  discovery.wanted_vendor_id = kVendorId;
  discovery.wanted_product_id = kProductId;
  bridge::BridgeDevice device;
  device.debug = &debug;
  if (!bridge::OpenBridge(device, discovery, machine->hid)) {
    state.SkipWithError("the simulated bridge did not open");
    return;
  }
  bridge::FlashState flash_state;
  bridge::NullUpdateView view;
  bridge::FlashContext flash{device, flash_state, view};
  std::vector<uint8_t> image = MakeImage();
  for (auto _ : state) {
    uint32_t done = 0;
    const bool ok =
        bridge::FlashAccess(device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowEntireFlash, 0,
                            kImageSize, {}) != 0 &&
        bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, kImageSize, image, 0, done) == 0 &&
        bridge::FlashAccess(device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowEntireFlash, 0,
                            kImageSize, {}) != 0 &&
        bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, kImageSize, image, 0, done) == 0;
    if (!ok) {
      state.SkipWithError("the write or the compare did not complete");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kImageSize);
}

void BM_BareReports(benchmark::State& state) {
  auto machine = MakeMachine();
  const devsim::BridgeReportShape shape;
  platform::HidOpenOptions options;
  options.read = options.write = true;
  platform::HidOpenResult opened = machine->hid.Open(devsim::kSimBridgePath, options);
  if (!opened.connection) {
    state.SkipWithError("the simulated bridge did not open");
    return;
  }
  platform::HidConnection& connection = *opened.connection;
  const std::vector<uint8_t> image = MakeImage();
  const std::vector<std::vector<uint8_t>> window = WindowReports(shape);
  const size_t report_length = size_t{shape.flash_count} + 1;
  const size_t chunk = report_length - kFlashDataStart;
  const size_t report_count = (kImageSize + chunk - 1) / chunk;
  std::vector<uint8_t> writes(report_count * report_length, 0);  // every data report, built once
  for (size_t i = 0; i < report_count; ++i) {
    uint8_t* report = writes.data() + i * report_length;
    report[0] = shape.flash_id;
    const size_t n = std::min(chunk, kImageSize - i * chunk);
    std::memcpy(report + kFlashDataStart, image.data() + i * chunk, n);
  }
  std::vector<uint8_t> answer(report_length, 0);
  const auto open_window = [&] {
    return connection.SetOutputReport(window[0].data(), window[0].size()).ok() &&
           connection.SetOutputReport(window[1].data(), window[1].size()).ok();
  };
  for (auto _ : state) {
    bool ok = open_window();
    for (size_t i = 0; ok && i < report_count; ++i) {
      ok = connection.SetOutputReport(writes.data() + i * report_length, report_length).ok();
    }
    ok = ok && open_window();
    for (size_t i = 0; ok && i < report_count; ++i) {
      answer[0] = shape.flash_id;
      const size_t n = std::min(chunk, kImageSize - i * chunk);
      ok = connection
               .GetInputReport(answer.data(), answer.size(), static_cast<uint32_t>(report_length))
               .ok() &&
           std::memcmp(answer.data(), image.data() + i * chunk, n) == 0;
    }
    if (!ok) {
      state.SkipWithError("the write or the compare did not complete");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kImageSize);
}

// The console output, plus the ratio of the two fastest repetitions once both have run. The
// fastest repetition is the one least disturbed by whatever else the machine runs.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : benchmark::ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (!run.error_occurred && fastest)
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }

  // Prints the ratio and returns it; nothing when one of the two did not run.
  std::optional<double> PrintRatio(double aim) const {
    const auto engine = times_.find(kEngineName);
    const auto bare = times_.find(kBareName);
    if (engine == times_.end() || bare == times_.end() || bare->second <= 0) {
      std::printf("ratio: not measured (run both %s and %s)\n", kEngineName, kBareName);
      return std::nullopt;
    }
    const double ratio = engine->second / bare->second;
    std::printf("ratio %s / %s: %.3f (aim: at most %.1f)\n", kEngineName, kBareName, ratio, aim);
    return ratio;
  }

 private:
  std::map<std::string, double> times_;  // real time per iteration by benchmark name
};

}  // namespace

double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

void Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions)
      ->ComputeStatistics("min", Fastest)
      ->ReportAggregatesOnly(true);
}

int main(int argc, char** argv) {
  Register(kEngineName, BM_EngineBurst);
  Register(kBareName, BM_BareReports);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Exit status 1 when the engine took more than 1.5 times the bare loop.
  constexpr double kAim = 1.5;
  const std::optional<double> ratio = reporter.PrintRatio(kAim);
  return ratio && *ratio > kAim ? 1 : 0;
}
