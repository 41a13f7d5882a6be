#include "apps/burnbox-cli/device_session.h"

#include <filesystem>

#include "apps/device_session/bridge_session.h"
#include "apps/device_session/run_hold.h"
#include "devsim/sim_profiles.h"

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

// The trace and the recording may not overwrite a file the run reads or writes.
bool CheckTraceFile(const CliArgs& args, std::string& error) {
  const std::vector<fs::path> in_use = FilesInUse(args, app_session::SimDirectory(args.session));
  for (const auto& [option, output] : {std::pair{"--trace", &args.session.trace_file},
                                       std::pair{"--record", &args.session.record_file}}) {
    if (output->empty()) continue;
    for (const fs::path& file : in_use) {
      if (SameFile(*output, file)) {
        error = std::string(option) + " " + *output + " is " + file.string() +
                ", which this run reads or writes";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

DeviceSession::~DeviceSession() {
  std::string ignored;
  if (session_) session_->Release(ignored);
}

bool DeviceSession::Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                         std::string& error) {
  if (!CheckTraceFile(args, error)) return false;
  session_ = app_session::OpenUpdaterSession(args.session, vendor_id, product_id,
                                             app_session::SimTime::kVirtual, error);
  if (!session_) return false;
  return HoldAgain(args, error);
}

bool DeviceSession::HoldAgain(const CliArgs& args, std::string& error) {
  if (!app_session::HoldForRun(*session_, {0, "burnbox-cli", true}, args.session.wait, error))
    return false;
  backends_ = session_->Backends();
  return true;
}

bool DeviceSession::Save(std::string& error) {
  if (!session_ || !session_->Held()) return true;
  return session_->Release(error);
}

}  // namespace burnbox_cli
