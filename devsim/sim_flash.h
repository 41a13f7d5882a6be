#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "devsim/bridge_chip.h"

namespace devsim {

constexpr uint32_t kSimFlashSize = 0x800000;  // 8 MiB
// The bridge's index of an 8 MiB chip in the host's chip table (MX_25L6445E: 128 blocks of
// 64 KiB).
constexpr uint16_t kSimFlashChipIndex = 25;
// Smallest erase unit of the serial flash.
constexpr uint32_t kSimFlashSectorSize = 0x1000;
// Highest window mode the bridge knows: 0 firmware area, 1 entire flash, 2 firmware flag
// block, 3 private and customized data areas.
constexpr uint8_t kSimFlashLastMode = 3;

// One window as the host opened it.
struct SimFlashWindow {
  uint8_t mode = 0;
  uint32_t address = 0;
  uint32_t length = 0;
  bool operator==(const SimFlashWindow&) const = default;
};

// The bridge's serial flash behind the flash window commands. The host opens a window (mode,
// start address, length) and then streams flash data reports through it, each carrying
// `report_payload` consecutive bytes in either direction; the last report of a window carries
// only what is left of the window. Reads and writes behave alike in every known mode (0 to
// 3); a window of another mode, one that reaches past the end of the flash, or one already
// used up refuses its data reports.
//
// Writing is NOR flash programming: the first data report written into a window erases the
// whole window, rounded out to 4 KiB sectors, to 0xFF, and each byte programmed is ANDed into
// the erased cell. That is why the host reads a block, changes it and writes all of it back
// (the firmware flag block, the 64 KiB block that holds the USB string): a write that stops
// early leaves the rest of its window erased.
class SimFlash final : public FlashPort {
 public:
  // `content` becomes the flash (cut or padded with 0xFF to 8 MiB).
  SimFlash(size_t report_payload, std::vector<uint8_t> content);
  // A flash with the default synthetic image (MakeSyntheticFlashImage with default options).
  explicit SimFlash(size_t report_payload = 4096);

  void SetAccessMode(uint8_t mode, uint32_t address) override;
  void SetLength(uint32_t length) override;
  bool WriteData(const uint8_t* data, size_t n) override;
  bool ReadData(uint8_t* out, size_t n) override;
  uint16_t ChipIndex() const override;

  // The chip table index the bridge reports (kSimFlashChipIndex unless changed).
  void SetChipIndex(uint16_t index);
  // The whole flash, or `n` bytes from `address` (cut at the end of the flash).
  std::vector<uint8_t> Contents() const;
  std::vector<uint8_t> Read(uint32_t address, uint32_t n) const;
  // Puts `bytes` at `address` directly, as a programmer would (test set-up).
  void Store(uint32_t address, std::span<const uint8_t> bytes);
  // As new: `content` (cut or padded with 0xFF), no window, no log, no armed fault, the default
  // chip.
  void Reset(std::span<const uint8_t> content);
  // True when the flash holds `bytes` at `address` (compared in place).
  bool Holds(uint32_t address, std::span<const uint8_t> bytes) const;

  // Goes up whenever the content changes in a way a saved copy should follow: a window is
  // erased, a window's last data report is written, a window that took data is left before its
  // end, or Store puts bytes in.
  uint64_t Generation() const;

  // Every window opened since the start or the last ClearLog, and the sectors erased.
  std::vector<SimFlashWindow> Windows() const;
  uint32_t SectorsErased() const;
  void ClearLog();

  // Faults: the nth read or write data report from now on (1: the next one) is refused.
  void RefuseReadReport(uint32_t nth);
  void RefuseWriteReport(uint32_t nth);
  // Reads of `address` return the stored byte with its lowest bit flipped.
  void CorruptReadBack(uint32_t address);

 private:
  // Bytes the next data report moves; 0 when the window refuses it.
  size_t NextReportBytes() const;
  void EraseWindow();
  // Ends the current window before another one is set up.
  void LeaveWindow();
  // The flash's cells (called with `mutex_` held). The default image is made on first use: a
  // machine that never reaches its flash (the mixer's, or one whose flash is loaded from a saved
  // copy) never spends the 8 MiB.
  std::vector<uint8_t>& Cells() const;

  mutable std::mutex mutex_;
  size_t report_payload_;
  mutable std::vector<uint8_t> flash_;
  mutable bool flash_made_ = false;
  uint16_t chip_index_ = kSimFlashChipIndex;
  SimFlashWindow window_;
  bool window_open_ = false;
  uint32_t position_ = 0;  // bytes of the window moved so far
  bool window_erased_ = false;
  bool programmed_unsaved_ = false;  // the window took data since the generation last moved
  std::vector<SimFlashWindow> windows_;
  uint32_t sectors_erased_ = 0;
  uint64_t generation_ = 0;
  uint32_t refuse_read_in_ = 0;  // 0: no fault armed
  uint32_t refuse_write_in_ = 0;
  bool corrupt_ = false;
  uint32_t corrupt_address_ = 0;
};

}  // namespace devsim
