// Runs the mixer's presence monitor for many cycles on a simulated variant, in virtual time (the
// one-second waits take no time; the library's calls still run on real worker threads, as in
// the window), and prints the memory the process holds every so many cycles: the bytes the heap
// hands out, the bytes it holds from the system, and the anonymous memory of the process. A
// leak grows the first figure with every cycle; an allocator that settles does not. Not a
// test: it prints figures (scripts/measure-tonebox-memory.sh runs it).
//
// Usage: tonebox_memory_probe [TYPE] [CYCLES] [EVERY]   (defaults 0, 3600, 300)
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mixer_ui/audio_device.h"
#include "mixer_ui/mixer_core.h"
#include "mixer_ui/mixer_monitor.h"
#include "mixer_ui/stop_waiter.h"
#include "platform/clock.h"
#include "updater_settings/settings_store.h"

namespace {

// The window's sink shows each view; the probe only keeps the count.
class CountingViewSink final : public mixer::ViewSink {
 public:
  void Show(const mixer::MixerView&) override { ++views_; }
  long views() const { return views_; }

 private:
  long views_ = 0;
};

// The process's anonymous resident memory in KiB, from /proc/self/status (0 when unknown).
long AnonymousKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  }
  return 0;
}

void PrintFigures(long cycle, long views) {
  const struct mallinfo2 heap = ::mallinfo2();
  std::printf("cycle %6ld  heap-in-use %8zu B  heap-from-system %8zu B  anon %6ld KiB  views %ld\n",
              cycle, heap.uordblks + heap.hblkhd, heap.arena + heap.hblkhd, AnonymousKib(), views);
  std::fflush(stdout);
}

long Argument(int argc, char** argv, int index, long fallback) {
  return argc > index ? std::strtol(argv[index], nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const long type = Argument(argc, argv, 1, 0);
  const long cycles = Argument(argc, argv, 2, 3600);
  const long every = std::max(1L, Argument(argc, argv, 3, 300));
  char pattern[] = "/tmp/tonebox_memory_probe_XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (folder == nullptr) return 1;
  {
    auto clock = std::make_shared<platform::VirtualClock>();
    mixer::SimulatedDeviceOptions options;
    options.type = static_cast<int>(type);
    options.sim_dir = std::string(folder) + "/sim";
    options.clock = clock;
    std::string error;
    mixer::SimulatedAudioDevice device(options, error);
    if (!error.empty()) std::fprintf(stderr, "tonebox_memory_probe: %s\n", error.c_str());
    updater_settings::MemorySettingsStore store;
    mixer::ClockStopWaiter core_waiter(clock);
    mixer::ClockStopWaiter monitor_waiter(clock);
    CountingViewSink sink;
    mixer::MixerCore core(mixer::MixerCoreParts{device, store, core_waiter, sink, folder});
    mixer::MixerMonitor monitor(core, monitor_waiter);
    core.Start();
    monitor.Initialize();
    PrintFigures(0, sink.views());
    for (long cycle = 1; cycle <= cycles; ++cycle) {
      monitor.RunCycle();
      if (cycle % every == 0) PrintFigures(cycle, sink.views());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
