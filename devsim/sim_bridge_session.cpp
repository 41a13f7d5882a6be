/*
 * Keeps a simulated capture device in step with a state folder that other programs may also write.
 * Open builds the first machine from the folder, and Hold locks the folder and rebuilds the
 * machine when stamps of the plug file or state files have moved. The machine's trace then calls
 * AfterExchange, which saves changes and looks at the plug file, and Release saves once more and
 * unlocks. state_mutex_ guards the save error and the exchange hook.
 */
#include "devsim/sim_bridge_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devsim/sim_plug_state.h"
#include "devsim/sim_plug_watch.h"
#include "devsim/sim_state_files.h"

namespace devsim {

SimBridgeSession::SimBridgeSession(SimBridgeSessionOptions options)
    : options_(std::move(options)) {}

// Backends hands out shares of the machine, so it can outlive the session. Its callbacks use this
// session and the trace stream, so both are detached before the stream is closed.
SimBridgeSession::~SimBridgeSession() {
  if (machine_) {
    machine_->trace->SetListener(nullptr);
    machine_->trace->SetAfterExchange(nullptr);
  }
  if (trace_ != nullptr) std::fclose(trace_);
}

// The clock and the trace must exist before BuildMachine, which gives the machine a raw clock
// pointer and connects the trace. On failure the half-built session is destroyed on return, which
// closes an opened trace.
std::unique_ptr<SimBridgeSession> SimBridgeSession::Open(SimBridgeSessionOptions options,
                                                         std::string& error) {
  if (!PrepareStateFolder(options.sim_dir, error)) return nullptr;
  std::unique_ptr<SimBridgeSession> session(new SimBridgeSession(std::move(options)));
  SimBridgeSession& s = *session;
  if (s.options_.real_time) {
    s.clock_ = std::make_shared<platform::RealClock>();
  } else {
    // The simulated device needs no real waits: its time runs as fast as the program asks.
    s.clock_ = std::make_shared<platform::VirtualClock>();
  }
  s.state_ = std::make_unique<SimStateDir>(s.options_.sim_dir);
  s.profile_unplugged_ = s.options_.profile.port == SimCapturePort::kAbsent;
  if (!s.OpenTrace(error) || !s.BuildMachine(true, error)) return nullptr;
  return session;
}

SimBridgeSession::Stamp SimBridgeSession::StampOf(const std::string& path) {
  struct stat status {};
  // Whatever makes lstat fail counts as a missing file, with size -1. A symbolic link is stamped
  // itself, not its target.
  if (::lstat(path.c_str(), &status) != 0) return {};
  Stamp stamp;
  stamp.inode = static_cast<uint64_t>(status.st_ino);
  stamp.modified_ns =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.size = static_cast<int64_t>(status.st_size);
  return stamp;
}

std::vector<SimBridgeSession::Stamp> SimBridgeSession::StateStamps() const {
  std::vector<Stamp> stamps;
  for (const std::string& name : SimStateDir::FileNames())
    stamps.push_back(StampOf(options_.sim_dir + "/" + name));
  return stamps;
}

SimBridgeSession::Stamp SimBridgeSession::PlugStamp() const {
  return StampOf(SimPlugStatePath(options_.sim_dir));
}

bool SimBridgeSession::OpenTrace(std::string& error) {
  if (options_.trace_file.empty()) return true;
  const int fd = ::open(options_.trace_file.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  trace_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (trace_ == nullptr && fd >= 0) ::close(fd);
  if (trace_ == nullptr) {
    error = "cannot write the trace file " + options_.trace_file + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SimBridgeSession::BuildMachine(bool first, std::string& error) {
  SimProfile profile = options_.profile;
  // What the profile says of the MCU's content holds for the start only, and a device plugged
  // in later sits on a port.
  if (!first) {
    profile.blank_mcu = false;
    if (profile.port == SimCapturePort::kAbsent) profile.port = SimCapturePort::kRootUsb3;
  }
  SimMachineOptions machine_options;
  machine_options.clock = clock_.get();
  machine_options.port = profile.port;
  machine_options.shape = options_.shape;
  auto machine =
      std::make_shared<SimMachine>(options_.vendor_id, options_.product_id, machine_options);
  machine->trace->SetRecording(false);
  // Stamped before loading: a file replaced while Load runs then differs from its stamp, and the
  // next Hold can notice it. Stamping afterwards would hide that write.
  plug_stamp_ = PlugStamp();
  state_stamps_ = StateStamps();
  if (!state_->Load(*machine, error)) return false;
  ApplySimProfile(profile, *machine);
  state_->MarkSaved(*machine);  // the profile describes this run's device; it is not saved
  plugged_ = ReadSimPlugged(options_.sim_dir) && profile.port != SimCapturePort::kAbsent;
  if (first) {
    FaultPlan plan;
    plan.at_exchange = options_.faults;
    machine->faults->SetPlan(plan);
  }
  if (trace_ != nullptr) {
    FILE* out = trace_;
    machine->trace->SetListener(
        [out](const Exchange& e) { std::fprintf(out, "%s\n", FormatExchange(e).c_str()); });
  }
  machine->trace->SetAfterExchange([this] { AfterExchange(); });
  // The old machine may live on in backends handed out earlier; it must no longer write to the
  // trace or call into this session.
  if (machine_) {
    machine_->trace->SetListener(nullptr);
    machine_->trace->SetAfterExchange(nullptr);
  }
  machine_ = std::move(machine);
  return true;
}

bool SimBridgeSession::FollowFolder(std::string& error) {
  const Stamp plug = PlugStamp();
  const bool plug_changed = !(plug == plug_stamp_);
  if (plug_changed) profile_unplugged_ = false;
  const bool plugged = ReadSimPlugged(options_.sim_dir) && !profile_unplugged_;
  if (!plugged) {
    if (plugged_) UnplugSimCapture(*machine_);
    // State files are not loaded while unplugged; plugged_ being false forces the rebuild once the
    // cable is back.
    plugged_ = false;
    plug_stamp_ = plug;
    return true;
  }
  // Plugged in again (or pulled and put back meanwhile), or another program wrote the
  // device: the device comes back with what the folder holds.
  if (plug_changed || !plugged_ || !(StateStamps() == state_stamps_))
    return BuildMachine(false, error);
  return true;
}

platform::DeviceLockStatus SimBridgeSession::Hold(const platform::LockHolder& holder,
                                                  const platform::DeviceLockWait& wait,
                                                  std::string& error) {
  const platform::DeviceLockStatus status =
      lock_.LockStateFolder(options_.sim_dir, wait, error, holder);
  if (status != platform::DeviceLockStatus::kHeld) return status;
  // Leftovers are removed only under the lock, when no program that honours it can be halfway
  // through a save.
  RemoveLeftoverTemporaries(options_.sim_dir, SimStateDir::FileNames());
  {
    std::lock_guard lock(state_mutex_);
    state_error_.clear();
  }
  if (!FollowFolder(error)) {
    lock_.Release();
    return platform::DeviceLockStatus::kFailed;
  }
  return status;
}

void SimBridgeSession::AfterExchange() {
  std::function<void()> hook;
  {
    std::lock_guard lock(state_mutex_);
    std::string error;
    const uint64_t writes = state_->ChangeWrites();
    if (!state_->SaveChanges(*machine_, error)) {
      if (state_error_.empty()) state_error_ = error;
      // What the device was sent is not kept: to the program it is a device that failed.
      UnplugSimCapture(*machine_);
      plugged_ = false;
    }
    // The files change only through our own writes while the folder is held.
    if (state_->ChangeWrites() != writes) state_stamps_ = StateStamps();
    // The cable: a device unplugged meanwhile fails every later exchange as gone.
    if (plugged_ && !(PlugStamp() == plug_stamp_) && !ReadSimPlugged(options_.sim_dir)) {
      UnplugSimCapture(*machine_);
      plugged_ = false;
      plug_stamp_ = PlugStamp();
    }
    // Copied under the mutex but called after its release, so a hook may call SetExchangeHook
    // without deadlock.
    hook = exchange_hook_;
  }
  if (hook) hook();
}

void SimBridgeSession::SetExchangeHook(std::function<void()> hook) {
  std::lock_guard lock(state_mutex_);
  exchange_hook_ = std::move(hook);
}

// Reports the first failed save of the stretch: an earlier failure makes this false even if the
// last save succeeds. Without the lock it saves nothing, leaves error alone and returns true.
bool SimBridgeSession::Release(std::string& error) {
  bool saved = true;
  if (lock_.Held()) {
    std::lock_guard lock(state_mutex_);
    std::string write_error;
    if (!state_->SaveChanges(*machine_, write_error) && state_error_.empty())
      state_error_ = write_error;
    state_stamps_ = StateStamps();
    error = state_error_;
    saved = state_error_.empty();
  }
  lock_.Release();
  return saved;
}

std::string SimBridgeSession::BusyText() const {
  return platform::DeviceBusyText("the simulated device in " + options_.sim_dir, lock_.Holder());
}

std::unique_ptr<platform::DeviceWatch> SimBridgeSession::Watch() {
  return std::make_unique<SimPlugWatch>(options_.sim_dir, plugged_);
}

// Each backend pointer aliases a member but owns the whole machine. It stays valid after a rebuild
// but then reaches the replaced machine, so backends are to be fetched again after a Hold.
platform::DeviceBackends SimBridgeSession::Backends() {
  platform::DeviceBackends backends;
  backends.hid = std::shared_ptr<platform::HidBackend>(machine_, &machine_->hid);
  backends.usb = std::shared_ptr<platform::UsbTreeBackend>(machine_, &machine_->usb);
  backends.clock = clock_;
  backends.library_lock_folder = options_.sim_dir;
  return backends;
}

void SimBridgeSession::Replug() {
  machine_->mcu->Restart();
}

// The flush pushes buffered lines out, and ferror still shows a write that failed earlier. Without
// a trace file there is nothing to fail.
bool SimBridgeSession::TraceWritten() {
  if (trace_ == nullptr) return true;
  return std::fflush(trace_) == 0 && !std::ferror(trace_);
}

}  // namespace devsim
