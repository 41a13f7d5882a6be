/*
 * Provides the session side of a replay: taking and releasing the lock succeed at once and just
 * flip a flag, the watch has no notices, and the simulated values are taken from the replayer as a
 * step.
 */
#include "record/replay_session.h"

#include "record/replay_backends.h"

namespace record {
namespace {

// A replayed device neither arrives nor leaves.
class NoNotices final : public platform::DeviceWatch {
 public:
  int Fd() const override { return -1; }
  std::vector<platform::DeviceNotice> Take() override { return {}; }
};

}  // namespace

// The backends are built from the member `replayer_`, as the parameter has been moved from by
// then; `replayer_` must stay declared before `backends_`.
ReplaySession::ReplaySession(std::shared_ptr<Replayer> replayer)
    : replayer_(std::move(replayer)),
      backends_(ReplayBackends(replayer_, std::make_shared<platform::VirtualClock>())) {}

platform::DeviceLockStatus ReplaySession::Hold(const platform::LockHolder&,
                                               const platform::DeviceLockWait&, std::string&) {
  held_ = true;
  return platform::DeviceLockStatus::kHeld;
}

bool ReplaySession::Release(std::string&) {
  held_ = false;
  return true;
}

std::unique_ptr<platform::DeviceWatch> ReplaySession::Watch() {
  return std::make_unique<NoNotices>();
}

std::optional<std::vector<std::pair<std::string, uint32_t>>> ReplaySession::SimulatedValues() {
  SessionEvent request;
  request.kind = EventKind::kSimCells;
  const ReplayStep* step = replayer_->TakeEvent(request);
  if (step == nullptr) return std::nullopt;
  return step->event.cells;
}

}  // namespace record
