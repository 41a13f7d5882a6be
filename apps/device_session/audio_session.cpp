/*
 * Opens the session through which a mixer program reaches its audio device. A replay file wins
 * over everything else; otherwise the session is the real system or a simulated device, and it
 * passes through WithRecording before it is returned. Option checking is a separate call, which
 * OpenMixerSession does not make itself.
 */
#include "apps/device_session/audio_session.h"

#include "apps/device_session/record_replay.h"
#include "audio/hid_identities.h"
#include "devsim/audio_variants.h"
#include "platform/linux/system_session.h"
#include "vendorlib/library_lock.h"

namespace app_session {

bool CheckMixerSessionOptions(const SessionOptions& options, std::string& error) {
  // A trace file is refused only when no replay file is given with it.
  if (options.trace_file.empty() || !options.replay_file.empty()) return true;
  error =
      "--trace records the simulated bridge of burnbox and burnbox-cli; the audio device "
      "has no such trace";
  return false;
}

namespace {

std::unique_ptr<platform::DeviceSession> OpenDevice(const SessionOptions& options,
                                                    const devsim::SimPresenceInputs& presence,
                                                    SimTime time, std::string& error) {
  // A real device ignores `presence` and `time`; both matter to the simulation only.
  if (!options.simulate)
    return std::make_unique<platform::SystemSession>(vendorlib::DefaultLockDirectory());
  const auto profile =
      devsim::FindAudioProfile(options.profile.empty() ? "type0" : options.profile);
  // The null returned for an unknown profile goes straight into WithRecording along with `error`,
  // so that function has to cope with a null session.
  if (!profile) {
    error = "unknown simulation profile '" + options.profile + "'";
    return nullptr;
  }
  devsim::SimAudioSessionOptions sim;
  sim.type = profile->type;
  sim.sim_dir = SimDirectory(options);
  // The simulated bridge answers to the product's own identity, the last one tried.
  const audio::HidIdentity product = audio::AudioHidIdentities()[1];
  // These ids must stay the same as those OpenMixerSession gives to WithRecording, or a recording
  // would name another device than the simulated one.
  sim.vendor_id = product.vendor_id;
  sim.product_id = product.product_id;
  // Only real time sets a clock here; otherwise the option keeps its default.
  if (time == SimTime::kRealTime) sim.clock = std::make_shared<platform::RealClock>();
  sim.faults = options.sim_faults;
  sim.presence = presence;
  return devsim::SimAudioSession::Open(std::move(sim), error);
}

}  // namespace

std::unique_ptr<platform::DeviceSession> OpenMixerSession(const SessionOptions& options,
                                                          const devsim::SimPresenceInputs& presence,
                                                          SimTime time, std::string& error) {
  if (!options.replay_file.empty())
    return OpenReplaySession(options, time == SimTime::kRealTime, error);
  // The recording's simulated device has the product's own identity.
  const audio::HidIdentity product = audio::AudioHidIdentities()[1];
  // The ids are the fixed product ones for a real device too, not ids read from what is attached.
  return WithRecording(OpenDevice(options, presence, time, error), options, product.vendor_id,
                       product.product_id, error);
}

}  // namespace app_session
