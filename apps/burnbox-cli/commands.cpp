/*
 * Carries out the commands of burnbox-cli and turns each outcome into an exit status. Results take
 * two paths: Print writes plain lines unless --json is given, and env.doc collects the facts for
 * the JSON document; RunPlug, which has no CommandEnv, builds and prints its own. The device,
 * flash data, versions and worker live in env.ctx, and the device has to be opened through
 * RefreshOrFail or OpenBridgeOnly before a command talks to the bridge. Update and dump start a
 * worker, join it and only then read its outcome. Failures in these commands pass through Fail,
 * which records the reason and hands the status back to be returned.
 */
#include "apps/burnbox-cli/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "apps/cli_common/output_check.h"
#include "apps/cli_common/sim_options.h"
#include "apps/cli_common/text_safety.h"
#include "bridge/commands.h"
#include "bridge/engineering_access.h"
#include "bridge/flash_id.h"
#include "bridge/mcu_register_map.h"
#include "bridge/open_bridge.h"
#include "devsim/sim_plug_state.h"
#include "firmware/dump_replacement.h"
#include "firmware/dump_worker.h"
#include "firmware/updater_session.h"
#include "updater_texts/engineering_texts.h"
#include "updater_texts/updater_texts.h"
#include "usbport/port_check.h"

namespace burnbox_cli {
namespace {

constexpr const char* kUdevHint =
    "the capture device was found but cannot be opened: permission denied. Install the udev rule "
    "70-capture-device.rules (see README: \"Using a real device\") and plug the device in again.";

// Prints a plain line unless the output is JSON; what came from files or the device loses its
// control characters on the way.
void Print(const CommandEnv& env, const std::string& line) {
  // With --json, standard output is kept for the document, so a caller that prints a fact also has
  // to put it into env.doc if JSON readers need it.
  if (!env.args.json) std::printf("%s\n", cli::TerminalSafe(line).c_str());
}

// A failure: the reason on standard error (and in the JSON document). A reason is never empty.
int Fail(CommandEnv& env, int status, const std::string& reason) {
  // FailureReason gives an empty text when it has neither message nor cause; the fallback then
  // reads, for example, "the dump command failed". The document keeps the text as it is, and only
  // the copy for the terminal goes through TerminalSafe.
  const std::string text = reason.empty() ? "the " + env.args.command + " command failed" : reason;
  env.doc.Set("error", text);
  if (!env.args.json) std::fprintf(stderr, "burnbox-cli: %s\n", cli::TerminalSafe(text).c_str());
  return status;
}

// Relies on a discovery that has already run. A device that is present but may not be opened is an
// ordinary failure with the udev hint, so a script that waits on the no-device status does not
// mistake missing permissions for a missing device.
int NoDevice(CommandEnv& env) {
  if (env.ctx.discovery.access_denied) return Fail(env, cli::kExitFailure, kUdevHint);
  char text[96];
  std::snprintf(text, sizeof text, "no capture device with VID 0x%04X PID 0x%04X found",
                env.ctx.discovery.wanted_vendor_id, env.ctx.discovery.wanted_product_id);
  return Fail(env, cli::kExitNoDevice, text);
}

// Reads the whole text as a hexadecimal number, with or without 0x. Ten characters leave room for
// 0x and eight digits, and even ten bare digits are only 40 bits, so strtoull cannot overflow and
// the comparison with `max` sees the true value. With max 0xFF, "1f" and "0x1F" both give 31 and
// "100" gives nullopt.
std::optional<uint32_t> ParseHex(const std::string& text, uint32_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  // strtoull stops at the first character it cannot use, so "1g" is refused rather than read as 1.
  // It also accepts a minus sign: "-1" wraps to the largest 64-bit value, which the range test
  // refuses.
  if (*end != '\0' || value > max) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// These words go into the JSON document as well as the plain line, so scripts may depend on them.
// kNoDevice breaks out to the last return, which gives the function a result for a value outside
// the enum too.
const char* PortText(usbport::UsbPortStatus status) {
  switch (status) {
    case usbport::UsbPortStatus::kSuperSpeed:
      return "superspeed";
    case usbport::UsbPortStatus::kNotSuperSpeed:
      return "not-superspeed";
    case usbport::UsbPortStatus::kNoDevice:
      break;
  }
  return "not-found";
}

// RunUpdate uses this for both "before" and "after", so the two objects have the same keys and can
// be compared field by field.
cli::JsonValue VersionsJson(const firmware::VersionFields& v) {
  cli::JsonValue json = cli::JsonValue::Object();
  json.Set("usb_device", v.usb_device).Set("usb_file", v.usb_file);
  json.Set("mcu_device", v.mcu_device).Set("mcu_file", v.mcu_file);
  return json;
}

// A version or file name within a line: "-" when empty, and never more than that one line.
std::string Field(const std::string& text) {
  return text.empty() ? "-" : cli::FieldSafe(text);
}

// Shows env.ctx as it is at the moment of the call, so it belongs after the refresh whose versions
// are wanted. The image name is added in parentheses only when that file has a version; otherwise
// the file part is just "-".
void PrintVersions(const CommandEnv& env, const char* heading) {
  const firmware::VersionFields& v = env.ctx.versions;
  const firmware::FirmwareSearch& s = env.ctx.search;
  Print(env, heading);
  Print(env,
        "  USB firmware: device " + Field(v.usb_device) + ", file " +
            (v.usb_file.empty() ? "-" : Field(v.usb_file) + " (" + Field(s.usb_image_name) + ")"));
  Print(env,
        "  MCU firmware: device " + Field(v.mcu_device) + ", file " +
            (v.mcu_file.empty() ? "-" : Field(v.mcu_file) + " (" + Field(s.mcu_image_name) + ")"));
}

// The refresh, with its outcome turned into an exit status when it cannot go on.
std::optional<int> RefreshOrFail(CommandEnv& env, firmware::RefreshResult& result) {
  result = firmware::Refresh(env.ctx, env.session.Hid(), env.session.Usb());
  // nullopt means the caller may go on; any other result is a status already reported through
  // Fail, to be returned as it is. kListFailed breaks to the shared return below, which also
  // covers a value outside the enum.
  switch (result.outcome) {
    case firmware::RefreshOutcome::kDeviceReady:
      return std::nullopt;
    case firmware::RefreshOutcome::kNoDevice:
      return NoDevice(env);
    case firmware::RefreshOutcome::kCloseProgram:
      return Fail(env, cli::kExitFailure,
                  "the device cannot be updated where it is now (see the message above)");
    case firmware::RefreshOutcome::kBadDevice:
      return Fail(env, cli::kExitFailure,
                  "the device's HID reports do not fit the bridge protocol");
    case firmware::RefreshOutcome::kDeviceGone:
      return Fail(env, cli::kExitFailure, updater_texts::DeviceGoneText());
    case firmware::RefreshOutcome::kListFailed:
      break;
  }
  return Fail(env, cli::kExitFailure, "the list of HID devices cannot be read");
}

// Returns false for an unknown area name. The selection is built in a local and stored only once
// the whole list is accepted, so a refused list leaves env.ctx.areas unchanged.
bool ApplyAreaOption(CommandEnv& env) {
  if (!env.args.area) return true;
  updater_settings::BurnAreaSelection areas;
  // A default-constructed selection stands for the entire flash, which is why the list form below
  // has to clear entire_flash first. The word is accepted only by itself: "entire,firmware" is
  // refused in the loop.
  if (*env.args.area == "entire") {
    env.ctx.areas = areas;
    return true;
  }
  areas.entire_flash = false;
  areas.other_area = true;
  // The added comma ends the last name like the others, so the loop needs no extra step for the
  // tail. "firmware,private" becomes "firmware,private,": it yields firmware, then private, then
  // find returns npos. A doubled or trailing comma, or an empty option value, yields an empty name
  // and is refused; a repeated name sets its flag again without harm.
  std::string list = *env.args.area + ",";
  for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
       start = comma + 1) {
    const std::string name = list.substr(start, comma - start);
    if (name == "firmware") {
      areas.firmware = true;
    } else if (name == "private") {
      areas.private_data = true;
    } else if (name == "customized") {
      areas.customized_data = true;
    } else {
      return false;
    }
  }
  env.ctx.areas = areas;
  return true;
}

// Used by the dump and the engineering commands, which need neither images nor versions. The
// wanted IDs have to be in env.ctx.discovery before OpenBridge receives it, and NoDevice prints
// the same two IDs when nothing is found.
bool OpenBridgeOnly(CommandEnv& env) {
  env.ctx.discovery.wanted_vendor_id = updater_settings::WantedVendorId(env.ctx.settings);
  env.ctx.discovery.wanted_product_id = updater_settings::WantedProductId(env.ctx.settings);
  return bridge::OpenBridge(env.ctx.device, env.ctx.discovery, env.session.Hid());
}

// The view's fields are texts already formatted for display, so sizes and counts reach the
// document as strings, not numbers.
cli::JsonValue IdentityJson(const updater_texts::FlashIdentityTexts& t) {
  cli::JsonValue json = cli::JsonValue::Object();
  json.Set("device_name", t.device_name).Set("flash_id", t.flash_id).Set("page_size", t.page_size);
  json.Set("sector_size", t.sector_size).Set("pages_per_sector", t.pages_per_sector);
  json.Set("sectors_per_block", t.sectors_per_block).Set("total_blocks", t.total_blocks);
  json.Set("total_size", t.total_size);
  return json;
}

void PrintIdentity(const CommandEnv& env, const updater_texts::FlashIdentityTexts& t) {
  Print(env, "Flash: " + (t.device_name.empty() ? std::string("(unknown chip)") : t.device_name) +
                 ", id " + t.flash_id + ", " + t.total_size);
  Print(env, "  page " + t.page_size + ", sector " + t.sector_size + ", " + t.pages_per_sector +
                 " pages per sector, " + t.sectors_per_block + " sectors per block, " +
                 t.total_blocks + " blocks");
}

// What the bridge answers: the MCU version registers, the IIC control register, GPIO 0 and the
// HDMI information block. A reading the device did not give is left out.
void ShowBridgeReadings(CommandEnv& env) {
  bridge::BridgeDevice& device = env.ctx.device;
  cli::JsonValue readings = cli::JsonValue::Object();
  char text[96];
  uint8_t major = 0, minor = 0;
  // The two registers are shown as a pair: if either cannot be read, neither line nor keys appear.
  // A failed reading in this function is not reported through Fail, so the readings after it are
  // still tried.
  if (bridge::ReadMcuRegister(device, bridge::MCU_REG_VERSION_1, major) &&
      bridge::ReadMcuRegister(device, bridge::MCU_REG_VERSION_2, minor)) {
    std::snprintf(text, sizeof text, "MCU registers: 0xA0 = 0x%02X, 0xA1 = 0x%02X", major, minor);
    Print(env, text);
    readings.Set("mcu_version_1", static_cast<int>(major))
        .Set("mcu_version_2", static_cast<int>(minor));
  }
  // The document key register_03ff0000 below spells out this address, so the two have to change
  // together.
  constexpr uint32_t kIicControl = 0x03FF0000;
  uint32_t value = 0;
  if (bridge::ReadRegister(device, kIicControl, value).ok()) {
    std::snprintf(text, sizeof text, "Register 0x%08X: 0x%08x", kIicControl, value);
    Print(env, text);
    readings.Set("register_03ff0000", static_cast<int64_t>(value));
  }
  uint8_t level = 0;
  if (bridge::ReadGpio(device, 0, level).ok()) {
    Print(env, "GPIO_0 level: " + std::to_string(level));
    readings.Set("gpio_0", static_cast<int>(level));
  }
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  if (bridge::ReadHdmiInfo(device, info).ok()) {
    Print(env, "HDMI Info: " + bridge::FormatHdmiInfo(info));
    readings.Set("hdmi_info", bridge::FormatHdmiInfo(info));
  }
  // The object is moved away, so this has to stay after the last reading. If nothing answered,
  // "bridge" is still present, as an empty object.
  env.doc.Set("bridge", std::move(readings));
}

// An update the user interrupted: the pass that was running ended; say where that left the
// device. Always a failure.
int Interrupted(CommandEnv& env, firmware::UpdateOutcome outcome) {
  env.doc.Set("result", "interrupted");
  std::string text = "interrupted; ";
  // The stop came while the MCU was written: the MCU update ended, the USB update never began.
  const bool usb_left = outcome == firmware::UpdateOutcome::kUsbFailed &&
                        env.ctx.search.usb_image_found && !env.view.UsbPassSeen();
  // Three endings are told apart. kUsbFailed with a USB image found but no USB pass seen means
  // only the MCU was written; any other outcome than kPassed quotes the last message; kPassed
  // means the stop came too late to cut the work short.
  if (usb_left) {
    text += "the MCU was updated, the USB firmware was not written: run the update again";
  } else if (outcome != firmware::UpdateOutcome::kPassed) {
    text += "the update failed: " + env.view.LastMessageLine();
  } else {
    text += "the update had finished writing and was completed";
  }
  return Fail(env, cli::kExitFailure, text);
}

}  // namespace

int RunInfo(CommandEnv& env) {
  // Checked before the refresh and independent of it, so "port" is in the document even when no
  // device can be opened and the command ends early.
  const usbport::UsbPortStatus port =
      usbport::CheckUsbPort(env.session.Usb(), updater_settings::WantedVendorId(env.ctx.settings),
                            updater_settings::WantedProductId(env.ctx.settings));
  env.doc.Set("port", PortText(port));
  Print(env, std::string("USB port: ") + PortText(port));
  firmware::RefreshResult refreshed;
  if (auto status = RefreshOrFail(env, refreshed)) return *status;
  const hid::HidDeviceRecord& record = env.ctx.device.record;
  char device[128];
  std::snprintf(device, sizeof device,
                "Device #%u: VID: 0x%04X  PID: 0x%04X  UsagePage: 0x%X  Usage: 0x%X",
                env.ctx.discovery.found_index, record.attributes.vendor_id,
                record.attributes.product_id, record.caps.usage_page, record.caps.usage);
  Print(env, device);
  env.doc.Set("device", device).Set("path", record.device_path);
  PrintVersions(env, "Versions:");
  env.doc.Set("versions", VersionsJson(env.ctx.versions));
  // GetFlashId reports the chip through env.view, and the identity shown next is read back from
  // that view, so this call has to come first.
  bridge::GetFlashId(env.ctx.device, env.ctx.flash, env.view);
  PrintIdentity(env, env.view.Identity());
  env.doc.Set("flash", IdentityJson(env.view.Identity()));
  ShowBridgeReadings(env);
  env.doc.Set("update_offered", refreshed.update_enabled);
  Print(env, std::string("Update offered: ") + (refreshed.update_enabled ? "yes" : "no"));
  // Problems do not change the exit status of info; the same list makes RunUpdate stop before it
  // writes.
  if (!refreshed.problems.empty()) {
    const std::string problem = updater_texts::ProblemsText(refreshed.problems);
    env.doc.Set("problem", problem);
    Print(env, "  " + problem);
  }
  return cli::kExitSuccess;
}

namespace {

// The update's questions, asked before it begins while the device is left to other programs:
// a person may take their time to answer. Then the device is taken again and read again, and
// the update goes on only when it is still the device, with the versions, that the questions
// were about. Nothing when no person is asked; else an exit status when the run ends here.
std::optional<int> AskBeforeUpdate(CommandEnv& env) {
  const int questions = firmware::DowngradeQuestions(env.ctx);
  // On this path the device stays open and nothing is read again, so the versions from the
  // caller's refresh remain in force.
  if (questions == 0 || !env.view.AsksPerson()) return std::nullopt;
  // The path and versions are copied, not referenced, because the refresh below overwrites env.ctx
  // and the comparison needs the values that the person was asked about.
  const std::string asked_path = env.ctx.device.record.device_path;
  const firmware::VersionFields asked = env.ctx.versions;
  std::string error;
  // The order matters: the device is closed and the session saved before the first question, and
  // HoldAgain comes after the last. It is called for either answer, because the caller goes on to
  // RunUpdateCommand even after a No.
  hid::CloseHidDevice(env.ctx.device.record);
  if (!env.session.Save(error)) return Fail(env, cli::kExitFailure, error);
  bool yes = true;
  // Stops at the first No: with two questions and No to the first, the second is not asked and
  // `yes` stays false.
  for (int i = 0; i < questions && yes; ++i)
    yes = env.view.AskNow(firmware::Question::kNewerFirmware);
  env.view.AnswerAhead(yes);
  if (!env.session.HoldAgain(env.args, error)) return Fail(env, cli::kExitFailure, error);
  if (!yes) return std::nullopt;  // the Update command is declined and says so
  firmware::RefreshResult again;
  if (auto status = RefreshOrFail(env, again)) return status;
  const firmware::VersionFields& now = env.ctx.versions;
  // The path is compared as well as the versions, since another device of the same kind could
  // carry identical firmware.
  if (env.ctx.device.record.device_path != asked_path || now.usb_device != asked.usb_device ||
      now.mcu_version != asked.mcu_version || now.usb_file != asked.usb_file ||
      now.mcu_file != asked.mcu_file) {
    return Fail(env, cli::kExitFailure,
                "the device or the images changed while the question was open; nothing was "
                "written. Run the update again.");
  }
  // The caller tested only the problems of its own refresh, so those of the second one have to be
  // tested here.
  if (!again.problems.empty())
    return Fail(env, cli::kExitFailure, updater_texts::ProblemsText(again.problems));
  return std::nullopt;
}

}  // namespace

// The reason a failed update or dump gives: its result message and, when known, its cause.
std::string FailureReason(const CommandEnv& env, const std::string& message) {
  // Joins message and cause with one space, or gives whichever is present. When both are empty the
  // result is empty, and Fail puts its own text in its place.
  const std::string cause = updater_texts::FailureText(env.ctx.failure);
  if (message.empty()) return cause;
  return cause.empty() ? message : message + " " + cause;
}

int RunUpdate(CommandEnv& env) {
  // Settled before the refresh, so a mistyped area ends with the usage status before the device is
  // searched for or read.
  if (!ApplyAreaOption(env))
    return Fail(env, cli::kExitUsage, "--area takes entire, or firmware,private,customized");
  firmware::RefreshResult refreshed;
  if (auto status = RefreshOrFail(env, refreshed)) return *status;
  env.doc.Set("before", VersionsJson(env.ctx.versions));
  // One image is enough to go on. Testing this before the problems and update_enabled makes the
  // message name the missing files and the directory instead of saying that the firmware is up to
  // date.
  if (!env.ctx.search.usb_image_found && !env.ctx.search.mcu_image_found) {
    return Fail(env, cli::kExitFailure,
                "no firmware images (*.hex, *.bin) in " + env.ctx.directory);
  }
  if (!refreshed.problems.empty())
    return Fail(env, cli::kExitFailure, updater_texts::ProblemsText(refreshed.problems));
  if (!refreshed.update_enabled) {
    env.doc.Set("result", "up-to-date");
    Print(env, "Nothing to do: the firmware is up to date.");
    return cli::kExitNothingToDo;
  }
  // Comes after the checks that can end the run without a question, so nobody is asked about an
  // update that would not happen. When the device was read again, env.ctx holds the newer reading
  // and PrintVersions shows that one.
  if (auto status = AskBeforeUpdate(env)) return *status;
  PrintVersions(env, "Updating:");
  if (!firmware::RunUpdateCommand(env.ctx)) {
    return Fail(env, cli::kExitFailure, FailureReason(env, "The update was not started."));
  }
  // The worker has to end before the outcome, the last message and the failure cause are read;
  // until then they can still change. When RunUpdateCommand returns false this point is not
  // reached, as there is no run to wait for.
  env.ctx.worker.Join();
  env.view.FinishProgress();
  const firmware::UpdateOutcome outcome = env.ctx.outcome.load();
  const bool passed = outcome == firmware::UpdateOutcome::kPassed;
  env.doc.Set("message", env.view.LastMessageLine());
  // Tested before the ordinary result because a stopped run is reported as interrupted whatever
  // its outcome, even kPassed.
  if (env.ctx.stop_requested.load()) return Interrupted(env, outcome);
  env.doc.Set("result", passed ? "passed" : "failed");
  if (!passed) return Fail(env, cli::kExitFailure, FailureReason(env, env.view.LastMessageLine()));
  if (!env.session.Simulated()) {
    Print(env, "Re-plug the device to start the new firmware.");
    return cli::kExitSuccess;
  }
  // The program can re-plug only the simulated device, so "after" appears in the document only for
  // that one. The new refresh replaces the versions read before the update.
  env.session.Replug();
  firmware::RefreshResult after;
  if (auto status = RefreshOrFail(env, after)) return *status;
  PrintVersions(env, "After re-plugging:");
  env.doc.Set("after", VersionsJson(env.ctx.versions));
  return cli::kExitSuccess;
}

int RunDump(CommandEnv& env) {
  // The operand count is checked before the bridge is opened, so a missing FILE is a usage error
  // even with no device attached.
  if (env.args.operands.size() != 1) return Fail(env, cli::kExitUsage, "dump takes one FILE");
  if (!OpenBridgeOnly(env)) return NoDevice(env);
  // Fills env.ctx.flash, whose flash_size is reported below as "bytes"; a chip that cannot be
  // identified ends the dump before any file is created.
  if (!bridge::GetFlashId(env.ctx.device, env.ctx.flash, env.view))
    return Fail(env, cli::kExitFailure, "Get ID failed");
  const std::string& target = env.args.operands[0];
  // The dump goes into a new file beside `target`, which it replaces only once it is complete:
  // a failed or interrupted dump leaves an earlier backup as it was.
  firmware::DumpReplacement replacement;
  std::string error;
  if (!replacement.Open(env.ctx.file, target, error)) return Fail(env, cli::kExitFailure, error);
  // env.pending holds the temporary file's name from here until the file's fate is settled. Both
  // ways out call Finish first and Clear afterwards; keep that order when adding another return.
  env.pending.Set(replacement.temporary());
  if (!firmware::DumpFlash(env.ctx)) {
    replacement.Finish(env.ctx.file, false, error);
    env.pending.Clear();
    return Fail(env, cli::kExitFailure, FailureReason(env, "The dump was not started."));
  }
  env.ctx.worker.Join();
  env.view.FinishProgress();
  bool passed = env.ctx.outcome.load() == firmware::UpdateOutcome::kDumpPassed;
  std::string problem;
  if (!passed) problem = updater_texts::DumpNotCompletedText(env.ctx.failure, target);
  // Finish stands on the left of && so that it runs for a failed dump too; swapping the operands
  // would skip it. Its own error counts only when the dump passed, so a failed dump keeps the
  // reason already in `problem`.
  if (!replacement.Finish(env.ctx.file, passed, error) && passed) {
    problem = "The dump could not take the place of " + target + " (" + error + "); " + target +
              " was left as it was.";
    passed = false;
  }
  env.pending.Clear();
  // "bytes" is the size of the flash as GetFlashId found it, for a failed dump as well, not a
  // count of the bytes read.
  env.doc.Set("result", passed ? "passed" : "failed").Set("bytes", env.ctx.flash.flash_size);
  if (!passed) return Fail(env, cli::kExitFailure, problem);
  return cli::kExitSuccess;
}

namespace {

// An engineering access that failed: its cause, or what the device holds after a write.
int AccessFailed(CommandEnv& env, const bridge::AccessResult& result) {
  return Fail(env, cli::kExitFailure, updater_texts::AccessFailureText(result));
}

// Always eight digits without 0x: 0x1f becomes "0000001f". The buffer has room for them and the
// terminator.
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

int RunRegister(CommandEnv& env, const std::vector<std::string>& op) {
  // `op` holds the words after reg, such as {"read", "10"} or {"write", "10", "1"}. The size is
  // tested before op[0] is touched, so an empty list is not indexed.
  const bool write = op.size() == 3 && op[0] == "write";
  if (!(write || (op.size() == 2 && op[0] == "read")))
    return Fail(env, cli::kExitUsage, "reg read ADDR | reg write ADDR VALUE");
  const auto address = ParseHex(op[1], 0xFFFFFFFF);
  // For a read, `value` starts as 0 only to give ReadRegister a place for its result. The test
  // below can then fail on the value only for a write.
  auto value = write ? ParseHex(op[2], 0xFFFFFFFF) : std::optional<uint32_t>(0);
  if (!address || !value)
    return Fail(env, cli::kExitUsage, "addresses and values are hexadecimal numbers");
  const bridge::AccessResult result = write
                                          ? bridge::WriteRegister(env.ctx.device, *address, *value)
                                          : bridge::ReadRegister(env.ctx.device, *address, *value);
  if (!result.ok()) return AccessFailed(env, result);
  env.doc.Set("value", Hex8(*value));
  Print(env, Hex8(*value));
  return cli::kExitSuccess;
}

int RunIic(CommandEnv& env, const std::vector<std::string>& op) {
  // Both forms need at least three words, and that test comes first to guard op[0]. A read takes
  // exactly one register, while a write takes one or more bytes: `iic write 50 00 1f` sends the
  // bytes 00 and 1f to device 50.
  if (op.size() < 3 || (op[0] != "read" && op[0] != "write") ||
      (op[0] == "read" && op.size() != 3)) {
    return Fail(env, cli::kExitUsage, "iic read DEV REG | iic write DEV BYTE...");
  }
  const auto device = ParseHex(op[1], 0xFF);
  std::vector<uint8_t> bytes;
  for (size_t i = 2; i < op.size(); ++i) {
    const auto byte = ParseHex(op[i], 0xFF);
    if (!byte) return Fail(env, cli::kExitUsage, "IIC bytes are hexadecimal numbers up to ff");
    bytes.push_back(static_cast<uint8_t>(*byte));
  }
  if (!device) return Fail(env, cli::kExitUsage, "the IIC device address is a hexadecimal byte");
  const bool read = op[0] == "read";
  const auto address = static_cast<uint8_t>(*device);
  std::array<uint8_t, 2> reply{};  // return code, then the data byte of a read
  const bridge::AccessResult result =
      read ? bridge::ReadIic(env.ctx.device, address, bytes, reply)
           : bridge::WriteIic(env.ctx.device, address, bytes, reply[0]);
  if (!result.ok()) return AccessFailed(env, result);
  char text[96];
  // Two layers can fail: `result` covers the access to the bridge, and reply[0] is the code the
  // bridge returns for the bus transfer. The code is stored before it is tested, so the document
  // has it for a failed transfer as well.
  env.doc.Set("return_code", static_cast<int>(reply[0]));
  if (reply[0] != 0) {
    // A non-zero status byte: the bus did not complete the transfer (no device answers at
    // that address); the data byte means nothing.
    std::snprintf(text, sizeof text, "the IIC %s of device %02x failed: return code %02x",
                  read ? "read" : "write", static_cast<unsigned>(address), reply[0]);
    return Fail(env, cli::kExitFailure, text);
  }
  if (read) {
    std::snprintf(text, sizeof text, "return code %02x, data %02x", reply[0], reply[1]);
    env.doc.Set("data", static_cast<int>(reply[1]));
  } else {
    std::snprintf(text, sizeof text, "return code %02x", reply[0]);
  }
  Print(env, text);
  return cli::kExitSuccess;
}

int RunGpio(CommandEnv& env, const std::vector<std::string>& op) {
  // The pin is hexadecimal like the other numbers, while messages show it in decimal: `gpio set 10
  // out` reports GPIO_16. It is parsed before the form is known, hence the size guard, and a wrong
  // form is reported before a bad pin.
  const auto pin = op.size() >= 2 ? ParseHex(op[1], 0xFF) : std::nullopt;
  const bool set = op.size() == 3 && op[0] == "set" && (op[2] == "in" || op[2] == "out");
  const bool write = op.size() == 3 && op[0] == "write" && (op[2] == "0" || op[2] == "1");
  if (!set && !write && !(op.size() == 2 && op[0] == "read"))
    return Fail(env, cli::kExitUsage, "gpio set PIN in|out | gpio write PIN 0|1 | gpio read PIN");
  if (!pin) return Fail(env, cli::kExitUsage, "the pin is a number");
  bridge::BridgeDevice& device = env.ctx.device;
  const auto number = static_cast<uint8_t>(*pin);
  uint8_t level = 0;
  // The form check above leaves exactly three cases, so the last branch is a read, the only one
  // that fills `level`.
  const bridge::AccessResult result =
      set     ? bridge::SetGpioDirection(device, number, op[2] == "out" ? 1 : 0)
      : write ? bridge::WriteGpio(device, number, op[2] == "1" ? 1 : 0)
              : bridge::ReadGpio(device, number, level);
  if (!result.ok()) return AccessFailed(env, result);
  if (set) {
    // Every other write is read back; a direction cannot be, so the user is told it was sent,
    // not that the pin holds it.
    env.doc.Set("read_back", false);
    Print(env, "GPIO_" + std::to_string(number) + " direction " + op[2] +
                   " sent (the bridge does not report a pin's direction, so it is not read back)");
  }
  // Only a read has a level to show; a successful write prints nothing and is known by its exit
  // status.
  if (!set && !write) {
    env.doc.Set("level", static_cast<int>(level));
    Print(env, std::to_string(level));
  }
  return cli::kExitSuccess;
}

}  // namespace

int RunEngineering(CommandEnv& env) {
  // Opening can fail although a device was found. That is a plain failure, while the no-device
  // report is kept for a discovery that found nothing usable.
  if (!OpenBridgeOnly(env))
    return env.ctx.discovery.device_found ? Fail(env, cli::kExitFailure, "bad device")
                                          : NoDevice(env);
  const std::string& command = env.args.command;
  // These functions check their operands after the bridge is open, so without a device even a
  // wrong operand ends with the report from NoDevice.
  if (command == "reg") return RunRegister(env, env.args.operands);
  if (command == "iic") return RunIic(env, env.args.operands);
  if (command == "gpio") return RunGpio(env, env.args.operands);
  if (command == "hdmi-info") {
    std::array<uint8_t, bridge::kHdmiInfoLength> info{};
    const bridge::AccessResult result = bridge::ReadHdmiInfo(env.ctx.device, info);
    if (!result.ok()) return AccessFailed(env, result);
    const std::string text = bridge::FormatHdmiInfo(info);
    env.doc.Set("hdmi_info", text);
    Print(env, text);
    return cli::kExitSuccess;
  }
  if (command == "flash-id") {
    bridge::GetFlashId(env.ctx.device, env.ctx.flash, env.view);
    PrintIdentity(env, env.view.Identity());
    env.doc.Set("flash", IdentityJson(env.view.Identity()));
    return cli::kExitSuccess;
  }
  // ParseCliArgs accepts any word as the command, so a word that no branch above knows is refused
  // here.
  return Fail(env, cli::kExitUsage, "unknown command " + command);
}

// Marks the commands meant for RunPlug, which works from the parsed arguments alone and needs no
// CommandEnv.
bool IsPlugCommand(const std::string& command) {
  return command == "plug" || command == "unplug";
}

int RunPlug(const CliArgs& args) {
  const bool plugged = args.command == "plug";
  std::string error;
  int status = cli::kExitSuccess;
  // The checks run from usage to action: the stored plug state is written only when --simulate is
  // given and there are no operands. Each failing branch sets both `error` and `status`, which the
  // output below relies on.
  if (!args.session.simulate) {
    error = args.command + " works on the simulated device (--simulate)";
    status = cli::kExitUsage;
  } else if (!args.operands.empty()) {
    error = args.command + " takes no arguments";
    status = cli::kExitUsage;
  } else if (!devsim::WriteSimPlugged(app_session::SimDirectory(args.session), plugged, error)) {
    status = cli::kExitFailure;
  }
  if (args.json) {
    cli::JsonValue doc = cli::JsonValue::Object();
    doc.Set("command", args.command);
    // Left out on failure, so a reader of the document does not take the requested state for the
    // stored one.
    if (status == cli::kExitSuccess) doc.Set("plugged", plugged);
    if (!error.empty()) doc.Set("error", error);
    doc.Set("messages", cli::JsonValue::Array()).Set("exit_status", status);
    std::printf("%s\n", doc.Dump().c_str());
  } else if (status == cli::kExitSuccess) {
    std::printf("%s\n", plugged ? "The simulated device is plugged in."
                                : "The simulated device is unplugged.");
  } else {
    std::fprintf(stderr, "burnbox-cli: %s\n", cli::TerminalSafe(error).c_str());
  }
  // Output that could not be written turns any status into a failure, so a script does not see
  // success when the result it was to read is lost.
  return cli::StreamWritten(stdout) ? status : cli::kExitFailure;
}

}  // namespace burnbox_cli
