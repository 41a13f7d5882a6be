/*
 * Binds a device session to an audio context. The constructor settles the identity list, gives it
 * to the session and builds the context from the session's backends. After that Take and Give
 * bracket a stretch of device work, with Detect and Release acting on the context in between.
 */
#include "mixer_core/audio_device.h"

#include "audio/hid_identities.h"

namespace mixer {

AudioDevice::AudioDevice(platform::DeviceSession& session, AudioDeviceOptions options)
    : session_(session), options_(std::move(options)) {
  if (options_.identities.empty()) {
    const auto identities = audio::AudioHidIdentities();
    options_.identities.assign(identities.begin(), identities.end());
  }
  std::vector<platform::DeviceIdentity> locked;
  for (const audio::HidIdentity& identity : options_.identities)
    locked.push_back({identity.vendor_id, identity.product_id});
  // The session gets the same identities that Detect later searches, so both work from one list.
  session_.SetIdentities(std::move(locked));

  const platform::DeviceBackends backends = session_.Backends();
  // Kept for Take, which passes the clock on as a raw pointer; this member keeps it alive during
  // the wait.
  clock_ = backends.clock;
  audio::AudioEnvironment environment;
  environment.hid = backends.hid;
  environment.video = backends.video;
  environment.usb = backends.usb;
  environment.clock = backends.clock;
  environment.lock_directory = backends.library_lock_folder;
  environment.waiter = options_.waiter;
  environment.trace_sink = options_.trace_sink;
  audio_ = std::make_unique<audio::AudioContext>(std::move(environment));
}

audio::SearchResult AudioDevice::Detect() {
  return audio::SearchAudioDevice(*audio_, options_.identities);
}

void AudioDevice::Release() {
  audio::TAVRO_Audio_Release(*audio_);
}

platform::DeviceLockStatus AudioDevice::Take(const std::stop_token& stop, std::string& error) {
  platform::DeviceLockWait wait;
  wait.wait = options_.wait;
  wait.clock = clock_.get();
  wait.stop = stop;
  const platform::LockHolder holder{0, options_.program, false};
  return session_.Hold(holder, wait, error);
}

bool AudioDevice::Give(std::string& error) {
  return session_.Release(error);
}

}  // namespace mixer
