#pragma once

#include <memory>
#include <string>

#include "apps/device_session/bridge_session.h"
#include "apps/device_session/session_options.h"
#include "devsim/sim_audio_session.h"
#include "platform/device_session.h"

namespace app_session {

// The session options the mixer's programs cannot use: --trace records the exchanges of the
// simulated bridge, and the simulated audio device keeps no such trace. False with `error`.
bool CheckMixerSessionOptions(const SessionOptions& options, std::string& error);

// The mixer's device session as the options choose it: the real machine (its device nodes
// locked once the program has said which identities it looks for), or the simulated variant
// of the profile in its state folder, with the faults and presence inputs given. Null with
// `error` when the simulated device's state folder or state file cannot be used.
std::unique_ptr<platform::DeviceSession> OpenMixerSession(const SessionOptions& options,
                                                          const devsim::SimPresenceInputs& presence,
                                                          SimTime time, std::string& error);

}  // namespace app_session
