#include "firmware/updater_session.h"

#include <utility>

#include "bridge/flash_access.h"
#include "bridge/open_bridge.h"
#include "firmware/device_versions.h"
#include "firmware/image_check.h"
#include "firmware/mcu_update.h"
#include "firmware/preserved_string.h"
#include "firmware/usb_update.h"
#include "firmware/versions.h"
#include "usbport/mode_check.h"
#include "usbport/port_check.h"

namespace firmware {
namespace {

void ClearVersionFields(UpdaterContext& ctx) {
  ctx.versions = VersionFields{};
  ctx.view.ShowVersions(ctx.versions);
  ctx.view.SetMessageLine("");
  ctx.view.SetPercentage(std::nullopt);
  ctx.view.SetActivity(bridge::Activity::kNone);
}

void ReadDeviceVersions(UpdaterContext& ctx) {
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  if (auto usb = ReadUsbFirmwareVersion(flash)) ctx.versions.usb_device = *usb;
  BridgeMcuRegisters registers(ctx.device);
  const McuVersionReading mcu =
      ReadMcuFirmwareVersion(registers, updater_settings::ShowBootCodeVersion(ctx.settings));
  if (mcu.mcu_version) ctx.versions.mcu_version = *mcu.mcu_version;
  if (mcu.display) ctx.versions.mcu_device = *mcu.display;
}

// The refusal of an update while setting.cfg is there but cannot be read.
Problem SettingsProblem(const UpdaterContext& ctx) {
  const std::string path = ctx.settings.file.string();
  switch (ctx.settings.read_status) {
    case updater_settings::KeyValueReadStatus::kNotRegularFile:
      return {.kind = ProblemKind::kSettingsNotRegular, .path = path};
    case updater_settings::KeyValueReadStatus::kTooLarge:
      return {.kind = ProblemKind::kSettingsTooLarge, .path = path};
    default:
      return {.kind = ProblemKind::kSettingsUnreadable, .path = path};
  }
}

// Finds the images and reads their versions; the last one loaded stays in the file slot. An
// image that cannot be used is added to `problems`; when several images of a kind are there,
// the user is told which one is used.
void ReadFileVersions(UpdaterContext& ctx, Problems& problems) {
  ctx.search = FindFirmwareFiles(ctx.directory);
  ctx.versions.usb_file.clear();
  ctx.versions.mcu_file.clear();
  if (ctx.search.usb_image_found) {
    ctx.view.SetBurnFileText(ctx.search.usb_image_name);
    ctx.file.path = ctx.search.usb_image_path;
    LoadFirmwareFile(ctx.file, ctx.search.usb_image_path, &ctx.debug);
    ctx.versions.usb_file = UsbImageVersion(ctx.file.Bytes());
    if (auto problem = ImageProblem(ctx.file, ctx.search.usb_image_name, ImageKind::kUsb))
      problems.push_back(*problem);
  }
  if (ctx.search.mcu_image_found) {
    ctx.view.SetBurnFileText(ctx.search.mcu_image_name);
    ctx.file.path = ctx.search.mcu_image_path;
    LoadFirmwareFile(ctx.file, ctx.search.mcu_image_path, &ctx.debug);
    ctx.versions.mcu_file = McuImageVersion(ctx.file.Bytes());
    if (auto problem = ImageProblem(ctx.file, ctx.search.mcu_image_name, ImageKind::kMcu))
      problems.push_back(*problem);
  }
  if (Problems several = SeveralImagesNotice(ctx.search); !several.empty()) {
    ctx.Debug((SeveralImagesTrace(several) + "\n").c_str());
    ctx.view.Report({.id = NoticeId::kSeveralImages, .problems = std::move(several)});
  }
}

// Applies the update policy; true when Update stays enabled. A setting.cfg that could not be
// read or an image that cannot be used offers no update, whatever the policy.
bool ApplyPolicy(UpdaterContext& ctx, RefreshResult& result) {
  if (!result.problems.empty()) {
    ctx.view.ShowProblems(result.problems);
    result.message_shown = true;
    return false;
  }
  const VersionFields& v = ctx.versions;
  if (!ctx.search.usb_image_found && !ctx.search.mcu_image_found) {
    // Nothing to compare with: not "up to date", but no image at all.
    ctx.view.ShowProblems({{.kind = ProblemKind::kNoImage, .path = ctx.directory}});
    result.message_shown = true;
    return false;
  }
  bool enabled = true;
  if (updater_settings::FwOverwritePolicyFromSettings(ctx.settings) ==
          updater_settings::FwOverwritePolicy::kOfferNewerOnly &&
      !UpdateOffered(v.usb_file, v.usb_device, v.mcu_file, v.mcu_version)) {
    ctx.view.ShowMessage(UpdaterMessage::kUpToDate);
    result.up_to_date = true;
    result.message_shown = true;
    enabled = false;
  }
  if (v.usb_file.empty() && v.mcu_file.empty()) enabled = false;
  return enabled;
}

}  // namespace

RefreshResult Refresh(UpdaterContext& ctx, platform::HidBackend& hid,
                      platform::UsbTreeBackend& usb) {
  RefreshResult result;
  ctx.discovery.wanted_vendor_id = updater_settings::WantedVendorId(ctx.settings);
  ctx.discovery.wanted_product_id = updater_settings::WantedProductId(ctx.settings);
  const usbport::UsbPortStatus port =
      usbport::CheckUsbPort(usb, ctx.discovery.wanted_vendor_id, ctx.discovery.wanted_product_id);
  // A device on a slower port is told about (the user acknowledges it) and the program ends.
  if (port == usbport::UsbPortStatus::kNotSuperSpeed) {
    ClearVersionFields(ctx);
    ctx.view.SetCommandEnabled(Command::kUpdate, false);
    ctx.view.Report({.id = NoticeId::kPortCheck, .port = port});
    result.outcome = RefreshOutcome::kCloseProgram;
    return result;
  }
  ReleaseFirmwareFile(ctx.file);
  const bool opened = bridge::OpenBridge(ctx.device, ctx.discovery, hid);
  if (ctx.discovery.list_failed) {
    result.outcome = RefreshOutcome::kListFailed;  // nothing on the dialog changes
    return result;
  }
  ctx.device_present = ctx.discovery.device_found;
  if (!ctx.device_present) {
    ctx.view.SetDeviceConnected(false);
    ctx.view.SetCommandEnabled(Command::kUpdate, false);
    ClearVersionFields(ctx);
    result.outcome = RefreshOutcome::kNoDevice;
    return result;
  }
  if (!opened) {
    result.outcome = RefreshOutcome::kBadDevice;
    return result;
  }
  if (port == usbport::UsbPortStatus::kSuperSpeed) {
    ClearVersionFields(ctx);
    const auto show = [&ctx](usbport::WorkingState state) {
      ctx.view.Report({.id = NoticeId::kModeCheck, .working_state = state});
    };
    switch (usbport::RunModeCheck(ctx.device, show)) {
      case usbport::ModeCheckOutcome::kCloseDialog:
        result.outcome = RefreshOutcome::kCloseProgram;
        return result;
      case usbport::ModeCheckOutcome::kDeviceGone:
        ctx.device_present = false;
        ctx.view.SetDeviceConnected(false);
        ctx.view.SetCommandEnabled(Command::kUpdate, false);
        result.outcome = RefreshOutcome::kDeviceGone;
        return result;
      case usbport::ModeCheckOutcome::kGoOn:
        break;
    }
  }
  ctx.view.SetDeviceConnected(true);
  ReadDeviceVersions(ctx);
  if (ctx.settings.Unreadable()) result.problems.push_back(SettingsProblem(ctx));
  ReadFileVersions(ctx, result.problems);
  result.update_enabled = ApplyPolicy(ctx, result);
  ctx.view.SetCommandEnabled(Command::kUpdate, result.update_enabled);
  ctx.view.ShowVersions(ctx.versions);
  SavePreservedString(ctx);
  result.outcome = RefreshOutcome::kDeviceReady;
  return result;
}

UpdateStart BeginUpdateCommand(UpdaterContext& ctx) {
  ctx.failure.Clear();
  if (ctx.settings.Unreadable()) {
    ctx.failure.refusal = Notice{.id = NoticeId::kUnusable, .problems = {SettingsProblem(ctx)}};
    ctx.view.Report(*ctx.failure.refusal);
    ctx.outcome = UpdateOutcome::kNotStarted;
    return UpdateStart::kNothing;
  }
  const VersionFields& v = ctx.versions;
  if (updater_settings::FwOverwritePolicyFromSettings(ctx.settings) ==
      updater_settings::FwOverwritePolicy::kWarnBeforeDowngrade) {
    const Question warning = Question::kNewerFirmware;
    if ((DowngradeWarned(v.usb_file, v.usb_device) && !ctx.view.Confirm(warning)) ||
        (DowngradeWarned(v.mcu_file, v.mcu_version) && !ctx.view.Confirm(warning))) {
      ctx.outcome = UpdateOutcome::kNotStarted;
      return UpdateStart::kNothing;
    }
  }
  if (!ctx.search.mcu_image_found && !ctx.search.usb_image_found) return UpdateStart::kNothing;
  ctx.view.SetCommandEnabled(Command::kUpdate, false);
  ctx.view.SetCommandEnabled(Command::kExit, false);
  ctx.view.SetCommandEnabled(Command::kClose, false);
  ctx.outcome = UpdateOutcome::kRunning;
  if (!ctx.search.mcu_image_found) return UpdateStart::kUsb;
  const FirmwareSearch found = FindFirmwareFiles(ctx.directory);
  if (!found.mcu_image_found) {
    ctx.view.Report({NoticeId::kNoMcuImage});
    ctx.view.SetCommandEnabled(Command::kUpdate, true);
    ctx.view.SetCommandEnabled(Command::kExit, true);
    ctx.view.SetCommandEnabled(Command::kClose, true);
    ctx.outcome = UpdateOutcome::kNotStarted;
    return UpdateStart::kNothing;
  }
  ctx.search.mcu_image_name = found.mcu_image_name;
  ctx.search.mcu_image_path = found.mcu_image_path;
  ctx.view.SetBurnFileText(found.mcu_image_name);
  ctx.file.path = found.mcu_image_path;
  LoadFirmwareFile(ctx.file, found.mcu_image_path, &ctx.debug);
  // An image that cannot be read is refused here; an empty one goes to the MCU worker, which
  // refuses it with the MCU failure message.
  if (ctx.file.load_error != 0) {
    const std::optional<Problem> problem = LoadProblem(ctx.file, found.mcu_image_name);
    ReleaseFirmwareFile(ctx.file);
    ctx.failure.refusal = Notice{.id = NoticeId::kUnusable, .problems = {*problem}};
    ctx.view.Report(*ctx.failure.refusal);
    ctx.view.SetCommandEnabled(Command::kUpdate, true);
    ctx.view.SetCommandEnabled(Command::kExit, true);
    ctx.view.SetCommandEnabled(Command::kClose, true);
    ctx.outcome = UpdateOutcome::kNotStarted;
    return UpdateStart::kNothing;
  }
  return UpdateStart::kMcuAfterWait;
}

bool RunUpdateCommand(UpdaterContext& ctx) {
  switch (BeginUpdateCommand(ctx)) {
    case UpdateStart::kNothing:
      return false;
    case UpdateStart::kUsb:
      return StartUsbUpdate(ctx);
    case UpdateStart::kMcuAfterWait:
      break;
  }
  ctx.clock.SleepMs(1000);
  return McuBurn(ctx);
}

}  // namespace firmware
