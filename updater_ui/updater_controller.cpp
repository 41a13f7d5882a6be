/*
 * Turns the window's commands into work on the device, with a gate that admits one job at a time.
 * Brief register, GPIO and identity exchanges hold the device on the UI thread, while refreshes,
 * burns, dumps and the version reading pass through RunHeld to the worker slot. A watch timer on
 * the UI thread notices when the worker has ended, joins it, and finishes according to job_.
 * Device notices and the end of busy time yield gate actions, which Answer turns into a timer or a
 * queued refresh. The worker reads job_ without a lock, so job_ has to be set before RunHeld.
 */
#include "updater_ui/updater_controller.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bridge/flash_id.h"
#include "firmware/device_versions.h"
#include "firmware/dump_replacement.h"
#include "firmware/dump_worker.h"
#include "firmware/mcu_update.h"
#include "firmware/usb_update.h"
#include "updater_settings/updater_options.h"
#include "updater_texts/updater_texts.h"

namespace updater_ui {
namespace {

using firmware::Command;

// Words of the engineering panel's messages, in the window's language.
QString Words(const char* english) {
  // The English text is the lookup key, and Qt returns it unchanged when the language has no
  // translation for it.
  return QCoreApplication::translate("Engineering", english);
}

// Gives the file name in the encoding of the local file system, for opening files. Text meant for
// display is converted to UTF-8 instead.
std::string ToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

void SetAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* widget : widgets) widget->setEnabled(enabled);
}

}  // namespace

// Members are built in the order the header declares them, so settings_ must stay ahead of view_
// and ctx_, and view_ ahead of ctx_. The backends taken here are the first ones TakeUpBackends
// compares against.
UpdaterController::UpdaterController(ViewTarget& target, const EngineeringControls& panel,
                                     platform::DeviceSession& session, MessagePresenter& presenter,
                                     updater_settings::SettingsStore& store,
                                     platform::DebugSink& debug, const std::string& directory,
                                     const WindowTimings& timings, QObject* parent)
    : QObject(parent),
      panel_(panel),
      session_(session),
      backends_(session.Backends()),
      presenter_(presenter),
      store_(store),
      debug_(debug),
      timings_(timings),
      view_(target, presenter, settings_, timings.frame_ms, this),
      ctx_(*backends_.clock, debug, view_, settings_),
      gate_(timings) {
  ctx_.directory = directory;
  // The simulated device's USB string is kept beside its other state, not in the user's.
  if (session.Simulated()) ctx_.state_directory = session.DataFolder();
  refresh_timer_.setSingleShot(true);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] { Answer(gate_.OnTimer()); });
  update_wait_.setSingleShot(true);
  connect(&update_wait_, &QTimer::timeout, this, &UpdaterController::OnUpdateWaitOver);
  // Unlike the two single-shot timers this one repeats, polling the worker slot until OnWatchTick
  // stops it.
  worker_watch_.setInterval(timings.frame_ms);
  connect(&worker_watch_, &QTimer::timeout, this, &UpdaterController::OnWatchTick);
}

// The worker's closures use this object's members, so the worker must be joined before they are
// destroyed.
UpdaterController::~UpdaterController() {
  Shutdown();
}

void UpdaterController::Start() {
  updater_settings::LoadSettings(ctx_.settings, ctx_.directory);
  for (const updater_settings::SettingsWarning& warning : ctx_.settings.warnings) {
    debug_.Write(updater_texts::SettingsWarningText(warning) + "\n");
  }
  view_.SetMessageLine(SettingsWarningsLine());
  // Each refresh copies these two fields back into the settings through ApplyIdFields. They must
  // therefore hold the configured IDs before Refresh is called below.
  panel_.vendor_id->SetValue(updater_settings::WantedVendorId(ctx_.settings), true,
                             engineering::kIdFieldWidth);
  panel_.product_id->SetValue(updater_settings::WantedProductId(ctx_.settings), true,
                              engineering::kIdFieldWidth);
  ShowAreaSelection(updater_settings::BurnAreaFromSettings(ctx_.settings));
  // SetUpPanel enables these four once a device is found. USB burn and dump, disabled below, wait
  // for a file to be chosen.
  SetAllEnabled(
      {panel_.burn_browse, panel_.dump_browse, panel_.get_fw_version, panel_.get_hdmi_info}, false);
  view_.SetCommandEnabled(Command::kUsbBurn, false);
  view_.SetCommandEnabled(Command::kDump, false);
  Refresh();
}

// Without warnings the result is empty, and showing it clears the message line.
std::string UpdaterController::SettingsWarningsLine() const {
  std::string line;
  for (const updater_settings::SettingsWarning& warning : ctx_.settings.warnings)
    updater_texts::AppendSentence(line, updater_texts::SettingsWarningText(warning, language_));
  return line;
}

void UpdaterController::ShowAreaSelection(const updater_settings::BurnAreaSelection& areas) {
  panel_.entire_flash->setChecked(areas.entire_flash);
  panel_.other_area->setChecked(areas.other_area);
  panel_.area_firmware->setChecked(areas.firmware);
  panel_.area_private->setChecked(areas.private_data);
  panel_.area_customized->setChecked(areas.customized_data);
  SetAllEnabled({panel_.area_firmware, panel_.area_private, panel_.area_customized},
                areas.area_boxes_enabled);
  // Assigned last: should a setChecked above lead to AreaChanged, which rebuilds ctx_.areas from
  // boxes that are only partly set, the full selection still wins.
  ctx_.areas = areas;
}

// Takes ownership. A notifier watched before is destroyed here and its connections go with it; a
// null one leaves the controller without notices.
void UpdaterController::Watch(std::unique_ptr<desktop::DeviceNotifier> notifier) {
  notifier_ = std::move(notifier);
  if (!notifier_) return;
  connect(notifier_.get(), &desktop::DeviceNotifier::Arrived, this, &UpdaterController::OnArrival);
  connect(notifier_.get(), &desktop::DeviceNotifier::Removed, this, &UpdaterController::OnRemoval);
}

void UpdaterController::BeginBusy() {
  gate_.BeginBusy();
  // Disabling the container leaves each child's own enabled flag alone, so enabling it again in
  // EndBusy brings back just those controls that were enabled by themselves.
  panel_.commands->setEnabled(false);
}

void UpdaterController::BeginWorkerJob() {
  BeginBusy();
  job_ = Job::kWorker;
  // The last run's message would lie under this run's progress: the line starts empty.
  view_.SetMessageLine({});
}

// Every job that ends normally comes through here, because the gate's answer may ask for a refresh
// that was held back while busy.
void UpdaterController::EndBusy() {
  panel_.commands->setEnabled(true);
  Answer(gate_.EndBusy());
}

void UpdaterController::Answer(const NoticeGate::Action& action) {
  // Starting a timer that already runs restarts its interval, so a later notice moves the refresh
  // back instead of adding a second one.
  if (action.start_timer_ms > 0) refresh_timer_.start(action.start_timer_ms);
  // A held-back notice is answered once the event loop is back, never inside the code that
  // ended the busy time.
  if (action.refresh_now) QTimer::singleShot(0, this, &UpdaterController::Refresh);
}

void UpdaterController::OnArrival() {
  // While a refresh runs on the worker thread, the device state is its to write.
  Answer(gate_.OnArrival(!gate_.busy() && ctx_.device_present));
}

void UpdaterController::OnRemoval() {
  Answer(gate_.OnRemoval());
}

// The device IDs to look for are those of the panel's fields, which the start filled from
// setting.cfg; a developer may change them and press "Open Device".
void UpdaterController::ApplyIdFields() {
  // The mask keeps the low 16 bits: 0x12345 becomes "0x2345", and 0x8 is padded to "0x0008". With
  // its end mark the text takes 7 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", panel_.vendor_id->HexValue() & 0xFFFFu);
  ctx_.settings.table.Set(updater_settings::kKeyUsbVid, text);
  std::snprintf(text, sizeof text, "0x%04X", panel_.product_id->HexValue() & 0xFFFFu);
  ctx_.settings.table.Set(updater_settings::kKeyUsbPid, text);
  // The IDs are read back from the table just written, so the session looks for the same ones the
  // settings now name.
  session_.SetIdentities({{updater_settings::WantedVendorId(ctx_.settings),
                           updater_settings::WantedProductId(ctx_.settings)}});
}

void UpdaterController::Refresh() {
  if (shut_down_) return;
  if (gate_.busy()) {
    Answer(gate_.OnTimer());  // held back until the worker or refresh has ended
    return;
  }
  // A refresh still waiting on the timer would only repeat the one starting now.
  refresh_timer_.stop();
  BeginBusy();
  ApplyIdFields();
  job_ = Job::kRefresh;
  // This refresh reads the device anew, so an earlier finding is settled. A RereadChangedDevice
  // still in the queue then finds the flag cleared and does nothing.
  device_changed_ = false;
  // A device that cannot be held leaves everything as it was.
  refresh_result_ = {};
  // This value remains when the hold fails and the work never runs. FinishRefresh shows the
  // no-device panel for kNoDevice alone, so the panel is not cleared by mistake.
  refresh_result_.outcome = firmware::RefreshOutcome::kListFailed;
  RunHeld(false,
          [this] { refresh_result_ = firmware::Refresh(ctx_, *backends_.hid, *backends_.usb); });
}

// Called on the UI thread with the gate already busy. The closure runs on the worker thread, so it
// reports through view_ and the atomic outcome and leaves the widgets alone. Each path that gained
// the hold releases it before the thread ends.
void UpdaterController::RunHeld(bool long_hold, std::function<void()> work) {
  long_work_ = long_hold;
  ctx_.worker.Start([this, long_hold, work = std::move(work)] {
    std::string error;
    // Another window's short hold is waited for on this thread; a long one is refused.
    const platform::DeviceLockStatus status =
        session_.Hold({0, "burnbox", long_hold}, platform::DeviceLockWait{}, error);
    if (status != platform::DeviceLockStatus::kHeld) {
      ShowHoldFailure(status, error);
      return;
    }
    // Checked only once the device is held, because until then another program could still change
    // it.
    if (!TakeUpBackends()) {
      session_.Release(error);
      return;
    }
    work();
    if (!session_.Release(error)) {
      debug_.Write("Simulated device: " + error + "\n");
      view_.SetMessageLine(updater_texts::StateNotSavedText(error, language_));
      // Only kPassed is turned into a failure here; any other outcome stays as the work left it.
      if (ctx_.outcome.load() == firmware::UpdateOutcome::kPassed)
        ctx_.outcome = firmware::UpdateOutcome::kUsbFailed;
    }
  });
  WatchWorker();
}

// Called from the worker thread by RunHeld and from the UI thread by TakeDevice, so it may not
// touch the widgets directly. A busy device is reported with its holder, any other status with the
// error text.
void UpdaterController::ShowHoldFailure(platform::DeviceLockStatus status,
                                        const std::string& error) {
  const std::string text =
      status == platform::DeviceLockStatus::kBusy
          ? updater_texts::DeviceBusyText(platform::HolderText(session_.BusyHolder()), language_)
          : updater_texts::DeviceUnusableText(error, language_);
  debug_.Write(text + "\n");
  view_.SetMessageLine(text);
  // An update that could not start gives its commands back.
  if (ctx_.outcome.load() == firmware::UpdateOutcome::kRunning) {
    // The refused work never ran, so nothing else would move the outcome on from kRunning.
    ctx_.outcome = firmware::UpdateOutcome::kNotStarted;
    view_.SetCommandEnabled(Command::kUpdate, true);
    view_.SetCommandEnabled(Command::kExit, true);
    view_.SetCommandEnabled(Command::kClose, true);
  }
}

// Needs the device held, and runs on the worker thread or the UI thread. A false result obliges
// the caller to release the hold without using the device.
bool UpdaterController::TakeUpBackends() {
  const platform::DeviceBackends now = session_.Backends();
  // A different hid backend is the sign that the device changed. The comparison has to come before
  // backends_ is overwritten, and the new backends are kept even when they differ.
  const bool same = now.hid == backends_.hid;
  backends_ = now;
  // A refresh goes on despite a change, since reading the new state is its very purpose.
  if (same || job_ == Job::kRefresh) return true;
  // Another program changed the device since the window read it: what the window shows and
  // holds open is no longer the device. Nothing is sent; the window reads the device again.
  device_changed_ = true;
  view_.SetMessageLine(updater_texts::DeviceChangedText(language_));
  if (ctx_.outcome.load() == firmware::UpdateOutcome::kRunning) {
    ctx_.outcome = firmware::UpdateOutcome::kNotStarted;
    view_.SetCommandEnabled(Command::kUpdate, true);
    view_.SetCommandEnabled(Command::kExit, true);
    view_.SetCommandEnabled(Command::kClose, true);
  }
  return false;
}

// After true the device is held and the caller must call GiveDevice. After false nothing is held
// and the user has been told why.
bool UpdaterController::TakeDevice(bool long_hold) {
  // The UI thread never waits for another program.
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
  // No worker ran, so no FinishWorker will start the reread. It is queued to run after the
  // command's handler has returned.
  QTimer::singleShot(0, this, &UpdaterController::RereadChangedDevice);
  return false;
}

// The counterpart of a TakeDevice that returned true. A failed release only changes the message
// line, as the panel's exchange is already done.
void UpdaterController::GiveDevice() {
  std::string error;
  if (!session_.Release(error))
    view_.SetMessageLine(updater_texts::StateNotSavedText(error, language_));
}

// Runs on the UI thread after the worker was joined, so the result and the context can be read
// without a lock.
void UpdaterController::FinishRefresh() {
  const firmware::RefreshResult result = refresh_result_;
  // The refresh's own flash reads moved the panel's bar; no pass of the user's runs, so it rests
  // empty.
  view_.SetProgressPosition(0);
  // Any other outcome without a device, such as a failed listing, leaves the panel as it was.
  if (ctx_.discovery.device_found) {
    SetUpPanel(result);
  } else if (result.outcome == firmware::RefreshOutcome::kNoDevice) {
    ShowNoDevicePanel();
  }
  // The window read the device again because another program changed it: say so once the
  // new state shows.
  if (std::exchange(reread_after_change_, false))
    view_.SetMessageLine(updater_texts::DeviceChangedText(language_));
  emit RefreshFinished(result.outcome);
  if (result.outcome == firmware::RefreshOutcome::kCloseProgram) {
    panel_.commands->setEnabled(true);
    // The gate's answer is dropped on purpose of the end: passing it to Answer could start a
    // held-back refresh while the program is closing.
    gate_.EndBusy();
    emit ProgramEndRequested();
    return;
  }
  EndBusy();
}

void UpdaterController::SetUpPanel(const firmware::RefreshResult& result) {
  const EngineeringControls& c = panel_;
  c.kind_register->setChecked(true);
  // The lists hold their choices from the panel's start; a refresh only picks the remembered.
  c.gpio_pin->setCurrentIndex(gpio_pin_index_);
  c.gpio_direction->setCurrentIndex(gpio_direction_index_);
  // Every refresh that finds a device puts these fields back to their defaults, replacing what was
  // typed. An id with no matching edit under the commands container is skipped.
  for (const engineering::HexFieldDefault& field : engineering::kHexFieldDefaults) {
    if (auto* edit = c.commands->findChild<skin::CHexEdit*>(QString::fromLatin1(field.id))) {
      edit->SetValue(field.value, true, field.width);
    }
  }
  view_.SetDone(0);
  view_.SetTotal(0);
  view_.SetStatus(bridge::PassStatus::kWait);
  // The panel is set up before the policy shows its up-to-date text in the message line.
  if (!result.message_shown) view_.SetMessageLine(SettingsWarningsLine());
  view_.SetPercentage(std::nullopt);
  view_.SetActivity(bridge::Activity::kNone);
  SetAllEnabled({c.burn_browse, c.dump_browse, c.get_fw_version, c.get_hdmi_info}, true);
  const hid::HidDeviceRecord& record = ctx_.device.record;
  c.device_info->setText(QString::fromLatin1(engineering::DeviceInfoText(
      ctx_.discovery.found_index, record.attributes.vendor_id, record.attributes.product_id,
      record.caps.usage_page, record.caps.usage)));
  // With a device shown there is nothing to open; ShowNoDevicePanel enables the button again.
  c.open_device->setEnabled(false);
  c.no_device->setVisible(false);
}

void UpdaterController::ShowNoDevicePanel() {
  panel_.open_device->setEnabled(true);
  panel_.no_device->setVisible(true);
  panel_.device_info->clear();
}

void UpdaterController::Update() {
  if (gate_.busy() || shut_down_) return;
  BeginWorkerJob();
  // The gate is already busy here, so each case must lead to its end. kNothing starts no worker,
  // and without a worker no watch tick would call EndBusy.
  switch (firmware::BeginUpdateCommand(ctx_)) {
    case firmware::UpdateStart::kNothing:
      EndBusy();
      return;
    case firmware::UpdateStart::kUsb:
      // The USB part waits for the status light and reads the flash identity: on the worker
      // thread, so that the window keeps running.
      RunHeld(true, [this] { firmware::StartUsbUpdate(ctx_); });
      return;
    case firmware::UpdateStart::kMcuAfterWait:
      // The gate stays busy during the wait, which keeps other commands out, and StopForSignal can
      // still cancel by stopping this timer.
      update_wait_.start(timings_.update_wait_ms);
      return;
  }
}

void UpdaterController::OnUpdateWaitOver() {
  // On the worker thread the MCU worker (and the USB update it hands over to) runs right there.
  RunHeld(true, [this] { firmware::McuBurn(ctx_); });
}

void UpdaterController::WatchWorker() {
  if (!worker_watch_.isActive()) worker_watch_.start();
}

// The join comes first so that everything the worker wrote, refresh_result_ included, is visible
// here. The flush then brings out its last reports before the finishing step changes the panel.
void UpdaterController::OnWatchTick() {
  if (ctx_.worker.Running()) return;
  worker_watch_.stop();
  ctx_.worker.Join();
  view_.Flush();
  const Job ended = std::exchange(job_, Job::kNone);
  if (ended == Job::kRefresh) {
    FinishRefresh();
  } else {
    FinishWorker();
  }
}

void UpdaterController::RereadChangedDevice() {
  // The exchange lets one call act for each finding: if two calls are queued, the second sees
  // false and returns.
  if (!device_changed_.exchange(false)) return;
  // Stays set if Refresh is held back, so the refresh that does run in the end still explains
  // itself.
  reread_after_change_ = true;
  Refresh();
}

void UpdaterController::FinishWorker() {
  long_work_ = false;
  // Emitted while the gate is still busy, so a refresh asked for by a receiver is held back until
  // EndBusy.
  emit WorkerFinished(ctx_.outcome.load());
  // Queued, not called, because the gate is still busy at this point.
  if (device_changed_) QTimer::singleShot(0, this, &UpdaterController::RereadChangedDevice);
  // The signal had to wait for this worker. The gate's answer is dropped and the panel stays
  // disabled, since the program is about to end.
  if (!stop_signal_.empty()) {
    view_.SetMessageLine(updater_texts::InterruptedText(stop_signal_, false, language_));
    view_.Flush();
    gate_.EndBusy();
    emit ProgramEndRequested();
    return;
  }
  EndBusy();
}

bool UpdaterController::StopForSignal(const std::string& signal_name) {
  if (update_wait_.isActive()) {
    // The MCU update has not begun: nothing is written yet.
    update_wait_.stop();
    ctx_.outcome = firmware::UpdateOutcome::kNotStarted;
    return true;
  }
  // True when idle, during a refresh, and during the version reading, which RunHeld starts with a
  // short hold. Only a long hold, as for an update, burn or dump, has to be waited for.
  if (!gate_.busy() || job_ != Job::kWorker || !long_work_) return true;
  // FinishWorker finds this name when the worker is done and then asks the program to end.
  stop_signal_ = signal_name;
  ctx_.stop_requested = true;
  view_.SetMessageLine(updater_texts::InterruptedText(signal_name, true, language_));
  return false;
}

bool UpdaterController::Ok() {
  if (gate_.busy()) return false;
  ReleaseDevice();
  // Of the area choice only the entire-flash box is stored; the three single areas are not.
  updater_settings::WriteIsAccessAll(store_, panel_.entire_flash->isChecked());
  return true;
}

bool UpdaterController::Cancel() {
  if (gate_.busy()) return false;
  ReleaseDevice();
  return true;
}

// The worker uses the same record, staging and file, so callers make sure the gate is not busy.
// With device_present cleared, RequireDevice refuses further commands.
void UpdaterController::ReleaseDevice() {
  hid::CloseHidDevice(ctx_.device.record);
  ctx_.device.staging.Release();
  ctx_.device_present = false;
  firmware::ReleaseFirmwareFile(ctx_.file);
}

void UpdaterController::Shutdown() {
  // Set first, so that a Refresh still queued in the event loop returns at once.
  shut_down_ = true;
  notifier_.reset();
  update_wait_.stop();
  worker_watch_.stop();
  refresh_timer_.stop();
  // Has to come before the join: the UI thread is blocked in Join and could not answer a worker
  // that waits on the view.
  view_.Shutdown();
  ctx_.worker.Join();
}

// ---- The engineering panel ----

void UpdaterController::ShowError(const char* text) {
  presenter_.ShowMessage(updater_texts::MessageKind::kError, Words(engineering::kErrorTitle),
                         Words(text));
}

// Callers test the gate first, because a running refresh writes device_present on its own thread.
bool UpdaterController::RequireDevice() {
  if (ctx_.device_present) return true;
  const updater_texts::MessageBox box = updater_texts::NoDeviceMessage(language_);
  presenter_.ShowMessage(box.kind, QString::fromStdString(box.title),
                         QString::fromStdString(box.text));
  return false;
}

engineering::AccessKind UpdaterController::SelectedKind() const {
  if (panel_.kind_iic->isChecked()) return engineering::AccessKind::kIic;
  if (panel_.kind_gpio->isChecked()) return engineering::AccessKind::kGpio;
  // Register access is also the answer when no kind is checked.
  return engineering::AccessKind::kRegister;
}

// A list with no selection reports -1, and the last choice then stands: with 3 kept, -1 gives 3,
// while selecting 5 gives 5 and keeps it. SetUpPanel restores the lists from these kept values.
uint8_t UpdaterController::SelectedIndex(QComboBox* list, int& kept) const {
  const int selected = list->currentIndex();
  if (selected >= 0) kept = selected;
  return static_cast<uint8_t>(kept);
}

void UpdaterController::Write() {
  // The hold is taken last, so an early return never leaves the device held.
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  WriteHeld();
  GiveDevice();
}

void UpdaterController::WriteHeld() {
  const EngineeringControls& c = panel_;
  engineering::PanelAnswer answer;
  switch (SelectedKind()) {
    case engineering::AccessKind::kIic:
      answer =
          engineering::IicWriteWord(ctx_.device, static_cast<uint8_t>(c.iic_address->HexValue()),
                                    static_cast<uint16_t>(c.iic_data->HexValue()));
      if (answer.ok()) c.iic_status->setText(QString::fromLatin1(answer.value));
      break;
    case engineering::AccessKind::kGpio:
      answer = engineering::GpioWrite(ctx_.device, SelectedIndex(c.gpio_pin, gpio_pin_index_),
                                      static_cast<uint8_t>(c.gpio_value->HexValue()));
      break;
    case engineering::AccessKind::kRegister:
      answer = engineering::RegisterWrite(ctx_.device, c.reg_address->HexValue(),
                                          c.reg_value->HexValue());
      break;
  }
  ShowAccessFailure(c, answer);
}

void UpdaterController::Read() {
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  ReadHeld();
  GiveDevice();
}

void UpdaterController::ReadHeld() {
  const EngineeringControls& c = panel_;
  engineering::PanelAnswer answer;
  switch (SelectedKind()) {
    case engineering::AccessKind::kIic:
      // The data field serves twice: it names the register to read and then receives the data that
      // was read.
      answer = engineering::IicReadRegister(
          ctx_.device, static_cast<uint8_t>(c.iic_address->HexValue()), c.iic_data->HexValue());
      if (answer.ok()) {
        c.iic_status->setText(QString::fromLatin1(answer.value));
        c.iic_data->setText(QString::fromLatin1(answer.data));
      }
      break;
    case engineering::AccessKind::kGpio:
      answer = engineering::GpioRead(ctx_.device, SelectedIndex(c.gpio_pin, gpio_pin_index_));
      if (answer.ok()) c.gpio_value->setText(QString::fromLatin1(answer.value));
      break;
    case engineering::AccessKind::kRegister:
      answer = engineering::RegisterRead(ctx_.device, c.reg_address->HexValue());
      if (answer.ok()) c.reg_value->setText(QString::fromLatin1(answer.value));
      break;
  }
  ShowAccessFailure(c, answer);
}

void UpdaterController::SetGpio() {
  if (gate_.busy() || !RequireDevice()) return;
  // Checked before the hold, so that the error box does not stay open with the device held.
  if (SelectedKind() != engineering::AccessKind::kGpio) {
    ShowError(engineering::kSelectGpioModeText);
    return;
  }
  if (!TakeDevice(false)) return;
  ShowAccessFailure(panel_, engineering::GpioSetDirection(
                                ctx_.device, SelectedIndex(panel_.gpio_pin, gpio_pin_index_),
                                SelectedIndex(panel_.gpio_direction, gpio_direction_index_)));
  GiveDevice();
}

void UpdaterController::GetHdmiInfo() {
  if (gate_.busy() || !TakeDevice(false)) return;
  panel_.hdmi_info->setText(QString::fromLatin1(engineering::HdmiInfoText(ctx_.device)));
  GiveDevice();
}

void UpdaterController::GetFwVersion() {
  if (gate_.busy()) return;
  // A 64 KiB flash read: on the worker thread, like the refresh.
  BeginBusy();
  job_ = Job::kWorker;
  RunHeld(false, [this] {
    bridge::FlashContext flash{ctx_.device, ctx_.flash, view_};
    // A failed reading changes neither the stored version nor the one shown.
    if (auto version = firmware::ReadUsbFirmwareVersion(flash)) {
      ctx_.versions.usb_device = *version;
      view_.ShowVersions(ctx_.versions);
    }
  });
}

void UpdaterController::GetId() {
  if (gate_.busy() || !RequireDevice() || !TakeDevice(false)) return;
  bridge::GetFlashId(ctx_.device, ctx_.flash, view_);
  GiveDevice();
}

void UpdaterController::ChooseBurnFile() {
  if (gate_.busy()) return;
  const std::optional<QString> chosen = presenter_.ChooseBurnFile();
  // A cancelled dialog keeps the earlier file and the button states.
  if (!chosen) return;
  const std::string path = ToPath(*chosen);
  ctx_.file.path = path;
  view_.SetBurnFileText(chosen->toUtf8().toStdString());
  // Without an answer for this path, both burn buttons stay as they were.
  if (auto buttons = engineering::BurnButtonsForPath(path)) {
    view_.SetCommandEnabled(Command::kUsbBurn, buttons->usb_burn);
    view_.SetCommandEnabled(Command::kMcuBurn, buttons->mcu_burn);
  }
  // Burn and dump share ctx_.file, so choosing a file for one takes the other's command away;
  // ChooseDumpFile does the same to USB burn.
  view_.SetCommandEnabled(Command::kDump, false);
  firmware::LoadFirmwareFile(ctx_.file, path, &debug_);
}

void UpdaterController::ChooseDumpFile() {
  if (gate_.busy()) return;
  const std::optional<QString> chosen = presenter_.ChooseDumpFile();
  if (!chosen) return;
  const std::string path = ToPath(*chosen);
  ctx_.file.path = path;
  // Kept apart from ctx_.file.path because DumpHeld hands both the file and this target to the
  // replacement.
  dump_target_ = path;
  panel_.dump_file->setText(*chosen);
  view_.SetCommandEnabled(Command::kDump, true);
  view_.SetCommandEnabled(Command::kUsbBurn, false);
  firmware::ReleaseFirmwareFile(ctx_.file);
  // The chosen file is left as it is until a dump has passed: it may be the only backup.
  std::string error;
  if (!firmware::DumpReplacement::CheckTarget(path, error)) {
    // Takes back the enabling above, so a dump cannot be started towards a target that failed the
    // check.
    view_.SetCommandEnabled(Command::kDump, false);
    presenter_.ShowMessage(
        updater_texts::MessageKind::kError, Words(engineering::kErrorTitle),
        tr("The dump file cannot be created: %1").arg(QString::fromUtf8(error.c_str())));
  }
}

void UpdaterController::UsbBurn() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  RunHeld(true, [this] { firmware::UsbBurn(ctx_); });
}

void UpdaterController::McuBurn() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  // The same work that Update starts after its wait, but begun at once and only with a device
  // present.
  RunHeld(true, [this] { firmware::McuBurn(ctx_); });
}

void UpdaterController::Dump() {
  if (gate_.busy() || !RequireDevice()) return;
  BeginWorkerJob();
  RunHeld(true, [this] { DumpHeld(); });
}

void UpdaterController::DumpHeld() {
  // The dump goes into a new file beside the chosen one, which it replaces once it has passed.
  firmware::DumpReplacement replacement;
  std::string error;
  if (!replacement.Open(ctx_.file, dump_target_, error)) {
    ctx_.outcome = firmware::UpdateOutcome::kDumpFailed;
    // This runs on the worker thread, so the failure goes to the message line and not to a message
    // box as in ChooseDumpFile.
    view_.SetMessageLine(tr("The dump file cannot be created: %1")
                             .arg(QString::fromUtf8(error.c_str()))
                             .toStdString());
    return;
  }
  const bool started = firmware::DumpFlash(ctx_);
  const bool passed = started && ctx_.outcome.load() == firmware::UpdateOutcome::kDumpPassed;
  // Finish is called after a failed dump too, with passed false. Its own failure matters only
  // after a pass: kDumpPassed then becomes kDumpFailed, while a dump that had already failed keeps
  // its outcome.
  if (!replacement.Finish(ctx_.file, passed, error) && passed) {
    ctx_.outcome = firmware::UpdateOutcome::kDumpFailed;
    view_.SetMessageLine(tr("The dump file cannot be written: %1")
                             .arg(QString::fromUtf8(error.c_str()))
                             .toStdString());
  }
}

void UpdaterController::AreaChanged() {
  const EngineeringControls& c = panel_;
  const bool other = c.other_area->isChecked();
  // Disabled boxes keep their check marks, and those are still copied below. With the entire flash
  // chosen, firmware can therefore be true while area_boxes_enabled is false.
  SetAllEnabled({c.area_firmware, c.area_private, c.area_customized}, other);
  ctx_.areas.entire_flash = c.entire_flash->isChecked();
  ctx_.areas.other_area = other;
  ctx_.areas.firmware = c.area_firmware->isChecked();
  ctx_.areas.private_data = c.area_private->isChecked();
  ctx_.areas.customized_data = c.area_customized->isChecked();
  ctx_.areas.area_boxes_enabled = other;
}

}  // namespace updater_ui
