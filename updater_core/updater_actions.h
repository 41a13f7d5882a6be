#pragma once

#include <cstdint>
#include <string>

#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "updater_core/engineering.h"
#include "updater_settings/updater_options.h"

namespace updater_core {

// What the user does in burnbox's window, as the window reports it. Called on the window's
// thread; each call returns at once (long work runs on the worker thread). A command the
// updater cannot take now (a worker or refresh runs) is ignored, as its disabled control is.
class UpdaterActions {
 public:
  virtual ~UpdaterActions() = default;
  // The update screen's one command.
  virtual void Update() = 0;
  // "Open Device": reads the device again with the IDs of the panel's fields.
  virtual void OpenDevice() = 0;
  // The panel's vendor or product ID field was changed; the next refresh looks for these.
  virtual void DeviceIdsEdited(uint32_t vendor_id, uint32_t product_id) = 0;
  // The panel's bench commands, with what its fields hold.
  virtual void Write(const engineering::AccessInputs& inputs) = 0;
  virtual void Read(const engineering::AccessInputs& inputs) = 0;
  virtual void SetGpio(const engineering::AccessInputs& inputs) = 0;
  virtual void GetHdmiInfo() = 0;
  virtual void GetFwVersion() = 0;
  virtual void GetId() = 0;
  // A burn or dump file the user chose: `path` as the file system names it, `shown` as the
  // window shows it (UTF-8).
  virtual void BurnFileChosen(const std::string& path, const std::string& shown) = 0;
  virtual void DumpFileChosen(const std::string& path, const std::string& shown) = 0;
  virtual void UsbBurn() = 0;
  virtual void McuBurn() = 0;
  virtual void Dump() = 0;
  // The burn area controls now hold `areas` (the check boxes' enabled state is the updater's).
  virtual void AreasChosen(const updater_settings::BurnAreaSelection& areas) = 0;
  // The hidden "Close" (OK: also stores the area choice) and the close commands (Cancel).
  // False while a worker runs: the window then stays open.
  virtual bool Ok() = 0;
  virtual bool Cancel() = 0;
};

// What the updater tells its window beyond the view, on the window's thread.
class UpdaterEvents {
 public:
  virtual ~UpdaterEvents() = default;
  // A refresh, or an update, burn, dump or reading on the worker thread, has ended.
  virtual void OnRefreshFinished(firmware::RefreshOutcome outcome) = 0;
  virtual void OnWorkerFinished(firmware::UpdateOutcome outcome) = 0;
  // The refresh's port or mode message asked the program to end (after the user's OK), or a
  // signal's stop has let the running pass finish.
  virtual void OnProgramEndRequested() = 0;
};

}  // namespace updater_core
