#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace bridge {

// What "Get ID" found out about the flash chip, for the Flash Information fields.
struct FlashIdentity {
  std::string chip_name;     // the chip table's name; empty when the chip is not in it
  uint32_t flash_id = 0;     // the chip's row in the table, as the bridge reported it
  uint32_t page_size = 0;    // bytes
  uint32_t sector_size = 0;  // bytes
  uint32_t pages_per_sector = 0;
  uint32_t sectors_per_block = 0;
  uint32_t total_blocks = 0;
  uint32_t total_size = 0;  // bytes of the whole flash

  bool operator==(const FlashIdentity&) const = default;
};

// How far a pass has come, for the percentage field.
struct Percentage {
  uint32_t tenths = 0;         // tenths of a percent: 410 is 41.0 %
  bool flash_compare = false;  // the pass compares the flash with the image (the USB update's
                               // compare pass; the MCU's verification is not one)

  bool operator==(const Percentage&) const = default;
};

// `done` of `total` bytes in tenths of a percent: the ratio in single precision, times 100,
// rounded to the nearest tenth (a tie to the even tenth). A pass of no bytes is at 0.
inline Percentage PercentageOf(uint32_t done, uint32_t total, bool flash_compare) {
  if (total == 0) return {0, flash_compare};
  const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
  const auto tenths = static_cast<uint32_t>(std::nearbyint(static_cast<double>(percent) * 10.0));
  return {tenths, flash_compare};
}

// The state of the running flash or MCU pass, for the status line.
enum class PassStatus { kWrite, kCompare, kRead, kWait };

// What the running pass does, for the activity text; kNone clears it.
enum class Activity { kNone, kUsbDownloading, kUsbVerifying, kMcuDownloading, kMcuVerifying };

// Where the flash routines and the update workers report what happens: the byte counters,
// progress bar, pass status, percentage, activity, the flash identity and the events the user
// is told about. The routines say what happened; each program that implements the view (the
// desktop dialog, the terminal program, the tests) picks the words it shows for it. Calls
// come from whichever thread runs the routine; an implementation that owns widgets hands them
// over to its UI thread. What a call hands over is only valid for the duration of the call.
class UpdateView {
 public:
  virtual ~UpdateView() = default;

  // Byte total of the current pass, shown as "%d".
  virtual void SetTotal(uint32_t total) = 0;
  // Bytes done so far in the current pass, shown as "%d".
  virtual void SetDone(uint32_t done) = 0;
  // Progress bar range 0 .. maximum, and its position.
  virtual void SetProgressRange(uint32_t maximum) = 0;
  virtual void SetProgressPosition(uint32_t position) = 0;
  // The state of the pass.
  virtual void SetStatus(PassStatus status) = 0;
  // How far the pass has come, for the percentage field; nullopt empties the field.
  virtual void SetPercentage(std::optional<Percentage> percentage) = 0;
  // What the pass does.
  virtual void SetActivity(Activity activity) = 0;
  // The flash chip that "Get ID" found, for the Flash Information fields.
  virtual void ShowFlashIdentity(const FlashIdentity& identity) = 0;
  // A command that needs the device was tried while no HID device is open. Returns once the
  // user has been told (or at once where nobody is asked).
  virtual void ReportNoDevice() = 0;
  // A read-to-file pass stopped because the disk of the dump file is full; like ReportNoDevice.
  virtual void ReportDumpDiskFull() = 0;
};

// Shows nothing: for callers that only want the routine's result.
class NullUpdateView final : public UpdateView {
 public:
  void SetTotal(uint32_t) override {}
  void SetDone(uint32_t) override {}
  void SetProgressRange(uint32_t) override {}
  void SetProgressPosition(uint32_t) override {}
  void SetStatus(PassStatus) override {}
  void SetPercentage(std::optional<Percentage>) override {}
  void SetActivity(Activity) override {}
  void ShowFlashIdentity(const FlashIdentity&) override {}
  void ReportNoDevice() override {}
  void ReportDumpDiskFull() override {}
};

}  // namespace bridge
