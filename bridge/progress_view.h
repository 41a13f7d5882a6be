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

// Where the flash routines and the update workers report what the user sees: the byte
// counters, progress bar, status line, percentage and activity texts, the flash identity and
// message boxes. The desktop dialog, the terminal program and the tests each implement it.
// Calls come from whichever thread runs the routine; an implementation that owns widgets
// hands them over to its UI thread. Texts are only valid for the duration of the call.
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
  // Status line of the pass ("Status: Write", "Status: Wait", ...).
  virtual void SetStatusText(std::string_view text) = 0;
  // Percentage field ("41.0%") and activity text ("USB firmware is downloading..").
  virtual void SetPercentageText(std::string_view text) = 0;
  virtual void SetActivityText(std::string_view text) = 0;
  // Flash Information fields after "Get ID".
  virtual void ShowFlashIdentity(const FlashIdentityTexts& texts) = 0;
  // A message box with its title; returns once the user has seen it (or at once where nobody
  // is asked).
  virtual void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) = 0;
};

// Shows nothing: for callers that only want the routine's result.
class NullUpdateView final : public UpdateView {
 public:
  void SetTotal(uint32_t) override {}
  void SetDone(uint32_t) override {}
  void SetProgressRange(uint32_t) override {}
  void SetProgressPosition(uint32_t) override {}
  void SetStatusText(std::string_view) override {}
  void SetPercentageText(std::string_view) override {}
  void SetActivityText(std::string_view) override {}
  void ShowFlashIdentity(const FlashIdentityTexts&) override {}
  void ShowMessage(MessageKind, std::string_view, std::string_view) override {}
};

}  // namespace bridge
