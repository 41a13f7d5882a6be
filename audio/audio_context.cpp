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

const char* AudioDeviceTypeName(AudioDeviceType type) {
  switch (type) {
    case AudioDeviceType::AUDIO_DEV_REG:
      return "AUDIO_DEV_REG";
    case AudioDeviceType::AUDIO_DEV_XU:
      return "AUDIO_DEV_XU";
    case AudioDeviceType::AUDIO_DEV_AC97:
      return "AUDIO_DEV_AC97";
    case AudioDeviceType::AUDIO_DEV_MODULE:
      return "AUDIO_DEV_MODULE";
    case AudioDeviceType::AUDIO_DEV_REG2:
      return "AUDIO_DEV_REG2";
    case AudioDeviceType::AUDIO_DEV_REG3:
      return "AUDIO_DEV_REG3";
    case AudioDeviceType::AUDIO_DEV_HID:
      return "AUDIO_DEV_HID";
  }
  return "unknown";
}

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
