/*
 * Chooses, locks and releases the device for one run. Open checks the output files, creates the
 * session and then goes through HoldAgain, which takes the device and fetches the backends that
 * Hid, Usb and Clock hand out, so those need a successful Open first. Save ends the hold and
 * reports a failed write, and the destructor releases without reporting.
 */
#include "apps/burnbox-cli/device_session.h"

#include <filesystem>

#include "apps/device_session/bridge_session.h"
#include "apps/device_session/output_files.h"
#include "apps/device_session/run_hold.h"

namespace burnbox_cli {
namespace {

namespace fs = std::filesystem;

bool IsImageName(const fs::path& path) {
  std::string extension = path.extension().string();
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  // "FW.HEX" gives ".hex" and matches.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".hex" || extension == ".bin";
}

// The files a run reads its images from or writes the dump to.
std::vector<fs::path> ImagesAndDump(const CliArgs& args) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error code replaces exceptions: a folder that cannot be read ends the loop, leaving the
  // list empty or partial.
  for (fs::directory_iterator it(args.dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsImageName(it->path())) files.push_back(it->path());
  }
  if (args.command == "dump" && args.operands.size() == 1) files.emplace_back(args.operands[0]);
  return files;
}

}  // namespace

DeviceSession::~DeviceSession() {
  std::string ignored;
  if (session_) session_->Release(ignored);
}

bool DeviceSession::Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                         std::string& error) {
  if (!app_session::CheckOutputFiles(args.session, ImagesAndDump(args), error)) return false;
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
  // With no session or no hold there is nothing to write, so a second Save succeeds.
  if (!session_ || !session_->Held()) return true;
  return session_->Release(error);
}

}  // namespace burnbox_cli
