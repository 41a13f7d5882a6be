#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devsim/fault_injection.h"
#include "devsim/sim_profiles.h"
#include "platform/device_session.h"

namespace devsim {

// How the simulated capture device of the firmware updater is set up.
struct SimBridgeSessionOptions {
  SimProfile profile;      // the port and the state of this run's device
  std::string sim_dir;     // the state folder shared with the other programs
  uint16_t vendor_id = 0;  // the IDs the bridge answers to
  uint16_t product_id = 0;
  bool real_time = false;  // the device's waits take real time (a window a person follows)
  std::vector<ExchangeFault> faults;  // --sim-fault, counted over this program's exchanges
  std::string trace_file;             // every exchange, one line each; empty: none
  BridgeReportShape shape;            // the bridge's reports (the flash report's size)
};

// The simulated capture device as a device session. Its flash and MCU live in the state
// folder: each stretch of work starts from what the folder holds (taking up what another
// program wrote since) and writes every change through as it happens, so a program that is
// killed leaves the half-written device a real one would have. The folder's "plugged" file is
// the cable: from the moment it says unplugged, every exchange fails as gone; plugged in again,
// the device comes back with what the folder holds, its MCU restarted.
class SimBridgeSession final : public platform::DeviceSession {
 public:
  // Null with `error` when the state folder or a file in it cannot be used, or the trace file
  // cannot be written.
  static std::unique_ptr<SimBridgeSession> Open(SimBridgeSessionOptions options,
                                                std::string& error);
  ~SimBridgeSession() override;
  SimBridgeSession(const SimBridgeSession&) = delete;
  SimBridgeSession& operator=(const SimBridgeSession&) = delete;

  platform::DeviceBackends Backends() override;
  void SetIdentities(std::vector<platform::DeviceIdentity>) override {}
  platform::DeviceLockStatus Hold(const platform::LockHolder& holder,
                                  const platform::DeviceLockWait& wait,
                                  std::string& error) override;
  bool Release(std::string& error) override;
  bool Held() const override { return lock_.Held(); }
  platform::LockHolder BusyHolder() const override { return lock_.Holder(); }
  std::string BusyText() const override;
  std::unique_ptr<platform::DeviceWatch> Watch() override;
  bool Simulated() const override { return true; }
  std::string DataFolder() const override { return options_.sim_dir + "/burnbox-state"; }
  void Replug() override;
  bool TraceWritten() override;

  // The machine of the current stretch (tests).
  SimMachine& Machine() { return *machine_; }
  // Calls `hook` on the exchanging thread after each exchange has been written through
  // (tests: something that happens at a chosen point of an update).
  void SetExchangeHook(std::function<void()> hook);

 private:
  explicit SimBridgeSession(SimBridgeSessionOptions options);
  // A stat of one file: tells one version from another (each save is a new inode).
  struct Stamp {
    uint64_t inode = 0;
    int64_t modified_ns = 0;
    int64_t size = -1;  // -1: missing
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const std::string& path);
  std::vector<Stamp> StateStamps() const;
  Stamp PlugStamp() const;

  bool OpenTrace(std::string& error);
  // A new machine with what the folder holds, as after plugging the device in.
  bool BuildMachine(bool first, std::string& error);
  // Before a stretch: the plug file and the state files as other programs left them.
  bool FollowFolder(std::string& error);
  // After each exchange: writes what it changed and follows a cable pulled meanwhile.
  void AfterExchange();

  SimBridgeSessionOptions options_;
  std::shared_ptr<platform::Clock> clock_;
  std::shared_ptr<SimMachine> machine_;
  std::unique_ptr<SimStateDir> state_;
  platform::DeviceLock lock_;
  FILE* trace_ = nullptr;
  bool plugged_ = true;             // the machine has the device on its port
  bool profile_unplugged_ = false;  // started unplugged by the profile, until the file changes
  Stamp plug_stamp_;
  std::vector<Stamp> state_stamps_;  // the state files as last loaded or written by us
  std::mutex state_mutex_;
  std::string state_error_;  // the first state write of this stretch that failed
  std::function<void()> exchange_hook_;
};

}  // namespace devsim
