#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bridge {

// The Flash Information texts that "Get ID" shows, already in their display formats.
struct FlashIdentityTexts {
  std::string device_name;        // chip name; empty when the chip is not in the table
  std::string page_size;          // "%d bytes"
  std::string sector_size;        // "%d bytes"
  std::string total_blocks;       // "%d"
  std::string flash_id;           // "%d"
  std::string pages_per_sector;   // "%d"
  std::string sectors_per_block;  // "%d"
  std::string total_size;         // "%d KB"
};

enum class MessageKind { kError, kWarning, kInformation };

// The state of the running flash or MCU pass, for the status line.
enum class PassStatus { kWrite, kCompare, kRead, kWait };

// What the running pass does, for the activity text; kNone clears it.
enum class Activity { kNone, kUsbDownloading, kUsbVerifying, kMcuDownloading, kMcuVerifying };

// Where the flash routines and the update workers report what happens: the byte counters,
// progress bar, pass status, percentage, activity, the flash identity and the events the user
// is told about. The routines say what happened; each program that implements the view (the
// desktop dialog, the terminal program, the tests) picks the words it shows for it. Calls
// come from whichever thread runs the routine; an implementation that owns widgets hands them
// over to its UI thread. Texts are only valid for the duration of the call.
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
  // Percentage field, already in its number format ("41.0%", "41.0% " while comparing).
  virtual void SetPercentageText(std::string_view text) = 0;
  // What the pass does.
  virtual void SetActivity(Activity activity) = 0;
  // Flash Information fields after "Get ID".
  virtual void ShowFlashIdentity(const FlashIdentityTexts& texts) = 0;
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
  void SetPercentageText(std::string_view) override {}
  void SetActivity(Activity) override {}
  void ShowFlashIdentity(const FlashIdentityTexts&) override {}
  void ReportNoDevice() override {}
  void ReportDumpDiskFull() override {}
};

}  // namespace bridge
