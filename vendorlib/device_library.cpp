/*
 * Starts and stops the library and hands out copies of its state. vhlib_Init_Ex stops a running
 * kind before it calls the start routine for the requested one. The kind, counters, rows and
 * transports share state_mutex_, and the observers hold it just long enough to copy what they
 * return. Transports are derived from the kind and the rows, so both must be settled before
 * MakeTransportsLocked runs.
 */
#include "vendorlib/device_library.h"

#include "captools_version.h"

namespace vendorlib {

// lock_ reads environment_, not the moved-from parameter; this depends on environment_ being
// declared before lock_ in the class.
DeviceLibrary::DeviceLibrary(LibraryEnvironment environment)
    : environment_(std::move(environment)), lock_(environment_.lock_directory, environment_.clock) {
  trace_.Attach(environment_.trace_sink.get());
}

DeviceLibrary::~DeviceLibrary() {
  vhlib_Uninit();
}

int DeviceLibrary::vhlib_Init_Ex(uint8_t kind) {
  trace_("LibBuildTime%s %s", CAPTOOLS_BUILD_DATE, CAPTOOLS_BUILD_TIME);
  // Kind() has released the state mutex by the time vhlib_Uninit takes it; the mutex is not
  // recursive, so holding it across this call would deadlock.
  if (Kind() != DeviceKind::kNone) vhlib_Uninit();
  switch (kind) {
    case 1:
      if (!StartVideoClass()) return 0;
      trace_("%sIs Video Class Device", "vhlib_Init_Ex");
      return 1;
    case 2:
      if (!StartHid()) return 0;
      trace_("%s Is HID Device", "vhlib_Init_Ex");
      return 1;
    case 3:
      if (!StartVendorVideo()) return 0;
      trace_("%s Is Vendor Video Device", "vhlib_Init_Ex");
      return 1;
    case 4:
      if (!StartBdaVendor()) return 0;
      trace_("%s Is BDA Vendor Device", "vhlib_Init_Ex");
      return 1;
    default:
      return 0;
  }
}

void DeviceLibrary::vhlib_Uninit() {
  std::vector<HidOpenEntry> closing;  // closed after the state mutex is let go
  // Must stay declared after closing: locals are destroyed in reverse order, so the guard unlocks
  // before the list's handles go.
  std::lock_guard state(state_mutex_);
  if (kind_ == DeviceKind::kNone) return;
  if (kind_ == DeviceKind::kHid) closing.swap(hid_open_list_);
  // The key stays behind because MergeDeviceTable compares it on a later start to give a device
  // its old index again.
  for (DeviceEntry& row : table_) row.control = {};
  transports_ = {};
  kind_ = DeviceKind::kNone;
  count_ = 0;
}

void DeviceLibrary::MakeTransportsLocked() {
  for (size_t i = 0; i < table_.size(); ++i) {
    transports_[i] = MakeTransport(kind_, table_[i].xu_kind, table_[i].control);
  }
}

void DeviceLibrary::vhlib_SetI2CMode(uint16_t slave, uint8_t flags) {
  std::lock_guard state(state_mutex_);
  // Drops the high byte, so 0x1A0 and 0xA0 store the same entry.
  mode_table_[0] = {static_cast<uint8_t>(slave & 0xFF), flags};
}

DeviceKind DeviceLibrary::Kind() const {
  std::lock_guard state(state_mutex_);
  return kind_;
}

size_t DeviceLibrary::Count() const {
  std::lock_guard state(state_mutex_);
  return count_;
}

size_t DeviceLibrary::KnownCount() const {
  std::lock_guard state(state_mutex_);
  return known_count_;
}

uint32_t DeviceLibrary::Selected() const {
  std::lock_guard state(state_mutex_);
  return selected_;
}

XuNodeIds DeviceLibrary::NodeIds() const {
  std::lock_guard state(state_mutex_);
  return node_ids_;
}

std::optional<RowView> DeviceLibrary::Row(size_t index) const {
  if (index >= kMaxDeviceRows) return std::nullopt;
  std::lock_guard state(state_mutex_);
  const DeviceEntry& row = table_[index];
  return RowView{row.key, !row.control.Empty(), row.xu_kind, row.new_generation};
}

std::vector<std::string> DeviceLibrary::HidOpenPaths() const {
  std::lock_guard state(state_mutex_);
  std::vector<std::string> paths;
  for (const HidOpenEntry& entry : hid_open_list_) paths.push_back(entry.path);
  return paths;
}

}  // namespace vendorlib
