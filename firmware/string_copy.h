#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace firmware {

// The USB string descriptor record that the update keeps on the device: length 26, type 3,
// twelve UTF-16 characters, low byte first.
constexpr size_t kStringRecordLength = 26;
using StringRecord = std::array<uint8_t, kStringRecordLength>;

// The user's state folder of the updater: $XDG_STATE_HOME/burnbox, else
// $HOME/.local/state/burnbox; empty when neither variable holds an absolute path.
std::string DefaultStateDirectory();

// The string of a record as text: the characters' low bytes, with bytes that are not
// printable ASCII (and characters whose high byte is set) written as \xNN.
std::string StringRecordText(const StringRecord& record);

// Where KeepStringCopy keeps the copies in `state_directory`.
std::string StringCopyPath(const std::string& state_directory);

// Appends the record to the copies in the state folder (creating the folder), unless the last
// copy there is the same: one line of the string's text, a tab and the record's 26 bytes in
// hexadecimal. Earlier copies are never changed. Returns nothing on success, else where and why
// it failed.
struct StringCopyError {
  std::string path;  // the folder or file that could not be made or written; empty: no state
                     // folder is known
  int error_number = 0;
};
std::optional<StringCopyError> KeepStringCopy(const std::string& state_directory,
                                              const StringRecord& record);

// The record an update is about to write over, marked in the state folder (beside the copies)
// until the update has put it back: an update that fails or is killed half-way may leave the
// device without its string, and the next update gives the device that record back. Written
// whole or not at all. Returns nothing on success, else where and why it failed.
std::optional<StringCopyError> MarkStringToRestore(const std::string& state_directory,
                                                   const StringRecord& record);
// The marked record; nothing when none is marked (or the mark is not a record).
std::optional<StringRecord> StringToRestore(const std::string& state_directory);
// The device holds its record again: the mark goes.
void ClearStringToRestore(const std::string& state_directory);

// The failure as the debug trace writes it: "no state folder is known (...)" or the path and
// the system's error text.
std::string StringCopyErrorTrace(const StringCopyError& error);

}  // namespace firmware
