/*
 * Turns the session options into one device session: a replay, the real machine or the simulated
 * bridge. A replay returns before OpenDevice() runs, so it opens no device and gets no recording.
 * The other two pass through WithRecording(), which wraps them when --record names a file.
 */
#include "apps/device_session/bridge_session.h"

#include "apps/device_session/record_replay.h"
#include "devsim/sim_bridge_session.h"
#include "platform/linux/system_session.h"
#include "vendorlib/library_lock.h"

namespace app_session {
namespace {

std::unique_ptr<platform::DeviceSession> OpenDevice(const SessionOptions& options,
                                                    uint16_t vendor_id, uint16_t product_id,
                                                    SimTime time, std::string& error) {
  if (!options.simulate) {
    auto session = std::make_unique<platform::SystemSession>(vendorlib::DefaultLockDirectory());
    session->SetIdentities({{vendor_id, product_id}});
    return session;
  }
  devsim::SimBridgeSessionOptions sim;
  // CheckSessionOptions() also fills in a default profile; this fallback covers options that reach
  // here with an empty name.
  const auto profile = devsim::FindSimProfile(options.profile.empty() ? "usb3" : options.profile);
  if (!profile) {
    error = "unknown simulation profile '" + options.profile + "'";
    return nullptr;
  }
  sim.profile = *profile;
  sim.sim_dir = SimDirectory(options);
  sim.vendor_id = vendor_id;
  sim.product_id = product_id;
  // Only kRealTime makes the simulated waits last; kVirtual leaves the flag false.
  sim.real_time = time == SimTime::kRealTime;
  sim.faults = options.sim_faults;
  sim.trace_file = options.trace_file;
  return devsim::SimBridgeSession::Open(std::move(sim), error);
}

}  // namespace

std::unique_ptr<platform::DeviceSession> OpenUpdaterSession(const SessionOptions& options,
                                                            uint16_t vendor_id, uint16_t product_id,
                                                            SimTime time, std::string& error) {
  if (!options.replay_file.empty())
    return OpenReplaySession(options, time == SimTime::kRealTime, error);
  // When OpenDevice() fails, its null passes through WithRecording() unchanged and `error` keeps
  // the text set there.
  return WithRecording(OpenDevice(options, vendor_id, product_id, time, error), options, vendor_id,
                       product_id, error);
}

}  // namespace app_session
