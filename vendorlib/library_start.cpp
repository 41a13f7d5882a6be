// The start routines of the four kinds: finding the devices and building the device table.
#include <cstdint>

#include "vendorlib/device_library.h"
#include "vendorlib/filter_discovery.h"
#include "vendorlib/hid_transport.h"
#include "vendorlib/property_transport.h"
#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_native.h"

namespace vendorlib {
namespace {

constexpr uint16_t kProbeRegister = 0x0A;

// A control as the traces show handles: the low 32 bits of its address.
unsigned HandleValue(const void* control) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(control) & 0xFFFFFFFFu);
}

}  // namespace

void DeviceLibrary::SetKind(DeviceKind kind) {
  std::lock_guard state(state_mutex_);
  kind_ = kind;
}

// The member pointer picks the unit's field, so one locked setter serves all three kinds of unit.
// The ids belong to the library, not to a row.
void DeviceLibrary::StoreNodeId(uint32_t XuNodeIds::*unit, uint32_t node) {
  std::lock_guard state(state_mutex_);
  node_ids_.*unit = node;
}

bool DeviceLibrary::ProbeVideoClassFilter(const std::shared_ptr<platform::CaptureFilter>& filter,
                                          const std::string& path, DeviceEntry& row) {
  // Key and control are filled in before any probe, so a row is only usable when this returns
  // true; the caller drops it otherwise.
  row.key = MakeDeviceKey(path);
  row.control.filter = filter;
  // The probes run in a fixed order and the first unit that answers decides the row's kind, so a
  // device with both a native and a 2595 unit counts as native.
  if (auto node = ProbeExtensionUnit(*filter, kNativeXuGuid, ProbeWalk::kFirstUnitOnly)) {
    StoreNodeId(&XuNodeIds::native, *node);
    row.xu_kind = XuKind::kNative;
    // Only native units are asked for their generation; rows of the other two kinds keep the
    // default 0.
    row.new_generation = static_cast<uint8_t>(VideoChipGeneration(*filter, *node, trace_));
    trace_("Get native UVC Device : %s", path.c_str());
    return true;
  }
  if (auto node = ProbeExtensionUnit(*filter, kXu2595Guid, ProbeWalk::kUntilAnswered)) {
    StoreNodeId(&XuNodeIds::xu2595, *node);
    row.xu_kind = XuKind::k2595;
    trace_("Get 2595 UVC Device : %s", path.c_str());
    return true;
  }
  if (auto node = ProbeExtensionUnit(*filter, kBlockXuGuid, ProbeWalk::kUntilAnswered)) {
    StoreNodeId(&XuNodeIds::block, *node);
    row.xu_kind = XuKind::kBlock;
    trace_("Get 1 Block UVC Device");
    trace_("Block Node Id:%d", static_cast<int>(*node));
    return true;
  }
  return false;
}

bool DeviceLibrary::StartVideoClass() {
  // The library lock covers listing, probing and the table update, so no other program reaches a
  // device in between. Each early return gives it back through the Hold's destructor.
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return false;
  std::vector<platform::VideoDeviceEntry> listing;
  // Without a video backend the listing stays empty, so the loop below never dereferences the null
  // pointer.
  if (environment_.video)
    listing = ListCategory(*environment_.video, platform::VideoCategory::kVideoInput);
  trace_("EnumVideoDevice found %d Cap Filters", static_cast<int>(listing.size()));
  std::vector<DeviceEntry> working;
  for (const platform::VideoDeviceEntry& entry : listing) {
    // The limit counts accepted rows, not listed entries: with 30 entries of which 10 fail, all 30
    // are tried and 20 rows result.
    if (working.size() == kMaxDeviceRows) break;  // no room for more rows
    auto filter = FindFilterByPath(*environment_.video, platform::VideoCategory::kVideoInput,
                                   entry.device_path);
    if (!filter) continue;
    DeviceEntry row;
    if (!ProbeVideoClassFilter(filter, entry.device_path, row)) continue;
    working.push_back(std::move(row));
    SetKind(DeviceKind::kVideoClass);
  }
  // Taken before the rows are moved into the merge, after which the vector's size can no longer be
  // relied on.
  const size_t found = working.size();
  size_t known = 0;
  {
    std::lock_guard state(state_mutex_);
    // The merge needs the previous known count, so it has to come before the assignment that
    // overwrites it. Count, kind and transports change under the same mutex, so a reader holding
    // it never sees a new table with old transports.
    MergeDeviceTable(table_, known_count_, std::move(working));
    known = known_count_ = found;
    count_ = found;
    if (found == 0) kind_ = DeviceKind::kNone;
    MakeTransportsLocked();
  }
  if (found == 0) return false;
  const bool existed = hold.FileExisted();
  hold.Release();
  trace_("Found UVC Device:%d Mutex:%x", static_cast<int>(known), existed ? 1u : 0u);
  return true;
}

// Publishes the open list first, then waits for the library lock and probes the chips, and fills
// the table last. The state mutex is taken twice, for the two updates, and is free during the wait
// and the device reads.
bool DeviceLibrary::StartHid() {
  std::vector<HidOpenEntry> list;
  if (environment_.hid) list = BuildHidOpenList(*environment_.hid);
  if (list.empty()) {
    trace_("No found HID Device.");
    return false;
  }
  // Shared copies keep the connections alive and reachable without the state mutex once the list
  // has been moved into the member.
  std::vector<std::shared_ptr<platform::HidConnection>> handles;
  for (const HidOpenEntry& entry : list) handles.push_back(entry.handle);
  {
    std::lock_guard state(state_mutex_);
    hid_open_list_ = std::move(list);
    count_ = handles.size();
    kind_ = DeviceKind::kHid;
  }
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) {
    trace_("[%s] mutex time-out", "hidreq_Init");
    return false;  // the open list stays until the next stop
  }
  // Collected in the order of the handles, so entry i of both vectors belongs to table row i.
  std::vector<uint8_t> generations;
  for (const auto& handle : handles)
    generations.push_back(static_cast<uint8_t>(hid_ChipGeneration(*handle)));
  // Declared after the Hold and so destroyed before it: the table and transports are complete by
  // the time another program can get the library lock.
  std::lock_guard state(state_mutex_);
  for (size_t i = 0; i < handles.size(); ++i) {
    table_[i].control = RowControl{nullptr, handles[i]};
    table_[i].xu_kind = XuKind::kNative;
    table_[i].new_generation = generations[i];
  }
  MakeTransportsLocked();
  return true;
}

// Replaces the control, unit kind and generation of the leading rows and leaves their keys alone.
// Rows behind the new count keep their old content. An empty vector gives count 0 and kind kNone,
// whatever kind was passed. Takes the state mutex itself, so a caller must not hold it.
void DeviceLibrary::CommitRows(DeviceKind kind, std::vector<DeviceEntry> rows) {
  std::lock_guard state(state_mutex_);
  for (size_t i = 0; i < rows.size() && i < table_.size(); ++i) {
    table_[i].control = std::move(rows[i].control);
    table_[i].xu_kind = XuKind::kNative;
    table_[i].new_generation = 0;
  }
  count_ = rows.size();
  kind_ = rows.empty() ? DeviceKind::kNone : kind;
  MakeTransportsLocked();
}

// Binds each entry of `category` and keeps the filters that answer a read of register 0x0A
// through the kind's register routine (at most 24). The probes run under the library lock,
// like every other device access.
std::vector<RowControl> DeviceLibrary::ProbePropertySetFilters(platform::VideoCategory category,
                                                               DeviceKind kind, bool trace_each) {
  std::vector<RowControl> accepted;
  if (!environment_.video) return accepted;
  const std::vector<platform::VideoDeviceEntry> listing =
      ListCategory(*environment_.video, category);
  // A time-out here returns the same empty result as a search that found nothing.
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return accepted;
  for (const platform::VideoDeviceEntry& entry : listing) {
    if (accepted.size() == kMaxDeviceRows) break;
    auto filter = FindFilterByPath(*environment_.video, category, entry.device_path);
    if (!filter) continue;
    RegRequest probe{kProbeRegister, 1, 0};
    const platform::Status answered = kind == DeviceKind::kVendorVideo
                                          ? sysreg_RegRead(*filter, probe)
                                          : bdareg_RegRead(*filter, probe, BdaRegisterForm::k8Bit);
    // Only the success of the read counts; the value it returns is not looked at.
    if (!answered) continue;
    accepted.push_back(RowControl{filter, nullptr});
    if (trace_each) {
      // The number is the row index the filter will get, so the first accepted one is logged as 0.
      trace_("Found BDA Device Num:%d DeviceHandle:0x%X", static_cast<int>(accepted.size() - 1),
             HandleValue(filter.get()));
    }
  }
  return accepted;
}

// Sets the count to 0 and names the kind before probing, then lets CommitRows set both again from
// what was found. The state mutex is dropped in between, since the probe may wait for the library
// lock and CommitRows locks the mutex itself.
bool DeviceLibrary::StartVendorVideo() {
  {
    std::lock_guard state(state_mutex_);
    count_ = 0;
    kind_ = DeviceKind::kVendorVideo;
  }
  std::vector<RowControl> controls = ProbePropertySetFilters(platform::VideoCategory::kVideoInput,
                                                             DeviceKind::kVendorVideo, false);
  std::vector<DeviceEntry> rows(controls.size());
  for (size_t i = 0; i < controls.size(); ++i) rows[i].control = std::move(controls[i]);
  CommitRows(DeviceKind::kVendorVideo, std::move(rows));
  if (Count() == 0) return false;
  trace_("Found SYS Device");
  return true;
}

// Searches the BDA receivers first and turns to the video inputs only when none of them answered,
// so rows never mix the two categories. Each search takes the library lock for itself, so the
// second one may wait up to the full limit again.
bool DeviceLibrary::StartBdaVendor() {
  {
    std::lock_guard state(state_mutex_);
    count_ = 0;
    kind_ = DeviceKind::kBdaVendor;
  }
  std::vector<RowControl> controls =
      ProbePropertySetFilters(platform::VideoCategory::kBdaReceiver, DeviceKind::kBdaVendor, false);
  const bool from_receivers = !controls.empty();
  if (from_receivers) {
    trace_("Found BDA Device Handle:0x%X", HandleValue(controls[0].filter.get()));
  } else {
    controls =
        ProbePropertySetFilters(platform::VideoCategory::kVideoInput, DeviceKind::kBdaVendor, true);
  }
  std::vector<DeviceEntry> rows(controls.size());
  // Only the control is carried over; CommitRows sets unit kind and generation to fixed values for
  // these rows.
  for (size_t i = 0; i < controls.size(); ++i) rows[i].control = std::move(controls[i]);
  CommitRows(DeviceKind::kBdaVendor, std::move(rows));
  return Count() != 0;
}

}  // namespace vendorlib
