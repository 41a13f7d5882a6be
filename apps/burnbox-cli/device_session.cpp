#include "apps/burnbox-cli/device_session.h"

#include <fcntl.h>
#include <unistd.h>

#include "apps/cli_common/sim_options.h"
#include "devsim/wire_trace.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_usb_backend.h"

namespace burnbox_cli {

DeviceSession::~DeviceSession() {
  if (sim_) sim_->trace->SetListener(nullptr);
  if (trace_ != nullptr) std::fclose(trace_);
}

bool DeviceSession::Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id, std::string& error) {
  if (!args.simulate) {
    clock_ = std::make_unique<platform::RealClock>();
    hid_owned_ = std::make_unique<platform::HidrawBackend>();
    usb_owned_ = std::make_unique<platform::UdevUsbBackend>();
    hid_ = hid_owned_.get();
    usb_ = usb_owned_.get();
    return true;
  }
  const auto profile = devsim::FindSimProfile(args.profile);
  if (!profile) {
    error = "unknown simulation profile '" + args.profile + "'";
    return false;
  }
  // The simulated device needs no real waits: its time runs as fast as the tool asks.
  clock_ = std::make_unique<platform::VirtualClock>();
  devsim::SimMachineOptions options;
  options.clock = clock_.get();
  options.port = profile->port;
  sim_ = std::make_unique<devsim::SimMachine>(vendor_id, product_id, options);
  sim_->trace->SetRecording(false);
  sim_directory_ = args.sim_dir.empty() ? cli::DefaultSimDirectory() : args.sim_dir;
  state_ = std::make_unique<devsim::SimStateDir>(sim_directory_);
  if (!state_->Load(*sim_, error)) return false;
  devsim::ApplySimProfile(*profile, *sim_);
  hid_ = &sim_->hid;
  usb_ = &sim_->usb;
  if (!args.trace_file.empty()) {
    const int fd = ::open(args.trace_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    trace_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (trace_ == nullptr && fd >= 0) ::close(fd);
    if (trace_ == nullptr) {
      error = "cannot write the trace file " + args.trace_file;
      return false;
    }
    FILE* out = trace_;
    sim_->trace->SetListener([out](const devsim::Exchange& e) { std::fprintf(out, "%s\n", devsim::FormatExchange(e).c_str()); });
  }
  return true;
}

bool DeviceSession::Save(std::string& error) {
  if (!sim_) return true;
  return state_->Save(*sim_, error);
}

void DeviceSession::Replug() {
  if (sim_) sim_->mcu->Restart();
}

}  // namespace burnbox_cli
