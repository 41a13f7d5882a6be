#include "apps/burnbox-cli/device_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "apps/cli_common/output_check.h"
#include "apps/cli_common/sim_options.h"
#include "devsim/sim_state_files.h"
#include "devsim/wire_trace.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_usb_backend.h"

namespace burnbox_cli {
namespace {

namespace fs = std::filesystem;

// Whether `a` and `b` name one file: the same inode when both exist, else the same path.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

bool IsImageName(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".hex" || extension == ".bin";
}

// The files a run reads its images from or writes the device's state or the dump to.
std::vector<fs::path> FilesInUse(const CliArgs& args, const std::string& sim_dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(args.dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsImageName(it->path())) files.push_back(it->path());
  }
  for (const std::string& name : devsim::SimStateDir::FileNames())
    files.push_back(fs::path(sim_dir) / name);
  if (args.command == "dump" && args.operands.size() == 1) files.emplace_back(args.operands[0]);
  return files;
}

}  // namespace

DeviceSession::~DeviceSession() {
  if (sim_) {
    sim_->trace->SetListener(nullptr);
    sim_->trace->SetAfterExchange(nullptr);
  }
  if (trace_ != nullptr) std::fclose(trace_);
}

bool DeviceSession::Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                         std::string& error) {
  if (args.simulate) return OpenSimulated(args, vendor_id, product_id, error);
  clock_ = std::make_unique<platform::RealClock>();
  hid_owned_ = std::make_unique<platform::HidrawBackend>();
  usb_owned_ = std::make_unique<platform::UdevUsbBackend>();
  hid_ = hid_owned_.get();
  usb_ = usb_owned_.get();
  return LockRealDevice(args, vendor_id, product_id, error);
}

bool DeviceSession::LockRealDevice(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                                   std::string& error) {
  // The nodes of the device the run will look for; when there is none, the run finds no
  // device and has nothing to lock.
  std::vector<std::string> nodes;
  if (auto interfaces = hid_->Enumerate()) {
    for (const platform::HidInterfaceInfo& info : *interfaces) {
      if (info.vendor_id == vendor_id && info.product_id == product_id) nodes.push_back(info.path);
    }
  }
  return claim_.ClaimNodes(nodes, args.wait, error);
}

bool DeviceSession::OpenSimulated(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                                  std::string& error) {
  const auto profile = devsim::FindSimProfile(args.profile);
  if (!profile) {
    error = "unknown simulation profile '" + args.profile + "'";
    return false;
  }
  const std::string sim_dir = args.sim_dir.empty() ? cli::DefaultSimDirectory() : args.sim_dir;
  if (!claim_.ClaimStateFolder(sim_dir, args.wait, error)) return false;
  devsim::RemoveLeftoverTemporaries(sim_dir, devsim::SimStateDir::FileNames());
  // The simulated device needs no real waits: its time runs as fast as the tool asks.
  clock_ = std::make_unique<platform::VirtualClock>();
  devsim::SimMachineOptions options;
  options.clock = clock_.get();
  options.port = profile->port;
  sim_ = std::make_unique<devsim::SimMachine>(vendor_id, product_id, options);
  sim_->trace->SetRecording(false);
  sim_directory_ = sim_dir;
  state_ = std::make_unique<devsim::SimStateDir>(sim_directory_);
  if (!state_->Load(*sim_, error)) return false;
  devsim::ApplySimProfile(*profile, *sim_);
  state_->MarkSaved(*sim_);  // the profile describes this run's device; it is not saved
  devsim::FaultPlan plan;
  plan.at_exchange = args.sim_faults;
  sim_->faults->SetPlan(plan);
  hid_ = &sim_->hid;
  usb_ = &sim_->usb;
  if (!OpenTrace(args, sim_dir, error)) return false;
  sim_->trace->SetAfterExchange([this] { WriteThrough(); });
  return true;
}

bool DeviceSession::OpenTrace(const CliArgs& args, const std::string& sim_dir, std::string& error) {
  if (args.trace_file.empty()) return true;
  for (const fs::path& file : FilesInUse(args, sim_dir)) {
    if (SameFile(args.trace_file, file)) {
      error = "--trace " + args.trace_file + " is " + file.string() +
              ", which this run reads or writes";
      return false;
    }
  }
  const int fd =
      ::open(args.trace_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  trace_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (trace_ == nullptr && fd >= 0) ::close(fd);
  if (trace_ == nullptr) {
    error = "cannot write the trace file " + args.trace_file + ": " + std::strerror(errno);
    return false;
  }
  FILE* out = trace_;
  sim_->trace->SetListener([out](const devsim::Exchange& e) {
    std::fprintf(out, "%s\n", devsim::FormatExchange(e).c_str());
  });
  return true;
}

void DeviceSession::WriteThrough() {
  std::lock_guard lock(state_mutex_);
  std::string error;
  if (!state_->SaveChanges(*sim_, error) && state_error_.empty()) state_error_ = error;
}

bool DeviceSession::Save(std::string& error) {
  if (!sim_) return true;
  WriteThrough();
  std::lock_guard lock(state_mutex_);
  error = state_error_;
  return error.empty();
}

bool DeviceSession::TraceWritten() {
  return trace_ == nullptr || cli::StreamWritten(trace_);
}

void DeviceSession::Replug() {
  if (sim_) sim_->mcu->Restart();
}

}  // namespace burnbox_cli
