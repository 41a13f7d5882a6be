#include "audio/audio_context.h"

namespace audio {
namespace {

vendorlib::LibraryEnvironment LibraryEnvironmentOf(const AudioEnvironment& environment) {
  return vendorlib::LibraryEnvironment{environment.hid, environment.video, environment.clock,
                                       environment.trace_sink, environment.lock_directory};
}

std::shared_ptr<vendorlib::WorkerWaiter> WaiterOf(const AudioEnvironment& environment) {
  if (environment.waiter) return environment.waiter;
  return std::make_shared<vendorlib::RealWorkerWaiter>();
}

}  // namespace

AudioContext::AudioContext(AudioEnvironment env)
    : environment(std::move(env)),
      library(std::make_shared<vendorlib::DeviceLibrary>(LibraryEnvironmentOf(environment))),
      adapter(library, WaiterOf(environment)) {
  trace.Attach(environment.trace_sink.get());
  hid_bridge.debug = environment.trace_sink.get();
}

AudioContext::~AudioContext() {
  std::lock_guard lock(operation_mutex);
  xu.Release();
  hid::CloseHidDevice(hid_bridge.record);
  hid_bridge.staging.Release();
  adapter.LibStop();
}

}  // namespace audio
