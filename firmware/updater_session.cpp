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

// The device's USB version as the fields keep it: a field that holds no version (blank, erased
// or half-written by a failed update) is kept empty, which is how "no version" is shown and
// compared, instead of as the 0xFF bytes it holds.
std::string DeviceVersionField(const std::string& text) {
  return IsUsbDeviceVersion(text) ? text : std::string();
}

void ReadDeviceVersions(UpdaterContext& ctx) {
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  if (auto usb = ReadUsbFirmwareVersion(flash)) ctx.versions.usb_device = DeviceVersionField(*usb);
  BridgeMcuRegisters registers(ctx.device);
  const McuVersionReading mcu =
      ReadMcuFirmwareVersion(registers, updater_settings::ShowBootCodeVersion(ctx.settings));
  if (mcu.mcu_version) ctx.versions.mcu_version = *mcu.mcu_version;
  if (mcu.display) ctx.versions.mcu_device = *mcu.display;
}

// Why the update cannot follow setting.cfg: the file is there but cannot be read, or lines
// whose value their key does not take.
Problems SettingsProblems(const UpdaterContext& ctx) {
  const std::string path = ctx.settings.file.string();
  Problems problems;
  switch (ctx.settings.read_status) {
    case updater_settings::KeyValueReadStatus::kRead:
    case updater_settings::KeyValueReadStatus::kMissing:
      break;
    case updater_settings::KeyValueReadStatus::kNotRegularFile:
      problems.push_back({.kind = ProblemKind::kSettingsNotRegular, .path = path});
      break;
    case updater_settings::KeyValueReadStatus::kTooLarge:
      problems.push_back({.kind = ProblemKind::kSettingsTooLarge, .path = path});
      break;
    case updater_settings::KeyValueReadStatus::kUnreadable:
      problems.push_back({.kind = ProblemKind::kSettingsUnreadable, .path = path});
      break;
  }
  for (const updater_settings::BadSetting& bad : ctx.settings.bad_values) {
    problems.push_back({.kind = ProblemKind::kSettingsBadValue,
                        .name = bad.key,
                        .path = path,
                        .text = bad.value,
                        .size = bad.line});
  }
  return problems;
}

// The device's versions from one reading whose every read was whole; nullopt when one failed.
std::optional<VersionFields> ReadDeviceVersionsWhole(UpdaterContext& ctx) {
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  const std::optional<std::string> usb = ReadUsbFirmwareVersionWhole(flash);
  if (!usb) return std::nullopt;
  BridgeMcuRegisters registers(ctx.device);
  const McuVersionReading mcu =
      ReadMcuFirmwareVersion(registers, updater_settings::ShowBootCodeVersion(ctx.settings));
  if (!mcu.mcu_version || !mcu.display) return std::nullopt;
  VersionFields fields = ctx.versions;
  fields.usb_device = DeviceVersionField(*usb);
  fields.mcu_version = *mcu.mcu_version;
  fields.mcu_device = *mcu.display;
  return fields;
}

bool SameDeviceVersions(const VersionFields& a, const VersionFields& b) {
  return a.usb_device == b.usb_device && a.mcu_version == b.mcu_version;
}

// How many more readings a decision on the device's versions may take.
constexpr int kVersionRereads = 3;

// A decision that keeps the update from the user or questions it (up to date, a downgrade)
// rests on the device's versions, and HID reports carry no checksum: a reading garbled on the
// wire must not make it. The versions are read again until a reading agrees with the one
// before it; the agreed versions then stand in ctx.versions. False when no two readings in a
// row agreed.
bool ConfirmDeviceVersions(UpdaterContext& ctx) {
  VersionFields last = ctx.versions;
  for (int i = 0; i < kVersionRereads; ++i) {
    const std::optional<VersionFields> now = ReadDeviceVersionsWhole(ctx);
    if (!now) continue;
    if (SameDeviceVersions(*now, last)) {
      ctx.versions = *now;
      return true;
    }
    last = *now;
  }
  return false;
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

// Whether the policy's decision keeps the update from the user or asks about it, so that it
// rests on the device's versions.
bool VersionsDecide(const UpdaterContext& ctx, updater_settings::FwOverwritePolicy policy) {
  const VersionFields& v = ctx.versions;
  switch (policy) {
    case updater_settings::FwOverwritePolicy::kOfferNewerOnly:
      return !UpdateOffered(v.usb_file, v.usb_device, v.mcu_file, v.mcu_version);
    case updater_settings::FwOverwritePolicy::kWarnBeforeDowngrade:
      return DowngradeQuestions(ctx) > 0;
    case updater_settings::FwOverwritePolicy::kNoVersionCheck:
      break;
  }
  return false;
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
  const updater_settings::FwOverwritePolicy policy =
      updater_settings::FwOverwritePolicyFromSettings(ctx.settings);
  if (VersionsDecide(ctx, policy) && !ConfirmDeviceVersions(ctx)) {
    result.problems.push_back({.kind = ProblemKind::kDeviceVersionUnreadable});
    ctx.view.ShowProblems(result.problems);
    result.message_shown = true;
    return false;
  }
  bool enabled = true;
  if (policy == updater_settings::FwOverwritePolicy::kOfferNewerOnly &&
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

int DowngradeQuestions(const UpdaterContext& ctx) {
  if (updater_settings::FwOverwritePolicyFromSettings(ctx.settings) !=
      updater_settings::FwOverwritePolicy::kWarnBeforeDowngrade) {
    return 0;
  }
  const VersionFields& v = ctx.versions;
  return (UsbDowngradeWarned(v.usb_file, v.usb_device) ? 1 : 0) +
         (McuDowngradeWarned(v.mcu_file, v.mcu_version) ? 1 : 0);
}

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
  result.problems = SettingsProblems(ctx);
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
  if (ctx.settings.Unusable()) {
    ctx.failure.refusal = Notice{.id = NoticeId::kUnusable, .problems = SettingsProblems(ctx)};
    ctx.view.Report(*ctx.failure.refusal);
    ctx.outcome = UpdateOutcome::kNotStarted;
    return UpdateStart::kNothing;
  }
  // One warning for each firmware older than the device's.
  for (int i = DowngradeQuestions(ctx); i > 0; --i) {
    if (!ctx.view.Confirm(Question::kNewerFirmware)) {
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
