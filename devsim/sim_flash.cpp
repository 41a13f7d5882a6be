/*
 * Emulates a serial flash reached through windows. SetAccessMode stores where a window starts,
 * SetLength opens it, and WriteData or ReadData then move position_ through it until the length is
 * used up. The first write erases the window's sectors, and generation_ tells a saver when its
 * copy is out of date. Public methods take mutex_, which is not recursive, so the private helpers
 * expect it held and must not call public ones.
 */
#include "devsim/sim_flash.h"

#include <algorithm>

#include "devsim/synthetic_images.h"

namespace devsim {
namespace {

// Counts down an armed fault; true when it fires on this report.
bool FaultFires(uint32_t& countdown) {
  // Zero means disarmed and stays zero, so a fault fires once. Armed with 3, the count goes 2, 1,
  // 0 and the third report is refused.
  if (countdown == 0) return false;
  return --countdown == 0;
}

}  // namespace

SimFlash::SimFlash(size_t report_payload, std::vector<uint8_t> content)
    : report_payload_(report_payload), flash_(std::move(content)), flash_made_(true) {
  flash_.resize(kSimFlashSize, 0xFF);
}

// The cells stay empty here; Cells fills them on first use, even from const readers, which is why
// they are mutable.
SimFlash::SimFlash(size_t report_payload) : report_payload_(report_payload) {}

std::vector<uint8_t>& SimFlash::Cells() const {
  if (!flash_made_) {
    flash_ = MakeSyntheticFlashImage({});
    flash_.resize(kSimFlashSize, 0xFF);
    flash_made_ = true;
  }
  return flash_;
}

void SimFlash::LeaveWindow() {
  // A window left before its end (one of its data reports never arrived) still changed the
  // flash: a saved copy must follow it too.
  if (programmed_unsaved_) ++generation_;
  programmed_unsaved_ = false;
}

void SimFlash::SetAccessMode(uint8_t mode, uint32_t address) {
  std::lock_guard lock(mutex_);
  LeaveWindow();
  window_ = SimFlashWindow{mode, address, 0};
  window_open_ = false;  // a window takes data only once its length is set
  position_ = 0;
  window_erased_ = false;
}

// Calling this again without SetAccessMode reopens the same address from its start, and the next
// write erases again. Windows that will refuse their data are logged too.
void SimFlash::SetLength(uint32_t length) {
  std::lock_guard lock(mutex_);
  LeaveWindow();
  window_.length = length;
  window_open_ = true;
  position_ = 0;
  window_erased_ = false;
  windows_.push_back(window_);
}

size_t SimFlash::NextReportBytes() const {
  // Summed in 64 bits: address 0xFFFFF000 with length 0x1000 would wrap to 0 in 32 bits and pass
  // the size check.
  const uint64_t end = uint64_t{window_.address} + window_.length;
  if (!window_open_ || window_.mode > kSimFlashLastMode || end > kSimFlashSize ||
      position_ >= window_.length) {
    return 0;
  }
  // A window of 10000 bytes with a payload of 4096 moves 4096, 4096 and then 1808 bytes.
  return std::min<size_t>(report_payload_, window_.length - position_);
}

void SimFlash::EraseWindow() {
  std::vector<uint8_t>& cells = Cells();
  // The start is rounded down and the end up: address 0x1800 with length 0x1000 erases 0x1000 to
  // 0x3000, two sectors.
  const uint32_t first = window_.address / kSimFlashSectorSize * kSimFlashSectorSize;
  const uint64_t end = uint64_t{window_.address} + window_.length;
  const uint64_t last = std::min<uint64_t>(
      (end + kSimFlashSectorSize - 1) / kSimFlashSectorSize * kSimFlashSectorSize, cells.size());
  std::fill(cells.begin() + first, cells.begin() + static_cast<std::ptrdiff_t>(last),
            uint8_t{0xFF});
  sectors_erased_ += static_cast<uint32_t>((last - first) / kSimFlashSectorSize);
  window_erased_ = true;
}

bool SimFlash::WriteData(const uint8_t* data, size_t n) {
  std::lock_guard lock(mutex_);
  const size_t bytes = std::min(NextReportBytes(), n);
  // The window is checked first, so a report it refuses anyway does not count down the fault. A
  // refused report changes neither cells nor position.
  if (bytes == 0 || FaultFires(refuse_write_in_)) return false;
  if (!window_erased_) {
    EraseWindow();
    ++generation_;
  }
  // The window was erased at its first report and its position only moves forward, so every
  // cell programmed here is still erased: programming (AND into 0xFF) is a plain copy.
  std::copy_n(data, bytes, Cells().data() + window_.address + position_);
  position_ += static_cast<uint32_t>(bytes);
  // Reports in the middle leave the generation alone, which spares a saver a copy for each one. A
  // 64 KiB window written in 4096-byte reports raises it twice, at the first report and at the
  // sixteenth.
  programmed_unsaved_ = position_ != window_.length;
  if (!programmed_unsaved_) ++generation_;
  return true;
}

bool SimFlash::ReadData(uint8_t* out, size_t n) {
  std::lock_guard lock(mutex_);
  const size_t bytes = NextReportBytes();
  if (bytes == 0 || FaultFires(refuse_read_in_)) return false;
  const uint32_t start = window_.address + position_;
  std::copy_n(Cells().begin() + start, std::min(bytes, n), out);
  // Testing the lower bound first keeps the unsigned subtraction from wrapping. With start 0x1000
  // and fault address 0x1005, out[5] is flipped; the cell itself is unchanged, so Read and Holds
  // still see the true byte.
  if (corrupt_ && corrupt_address_ >= start && corrupt_address_ - start < std::min(bytes, n)) {
    out[corrupt_address_ - start] ^= 0x01;
  }
  // The position moves by the full report even when the caller's buffer took less, so the rest is
  // skipped.
  position_ += static_cast<uint32_t>(bytes);
  return true;
}

uint16_t SimFlash::ChipIndex() const {
  std::lock_guard lock(mutex_);
  return chip_index_;
}

void SimFlash::SetChipIndex(uint16_t index) {
  std::lock_guard lock(mutex_);
  chip_index_ = index;
}

std::vector<uint8_t> SimFlash::Contents() const {
  std::lock_guard lock(mutex_);
  return Cells();
}

std::vector<uint8_t> SimFlash::Read(uint32_t address, uint32_t n) const {
  std::lock_guard lock(mutex_);
  const std::vector<uint8_t>& cells = Cells();
  const size_t start = std::min<size_t>(address, cells.size());
  const size_t end = std::min<size_t>(start + n, cells.size());
  return {cells.begin() + static_cast<std::ptrdiff_t>(start),
          cells.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Overwrites cells without erasing or ANDing. Bytes beyond the end are dropped, and an address
// past the end changes nothing.
void SimFlash::Store(uint32_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (!flash_made_ && address == 0 && bytes.size() >= kSimFlashSize) {
    // A whole saved copy: the default image it replaces is never made.
    flash_.assign(bytes.begin(), bytes.begin() + kSimFlashSize);
    flash_made_ = true;
    ++generation_;
    return;
  }
  std::vector<uint8_t>& cells = Cells();
  if (address >= cells.size()) return;
  const size_t n = std::min(bytes.size(), cells.size() - address);
  std::copy_n(bytes.begin(), n, cells.begin() + address);
  ++generation_;
}

uint64_t SimFlash::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void SimFlash::Reset(std::span<const uint8_t> content) {
  std::lock_guard lock(mutex_);
  // The new content replaces the cells whole, so a default image never made is not made now.
  const size_t n = std::min(content.size(), size_t{kSimFlashSize});
  flash_.assign(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n));
  flash_.resize(kSimFlashSize, 0xFF);
  flash_made_ = true;
  chip_index_ = kSimFlashChipIndex;
  window_ = SimFlashWindow{};
  window_open_ = false;
  position_ = 0;
  window_erased_ = false;
  programmed_unsaved_ = false;
  windows_.clear();
  sectors_erased_ = 0;
  refuse_read_in_ = 0;
  refuse_write_in_ = 0;
  corrupt_ = false;
  // Raised rather than set back to zero, so a saver that remembers an earlier value sees the
  // change.
  ++generation_;
}

bool SimFlash::Holds(uint32_t address, std::span<const uint8_t> bytes) const {
  std::lock_guard lock(mutex_);
  const std::vector<uint8_t>& cells = Cells();
  // The address is compared first so that the subtraction cannot wrap below zero.
  if (address > cells.size() || bytes.size() > cells.size() - address) return false;
  return std::equal(bytes.begin(), bytes.end(), cells.begin() + address);
}

std::vector<SimFlashWindow> SimFlash::Windows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

uint32_t SimFlash::SectorsErased() const {
  std::lock_guard lock(mutex_);
  return sectors_erased_;
}

void SimFlash::ClearLog() {
  std::lock_guard lock(mutex_);
  windows_.clear();
  sectors_erased_ = 0;
}

// Zero disarms the fault. A new call replaces the count still running.
void SimFlash::RefuseReadReport(uint32_t nth) {
  std::lock_guard lock(mutex_);
  refuse_read_in_ = nth;
}

void SimFlash::RefuseWriteReport(uint32_t nth) {
  std::lock_guard lock(mutex_);
  refuse_write_in_ = nth;
}

void SimFlash::CorruptReadBack(uint32_t address) {
  std::lock_guard lock(mutex_);
  corrupt_ = true;
  corrupt_address_ = address;
}

}  // namespace devsim
