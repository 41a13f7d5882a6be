#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/hid_backend.h"
#include "platform/video_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/device_table.h"
#include "vendorlib/hid_open_list.h"
#include "vendorlib/library_lock.h"
#include "vendorlib/library_types.h"
#include "vendorlib/requests.h"
#include "vendorlib/result_codes.h"
#include "vendorlib/trace.h"

namespace vendorlib {

// What the library works with. Shared ownership, because a request that outlived its caller's
// time limit may still be using them.
struct LibraryEnvironment {
  std::shared_ptr<platform::HidBackend> hid;        // HID interfaces (kind 2); may be null
  std::shared_ptr<platform::VideoBackend> video;    // capture filters (kinds 1, 3, 4); may be null
  std::shared_ptr<platform::Clock> clock;           // every wait; required
  std::shared_ptr<platform::DebugSink> trace_sink;  // null: the traces go nowhere
  std::string lock_directory;                       // where the library lock file lives
};

// A copy of one row of the device table as callers and tests see it.
struct RowView {
  std::string key;
  bool has_control = false;
  XuKind xu_kind = XuKind::kNative;
  uint8_t new_generation = 0;
};

// The vendor device library ("VideoClass HidClass Library"): one instance per program. It finds
// the chips of one kind, keeps them in a 24-row device table and carries register, I2C and
// custom-command requests to them, each under the system-wide library lock. Access operations
// return S_OK (0) or E_FAIL; the start returns 1 or 0. Start and stop belong to one thread;
// the access operations may run on any thread, also while a start or stop runs.
class DeviceLibrary {
 public:
  explicit DeviceLibrary(LibraryEnvironment environment);
  ~DeviceLibrary();
  DeviceLibrary(const DeviceLibrary&) = delete;
  DeviceLibrary& operator=(const DeviceLibrary&) = delete;

  // Starts the library as `kind` (1 Video Class, 2 HID, 3 Vendor Video, 4 BDA Vendor), stopping
  // it first when it runs. 1 when at least one device was found; 0 otherwise and for any other
  // kind value.
  int vhlib_Init_Ex(uint8_t kind);

  // Releases every row and the HID open list; kind and count become 0. Keys, the known count
  // and the I2C mode table stay.
  void vhlib_Uninit();

  // Reads `length` (1 to 4) bytes of register `address` of row `index` (below 24) into the low
  // bytes of `value`; `value` is left alone on failure.
  int32_t vhlib_RegRead_Index(uint32_t index, uint16_t address, uint8_t length, uint32_t& value);
  // Writes the low `length` (1 to 4) bytes of `value`.
  int32_t vhlib_RegWrite_Index(uint32_t index, uint16_t address, uint8_t length, uint32_t value);

  // Reads `data.size()` (at most 64) bytes from the I2C slave (low byte of `slave`) after the
  // sub-address bytes (at most 64). On a first-generation chip a transfer to slave 0xA0 swaps
  // the first two sub-address bytes in the caller's buffer. `data` is filled on success only.
  int32_t vhlib_I2CRead_Index(uint32_t index, uint16_t slave, std::span<uint8_t> subaddress,
                              std::span<uint8_t> data);
  // Writes `data` (at most 64 bytes) to the slave after the sub-address.
  int32_t vhlib_I2CWrite_Index(uint32_t index, uint16_t slave, std::span<uint8_t> subaddress,
                               std::span<const uint8_t> data);

  // Video Class only: runs the custom command on the row's extension unit; a read replaces the
  // data array with the reply. The lock is waited for 100 ms only.
  int32_t vhlib_Custom_CMD_Read(uint32_t index, CustomCommand& command);
  int32_t vhlib_Custom_CMD_Write(uint32_t index, const CustomCommand& command);

  // The same operations on row 0.
  int32_t vhlib_RegRead(uint16_t address, uint8_t length, uint32_t& value);
  int32_t vhlib_RegWrite(uint16_t address, uint8_t length, uint32_t value);
  int32_t vhlib_I2CRead(uint16_t slave, std::span<uint8_t> subaddress, std::span<uint8_t> data);
  int32_t vhlib_I2CWrite(uint16_t slave, std::span<uint8_t> subaddress,
                         std::span<const uint8_t> data);

  // Stores (slave, flags) as entry 0 of the I2C mode table: a first-generation chip's transfer
  // to that slave carries those flags.
  void vhlib_SetI2CMode(uint16_t slave, uint8_t flags);

  // Observers.
  DeviceKind Kind() const;
  size_t Count() const;
  size_t KnownCount() const;
  uint32_t Selected() const;
  XuNodeIds NodeIds() const;
  std::optional<RowView> Row(size_t index) const;  // nothing for an index outside the table
  std::vector<std::string> HidOpenPaths() const;
  const LibraryLock& Lock() const { return lock_; }

 private:
  // What a request needs of its row, copied under the state mutex.
  struct RowSnapshot {
    std::shared_ptr<ChipTransport> transport;
    uint8_t new_generation = 0;
    XuNodeIds nodes;
  };

  // Starts (library_start.cpp).
  bool StartVideoClass();
  bool StartHid();
  bool StartVendorVideo();
  bool StartBdaVendor();
  bool ProbeVideoClassFilter(const std::shared_ptr<platform::CaptureFilter>& filter,
                             const std::string& path, DeviceEntry& row);
  std::vector<RowControl> ProbePropertySetFilters(platform::VideoCategory category, DeviceKind kind,
                                                  bool trace_each);
  void CommitRows(DeviceKind kind, std::vector<DeviceEntry> rows);
  // Makes every row's transport from the kind and the row; the state mutex is held.
  void MakeTransportsLocked();
  void SetKind(DeviceKind kind);
  void StoreNodeId(uint32_t XuNodeIds::*unit, uint32_t node);

  // Requests (library_access.cpp).
  std::optional<RowSnapshot> Snapshot(uint32_t index) const;
  void SetSelected(uint32_t index);
  uint16_t ModeFlags(uint8_t slave) const;
  TransportContext Context(const RowSnapshot& row) const;
  void PrepareSlaveA0(const RowSnapshot& row);
  platform::Status SelectClock(const RowSnapshot& row, uint16_t flags);
  int32_t I2CTransfer(uint32_t index, uint16_t slave, std::span<uint8_t> subaddress,
                      std::span<uint8_t> data, bool write);

  LibraryEnvironment environment_;
  Trace trace_;
  LibraryLock lock_;

  mutable std::mutex state_mutex_;  // guards everything below
  DeviceKind kind_ = DeviceKind::kNone;
  size_t count_ = 0;
  uint32_t selected_ = 0;
  XuNodeIds node_ids_;
  size_t known_count_ = 0;
  DeviceTable table_;
  // Each row's protocol over its control, made from the library kind, the row's unit kind and
  // its control whenever a start has settled the table; null while the row has no control.
  std::array<std::shared_ptr<ChipTransport>, kMaxDeviceRows> transports_;
  std::vector<HidOpenEntry> hid_open_list_;
  std::array<I2CModeEntry, kI2CModeEntries> mode_table_{};
};

}  // namespace vendorlib
