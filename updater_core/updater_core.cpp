#include "updater_core/updater_core.h"

#include <cstdio>
#include <utility>

#include "bridge/flash_id.h"
#include "firmware/device_versions.h"
#include "firmware/dump_replacement.h"
#include "firmware/dump_worker.h"
#include "firmware/mcu_update.h"
#include "firmware/usb_update.h"
#include "updater_texts/engineering_texts.h"
#include "updater_texts/updater_texts.h"

namespace updater_core {
namespace {

using engineering::HexField;
using firmware::Command;

ViewChanges FieldText(HexField field, std::string text) {
  ViewChanges changes;
  changes.SetField(field, HexFieldChange{std::nullopt, 0, std::move(text)});
  return changes;
}

}  // namespace

UpdaterCore::UpdaterCore(UpdaterCoreParts parts)
    : events_(parts.events),
      session_(parts.session),
      backends_(parts.session.Backends()),
      store_(parts.store),
      debug_(parts.debug),
      timings_(parts.timings),
      language_(parts.language),
      view_(parts.ui, parts.target, parts.presenter, settings_, parts.language,
            parts.timings.frame_ms),
      ctx_(*backends_.clock, parts.debug, view_, settings_),
      gate_(parts.timings),
      refresh_timer_(parts.ui.MakeTimer([this] { Answer(gate_.OnTimer()); })),
      update_wait_(parts.ui.MakeTimer([this] { OnUpdateWaitOver(); })),
      poster_(parts.ui) {
  ctx_.directory = parts.directory;
  // The simulated device's USB string is kept beside its other state, not in the user's.
  if (session_.Simulated()) ctx_.state_directory = session_.DataFolder();
}

UpdaterCore::~UpdaterCore() {
  Shutdown();
}

void UpdaterCore::Start() {
  updater_settings::LoadSettings(ctx_.settings, ctx_.directory);
  for (const updater_settings::SettingsWarning& warning : ctx_.settings.warnings) {
    debug_.Write(updater_texts::SettingsWarningText(warning) + "\n");
  }
  view_.SetMessageLine(SettingsWarningsLine());
  vendor_id_ = updater_settings::WantedVendorId(ctx_.settings);
  product_id_ = updater_settings::WantedProductId(ctx_.settings);
  ViewChanges fields;
  fields.SetField(HexField::kVendorId, {vendor_id_, engineering::kIdFieldWidth, {}});
  fields.SetField(HexField::kProductId, {product_id_, engineering::kIdFieldWidth, {}});
  fields.queries_enabled = false;
  view_.Post(fields);
  ShowAreaSelection(updater_settings::BurnAreaFromSettings(ctx_.settings));
  view_.SetCommandEnabled(Command::kUsbBurn, false);
  view_.SetCommandEnabled(Command::kDump, false);
  Refresh();
}

std::string UpdaterCore::SettingsWarningsLine() const {
  std::string line;
  for (const updater_settings::SettingsWarning& warning : ctx_.settings.warnings)
    updater_texts::AppendSentence(line, updater_texts::SettingsWarningText(warning, language_));
  return line;
}

void UpdaterCore::ShowAreaSelection(const updater_settings::BurnAreaSelection& areas) {
  view_.PostField(&ViewChanges::areas, areas);
  ctx_.areas = areas;
}

void UpdaterCore::SetPanelEnabled(bool enabled) {
  view_.PostField(&ViewChanges::panel_enabled, enabled);
}

void UpdaterCore::BeginBusy() {
  gate_.BeginBusy();
  SetPanelEnabled(false);
}

void UpdaterCore::BeginWorkerJob() {
  BeginBusy();
  job_ = Job::kWorker;
  // The last run's message would lie under this run's progress: the line starts empty.
  view_.SetMessageLine({});
}

void UpdaterCore::EndBusy() {
  SetPanelEnabled(true);
  Answer(gate_.EndBusy());
}

void UpdaterCore::Answer(const NoticeGate::Action& action) {
  if (action.start_timer_ms > 0) refresh_timer_->Start(action.start_timer_ms);
  // A held-back notice is answered once the window's loop is back, never inside the code that
  // ended the busy time.
  if (action.refresh_now) poster_.Post([this] { Refresh(); });
}

void UpdaterCore::OnArrival() {
  // While a refresh runs on the worker thread, the device state is its to write.
  Answer(gate_.OnArrival(!gate_.busy() && ctx_.device_present));
}

void UpdaterCore::OnRemoval() {
  Answer(gate_.OnRemoval());
}

void UpdaterCore::DeviceIdsEdited(uint32_t vendor_id, uint32_t product_id) {
  vendor_id_ = vendor_id;
  product_id_ = product_id;
}

// The device IDs to look for are those of the panel's fields, which the start filled from
// setting.cfg; a developer may change them and press "Open Device".
void UpdaterCore::ApplyIdFields() {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", vendor_id_ & 0xFFFFu);
  ctx_.settings.table.Set(updater_settings::kKeyUsbVid, text);
  std::snprintf(text, sizeof text, "0x%04X", product_id_ & 0xFFFFu);
  ctx_.settings.table.Set(updater_settings::kKeyUsbPid, text);
  session_.SetIdentities({{updater_settings::WantedVendorId(ctx_.settings),
                           updater_settings::WantedProductId(ctx_.settings)}});
}

void UpdaterCore::Refresh() {
  if (shut_down_) return;
  if (gate_.busy()) {
    Answer(gate_.OnTimer());  // held back until the worker or refresh has ended
    return;
  }
  refresh_timer_->Stop();
  BeginBusy();
  ApplyIdFields();
  job_ = Job::kRefresh;
  device_changed_ = false;
  // A device that cannot be held leaves everything as it was.
  refresh_result_ = {};
  refresh_result_.outcome = firmware::RefreshOutcome::kListFailed;
  RunHeld(false,
          [this] { refresh_result_ = firmware::Refresh(ctx_, *backends_.hid, *backends_.usb); });
}

void UpdaterCore::RunHeld(bool long_hold, std::function<void()> work) {
  long_work_ = long_hold;
  const bool started = ctx_.worker.Start([this, long_hold, work = std::move(work)] {
    HeldWork(long_hold, work);
    // The window's thread takes the end from here; it joins this thread there.
    poster_.Post([this] { OnWorkerEnded(); });
  });
  // Start refuses only while an earlier worker still runs, which the busy gate keeps from
  // happening; should it, that worker's end is taken as this one's once it is joined.
  if (!started) poster_.Post([this] { OnWorkerEnded(); });
}

void UpdaterCore::HeldWork(bool long_hold, const std::function<void()>& work) {
  std::string error;
  // Another window's short hold is waited for on this thread; a long one is refused.
  const platform::DeviceLockStatus status =
      session_.Hold({0, "burnbox", long_hold}, platform::DeviceLockWait{}, error);
  if (status != platform::DeviceLockStatus::kHeld) {
    ShowHoldFailure(status, error);
    return;
  }
  if (!TakeUpBackends()) {
    session_.Release(error);
    return;
  }
  work();
  if (!session_.Release(error)) {
    debug_.Write("Simulated device: " + error + "\n");
    view_.SetMessageLine(updater_texts::StateNotSavedText(error, language_));
    if (ctx_.outcome.load() == firmware::UpdateOutcome::kPassed)
      ctx_.outcome = firmware::UpdateOutcome::kUsbFailed;
  }
}

void UpdaterCore::ShowHoldFailure(platform::DeviceLockStatus status, const std::string& error) {
  const std::string text =
      status == platform::DeviceLockStatus::kBusy
          ? updater_texts::DeviceBusyText(platform::HolderText(session_.BusyHolder()), language_)
          : updater_texts::DeviceUnusableText(error, language_);
  debug_.Write(text + "\n");
  view_.SetMessageLine(text);
  GiveBackUpdateCommands();
}

void UpdaterCore::GiveBackUpdateCommands() {
  if (ctx_.outcome.load() != firmware::UpdateOutcome::kRunning) return;
  ctx_.outcome = firmware::UpdateOutcome::kNotStarted;
  view_.SetCommandEnabled(Command::kUpdate, true);
  view_.SetCommandEnabled(Command::kExit, true);
  view_.SetCommandEnabled(Command::kClose, true);
}

bool UpdaterCore::TakeUpBackends() {
  const platform::DeviceBackends now = session_.Backends();
  const bool same = now.hid == backends_.hid;
  backends_ = now;
  if (same || job_ == Job::kRefresh) return true;
  // Another program changed the device since the window read it: what the window shows and
  // holds open is no longer the device. Nothing is sent; the window reads the device again.
  device_changed_ = true;
  view_.SetMessageLine(updater_texts::DeviceChangedText(language_));
  GiveBackUpdateCommands();
  return false;
}

bool UpdaterCore::TakeDevice(bool long_hold) {
  // The window's thread never waits for another program.
  platform::DeviceLockWait refuse_at_once;
  refuse_at_once.short_hold_grace_ms = 0;
  std::string error;
  const platform::DeviceLockStatus status =
      session_.Hold({0, "burnbox", long_hold}, refuse_at_once, error);
  if (status != platform::DeviceLockStatus::kHeld) {
    ShowHoldFailure(status, error);
    view_.Flush();
    return false;
  }
  if (TakeUpBackends()) return true;
  session_.Release(error);
  view_.Flush();
  poster_.Post([this] { RereadChangedDevice(); });
  return false;
}

void UpdaterCore::GiveDevice() {
  std::string error;
  if (!session_.Release(error))
    view_.SetMessageLine(updater_texts::StateNotSavedText(error, language_));
}

void UpdaterCore::OnWorkerEnded() {
  if (shut_down_ || job_ == Job::kNone) return;
  ctx_.worker.Join();
  view_.Flush();
  const Job ended = std::exchange(job_, Job::kNone);
  if (ended == Job::kRefresh) {
    FinishRefresh();
  } else {
    FinishWorker();
  }
}

void UpdaterCore::FinishRefresh() {
  const firmware::RefreshResult result = refresh_result_;
  // The refresh's own flash reads moved the panel's bar; no pass of the user's runs, so it rests
  // empty.
  view_.SetProgressPosition(0);
  if (result.outcome == firmware::RefreshOutcome::kDeviceGone) {
    ShowNoDevicePanel();
    view_.SetMessageLine(updater_texts::DeviceGoneText(language_));
  } else if (ctx_.discovery.device_found) {
    SetUpPanel(result);
  } else if (result.outcome == firmware::RefreshOutcome::kNoDevice) {
    ShowNoDevicePanel();
  }
  // The window read the device again because another program changed it: say so once the
  // new state shows.
  if (std::exchange(reread_after_change_, false))
    view_.SetMessageLine(updater_texts::DeviceChangedText(language_));
  events_.OnRefreshFinished(result.outcome);
  if (result.outcome == firmware::RefreshOutcome::kCloseProgram) {
    SetPanelEnabled(true);
    gate_.EndBusy();
    // The port or mode notice that asked for the end is read first.
    view_.AfterBoxes([this] { poster_.Post([this] { events_.OnProgramEndRequested(); }); });
    return;
  }
  EndBusy();
}

void UpdaterCore::SetUpPanel(const firmware::RefreshResult& result) {
  ViewChanges panel;
  panel.access_kind = engineering::AccessKind::kRegister;
  // The lists hold their choices from the panel's start; a refresh only picks the remembered.
  panel.gpio_pin = gpio_pin_index_;
  panel.gpio_direction = gpio_direction_index_;
  for (const engineering::HexFieldDefault& field : engineering::kHexFieldDefaults)
    panel.SetField(field.field, {field.value, field.width, {}});
  view_.Post(panel);
  view_.SetDone(0);
  view_.SetTotal(0);
  view_.SetStatus(bridge::PassStatus::kWait);
  // The panel is set up before the policy shows its up-to-date text in the message line.
  if (!result.message_shown) view_.SetMessageLine(SettingsWarningsLine());
  view_.SetPercentage(std::nullopt);
  view_.SetActivity(bridge::Activity::kNone);
  const hid::HidDeviceRecord& record = ctx_.device.record;
  ViewChanges device;
  device.queries_enabled = true;
  device.device_info = engineering::DeviceInfoText(
      ctx_.discovery.found_index, record.attributes.vendor_id, record.attributes.product_id,
      record.caps.usage_page, record.caps.usage, language_);
  device.device_open = true;
  view_.Post(device);
}

void UpdaterCore::ShowNoDevicePanel() {
  ViewChanges changes;
  changes.device_open = false;
  changes.device_info = std::string();
  view_.Post(changes);
}

void UpdaterCore::Update() {
  if (gate_.busy() || shut_down_) return;
  BeginWorkerJob();
  switch (firmware::BeginUpdateCommand(ctx_)) {
    case firmware::UpdateStart::kNothing:
      job_ = Job::kNone;
      EndBusy();
      return;
    case firmware::UpdateStart::kUsb:
      // The USB part waits for the status light and reads the flash identity: on the worker
      // thread, so that the window keeps running.
      RunHeld(true, [this] { firmware::StartUsbUpdate(ctx_); });
      return;
    case firmware::UpdateStart::kMcuAfterWait:
      update_wait_->Start(timings_.update_wait_ms);
      return;
  }
}

void UpdaterCore::OnUpdateWaitOver() {
  // On the worker thread the MCU worker (and the USB update it hands over to) runs right there.
  RunHeld(true, [this] { firmware::McuBurn(ctx_); });
}

void UpdaterCore::RereadChangedDevice() {
  if (!device_changed_.exchange(false)) return;
  reread_after_change_ = true;
  Refresh();
}

void UpdaterCore::FinishWorker() {
  long_work_ = false;
  events_.OnWorkerFinished(ctx_.outcome.load());
  if (device_changed_) poster_.Post([this] { RereadChangedDevice(); });
  if (!stop_signal_.empty()) {
    view_.SetMessageLine(updater_texts::InterruptedText(stop_signal_, false, language_));
    view_.Flush();
    gate_.EndBusy();
    poster_.Post([this] { events_.OnProgramEndRequested(); });
    return;
  }
  EndBusy();
}

bool UpdaterCore::StopForSignal(const std::string& signal_name) {
  if (update_wait_->Active()) {
    // The MCU update has not begun: nothing is written yet.
    update_wait_->Stop();
    ctx_.outcome = firmware::UpdateOutcome::kNotStarted;
    return true;
  }
  if (!gate_.busy() || job_ != Job::kWorker || !long_work_) return true;
  stop_signal_ = signal_name;
  ctx_.stop_requested = true;
  view_.SetMessageLine(updater_texts::InterruptedText(signal_name, true, language_));
  return false;
}

bool UpdaterCore::Ok() {
  if (gate_.busy()) return false;
  ReleaseDevice();
  updater_settings::WriteIsAccessAll(store_, ctx_.areas.entire_flash);
  return true;
}

bool UpdaterCore::Cancel() {
  if (gate_.busy()) return false;
  ReleaseDevice();
  return true;
}

void UpdaterCore::ReleaseDevice() {
  hid::CloseHidDevice(ctx_.device.record);
  ctx_.device.staging.Release();
  ctx_.device_present = false;
  firmware::ReleaseFirmwareFile(ctx_.file);
}

void UpdaterCore::Shutdown() {
  shut_down_ = true;
  update_wait_->Stop();
  refresh_timer_->Stop();
  view_.Shutdown();
  ctx_.worker.Join();
}

// ---- The engineering panel ----

void UpdaterCore::ShowError(const char* text) {
  view_.ShowBox({updater_texts::MessageKind::kError,
                 language_.Translate("Engineering", engineering::kErrorTitle),
                 language_.Translate("Engineering", text)});
}

bool UpdaterCore::RequireDevice() {
  if (ctx_.device_present) return true;
  view_.ShowBox(updater_texts::NoDeviceMessage(language_));
  return false;
}

uint8_t UpdaterCore::ChosenIndex(int chosen, int& kept) const {
  if (chosen >= 0) kept = chosen;
  return static_cast<uint8_t>(kept);
}

void UpdaterCore::ShowAccessFailure(const engineering::PanelAnswer& answer) {
  if (answer.ok()) return;
  ViewChanges changes;
  changes.status = engineering::StatusLineText(answer, language_);
  changes.status_tip = changes.status;
  view_.Post(changes);
}

void UpdaterCore::Write(const engineering::AccessInputs& inputs) {
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  WriteHeld(inputs);
  GiveDevice();
}

void UpdaterCore::WriteHeld(const engineering::AccessInputs& in) {
  engineering::PanelAnswer answer;
  switch (in.kind) {
    case engineering::AccessKind::kIic:
      answer = engineering::IicWriteWord(ctx_.device, static_cast<uint8_t>(in.iic_address),
                                         static_cast<uint16_t>(in.iic_data));
      if (answer.ok()) view_.Post(FieldText(HexField::kIicStatus, answer.value));
      break;
    case engineering::AccessKind::kGpio:
      answer = engineering::GpioWrite(ctx_.device, ChosenIndex(in.gpio_pin, gpio_pin_index_),
                                      static_cast<uint8_t>(in.gpio_value));
      break;
    case engineering::AccessKind::kRegister:
      answer = engineering::RegisterWrite(ctx_.device, in.reg_address, in.reg_value);
      break;
  }
  ShowAccessFailure(answer);
}

void UpdaterCore::Read(const engineering::AccessInputs& inputs) {
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  ReadHeld(inputs);
  GiveDevice();
}

void UpdaterCore::ReadHeld(const engineering::AccessInputs& in) {
  engineering::PanelAnswer answer;
  switch (in.kind) {
    case engineering::AccessKind::kIic:
      answer = engineering::IicReadRegister(ctx_.device, static_cast<uint8_t>(in.iic_address),
                                            in.iic_data);
      if (answer.ok()) {
        ViewChanges fields = FieldText(HexField::kIicStatus, answer.value);
        fields.SetField(HexField::kIicData, {std::nullopt, 0, answer.data});
        view_.Post(fields);
      }
      break;
    case engineering::AccessKind::kGpio:
      answer = engineering::GpioRead(ctx_.device, ChosenIndex(in.gpio_pin, gpio_pin_index_));
      if (answer.ok()) view_.Post(FieldText(HexField::kGpioValue, answer.value));
      break;
    case engineering::AccessKind::kRegister:
      answer = engineering::RegisterRead(ctx_.device, in.reg_address);
      if (answer.ok()) view_.Post(FieldText(HexField::kRegValue, answer.value));
      break;
  }
  ShowAccessFailure(answer);
}

void UpdaterCore::SetGpio(const engineering::AccessInputs& in) {
  if (gate_.busy() || !RequireDevice()) return;
  if (in.kind != engineering::AccessKind::kGpio) {
    ShowError(engineering::kSelectGpioModeText);
    return;
  }
  if (!TakeDevice(false)) return;
  ShowAccessFailure(
      engineering::GpioSetDirection(ctx_.device, ChosenIndex(in.gpio_pin, gpio_pin_index_),
                                    ChosenIndex(in.gpio_direction, gpio_direction_index_)));
  GiveDevice();
}

void UpdaterCore::GetHdmiInfo() {
  if (gate_.busy() || !TakeDevice(false)) return;
  view_.PostField(&ViewChanges::hdmi_info, engineering::HdmiInfoText(ctx_.device));
  GiveDevice();
}

void UpdaterCore::GetFwVersion() {
  if (gate_.busy()) return;
  // A 64 KiB flash read: on the worker thread, like the refresh.
  BeginBusy();
  job_ = Job::kWorker;
  RunHeld(false, [this] {
    bridge::FlashContext flash{ctx_.device, ctx_.flash, view_};
    if (auto version = firmware::ReadUsbFirmwareVersion(flash)) {
      ctx_.versions.usb_device = *version;
      view_.ShowVersions(ctx_.versions);
    }
  });
}

void UpdaterCore::GetId() {
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  bridge::GetFlashId(ctx_.device, ctx_.flash, view_);
  GiveDevice();
}

void UpdaterCore::BurnFileChosen(const std::string& path, const std::string& shown) {
  if (gate_.busy()) return;
  ctx_.file.path = path;
  view_.SetBurnFileText(shown);
  if (auto buttons = engineering::BurnButtonsForPath(path)) {
    view_.SetCommandEnabled(Command::kUsbBurn, buttons->usb_burn);
    view_.SetCommandEnabled(Command::kMcuBurn, buttons->mcu_burn);
  }
  view_.SetCommandEnabled(Command::kDump, false);
  firmware::LoadFirmwareFile(ctx_.file, path, &debug_);
}

void UpdaterCore::DumpFileChosen(const std::string& path, const std::string& shown) {
  if (gate_.busy()) return;
  ctx_.file.path = path;
  dump_target_ = path;
  view_.PostField(&ViewChanges::dump_file, shown);
  view_.SetCommandEnabled(Command::kDump, true);
  view_.SetCommandEnabled(Command::kUsbBurn, false);
  firmware::ReleaseFirmwareFile(ctx_.file);
  // The chosen file is left as it is until a dump has passed: it may be the only backup.
  std::string error;
  if (!firmware::DumpReplacement::CheckTarget(path, error)) {
    view_.SetCommandEnabled(Command::kDump, false);
    view_.ShowBox({updater_texts::MessageKind::kError,
                   language_.Translate("Engineering", engineering::kErrorTitle),
                   updater_texts::DumpFileText(true, error, language_)});
  }
}

void UpdaterCore::UsbBurn() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  RunHeld(true, [this] { firmware::UsbBurn(ctx_); });
}

void UpdaterCore::McuBurn() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  RunHeld(true, [this] { firmware::McuBurn(ctx_); });
}

void UpdaterCore::Dump() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  RunHeld(true, [this] { DumpHeld(); });
}

void UpdaterCore::DumpHeld() {
  // The dump goes into a new file beside the chosen one, which it replaces once it has passed.
  firmware::DumpReplacement replacement;
  std::string error;
  if (!replacement.Open(ctx_.file, dump_target_, error)) {
    ctx_.outcome = firmware::UpdateOutcome::kDumpFailed;
    view_.SetMessageLine(updater_texts::DumpFileText(true, error, language_));
    return;
  }
  const bool started = firmware::DumpFlash(ctx_);
  const bool passed = started && ctx_.outcome.load() == firmware::UpdateOutcome::kDumpPassed;
  if (!replacement.Finish(ctx_.file, passed, error) && passed) {
    ctx_.outcome = firmware::UpdateOutcome::kDumpFailed;
    view_.SetMessageLine(updater_texts::DumpFileText(false, error, language_));
  }
}

void UpdaterCore::AreasChosen(const updater_settings::BurnAreaSelection& chosen) {
  updater_settings::BurnAreaSelection areas = chosen;
  areas.area_boxes_enabled = areas.other_area;
  ShowAreaSelection(areas);
}

}  // namespace updater_core
