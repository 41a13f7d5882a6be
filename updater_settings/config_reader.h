#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace updater_settings {

// An ordered table of key=value settings. Read from a file, keys and values are UTF-8 (see
// MergeKeyValueFile). A key counts as present when its value is not empty.
class KeyValueTable {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;

  // Sets `key` to `value`; a later call for the same key replaces the earlier value. `line` is
  // the file's line (from 1) that set it, 0 when it came from elsewhere.
  void Set(std::string_view key, std::string_view value, size_t line = 0);
  // The value of `key`, empty when the key was never set. The view lives until the next Set
  // or Clear.
  std::string_view Value(std::string_view key) const;
  bool Present(std::string_view key) const { return !Value(key).empty(); }
  // The line of the file that set `key` last; 0 when none did.
  size_t Line(std::string_view key) const;

  const Entries& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void Clear() {
    entries_.clear();
    lines_.clear();
  }

 private:
  Entries entries_;
  std::map<std::string, size_t, std::less<>> lines_;
};

// Files larger than this are not settings files; they are refused as a whole.
inline constexpr size_t kMaxKeyValueFileSize = 1u << 20;

enum class KeyValueReadStatus {
  kRead,            // the file was read and its lines merged
  kMissing,         // there is no such file
  kNotRegularFile,  // a directory, device, pipe, ...
  kUnreadable,      // it exists but could not be opened or read
  kTooLarge,        // larger than kMaxKeyValueFileSize
};

// Merges the lines of `text` into `table`. A line ends at a line feed; one carriage return
// before the line feed, or at the very end of the text, belongs to the line end. The key is
// everything before the first '=', the value everything after it; nothing is trimmed. Lines without
// '=' and lines with nothing after the first '=' are skipped; for a key that occurs twice the later
// line wins. There are no comments, sections or escapes.
void MergeKeyValueLines(std::string_view text, KeyValueTable& table);

// Reads the file at `path` and merges its lines into `table` (rules above). The file's text is
// first decoded to UTF-8 as a whole: kept when it is UTF-8 (a byte order mark at its start is
// dropped), else read as 8-bit text in the user's locale's single-byte set or, when the locale
// has none, in Windows-1252 (DecodeSettingsText). ASCII keys and numbers read the same either
// way. Keys the table already holds and the file does not set stay. On any failure the table is
// left unchanged.
KeyValueReadStatus MergeKeyValueFile(const std::filesystem::path& path, KeyValueTable& table);

// Number reading of setting values, as C's strtol/strtoul read them: leading white space is
// skipped, an optional sign follows, and reading stops at the first character that cannot
// belong to the number. Base 0 takes the base from the text like a C integer literal ("0x" or
// "0X" hexadecimal, a leading "0" octal, else decimal); base 10 and 16 are fixed ("0x" is
// allowed in front of base 16). Returns nullopt when the text holds no digit, when the number
// does not fit the result type, when the unsigned reading meets a minus sign, or for any other
// base.
std::optional<uint32_t> ParseUnsignedNumber(std::string_view text, int base);
std::optional<int32_t> ParseSignedNumber(std::string_view text, int base);

}  // namespace updater_settings
