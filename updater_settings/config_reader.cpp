/*
 * Turns a key=value file into a KeyValueTable and reads numbers out of setting texts.
 * MergeKeyValueFile opens the file, checks its type and size, reads it whole and decodes it; only
 * then does MergeKeyValueLines split the text and call Set for each line it accepts, so a failed
 * read cannot leave half a file in the table. The two number readers share ParseMagnitude, which
 * finds sign, base and digits, and then apply the range of their own result type.
 */
#include "updater_settings/config_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/linux/unique_fd.h"
#include "updater_settings/text_decoding.h"

namespace updater_settings {
namespace {

// Magnitudes beyond this do not fit any result type; reading goes on only to find the end.
constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 32;

// Sign and magnitude stay apart so that each caller can apply its own range. Once too_large is
// set, magnitude no longer holds the number that was read.
struct ParsedNumber {
  bool negative = false;
  uint64_t magnitude = 0;
  bool too_large = false;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters give 10 to 15 whatever the base in use; the caller compares the result with its radix,
// so an 'a' ends a decimal number.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" or "0X" at `i` counts as a prefix only when a hexadecimal digit follows it.
bool HasHexPrefix(std::string_view text, size_t i) {
  // In "0xg" no digit follows the prefix, so base 0 sees a leading zero, reads octal and stops at
  // the 'x': the result is 0.
  return i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
         DigitValue(text[i + 2]) >= 0;
}

std::optional<ParsedNumber> ParseMagnitude(std::string_view text, int base) {
  if (base != 0 && base != 10 && base != 16) return std::nullopt;
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  ParsedNumber number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number.negative = text[i] == '-';
    ++i;
  }
  int radix = base;
  if (base != 10 && HasHexPrefix(text, i)) {
    radix = 16;
    i += 2;
  } else if (base == 0) {
    // The zero is not skipped, so it counts as a digit and "0" alone is a number. "010" reads as
    // 8, while "09" reads as 0 because 9 ends an octal number.
    radix = (i < text.size() && text[i] == '0') ? 8 : 10;
  }
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const int digit = DigitValue(text[i]);
    if (digit < 0 || digit >= radix) break;
    // Leaving the magnitude alone from here on prevents overflow: it is at most 2^32 before each
    // step, and that times 16 plus 15 fits easily in 64 bits.
    if (number.too_large) continue;
    number.magnitude =
        number.magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    number.too_large = number.magnitude > kMagnitudeLimit;
  }
  // Empty text, white space alone or a lone sign ends here, which keeps them apart from a real
  // zero.
  if (digits == 0) return std::nullopt;
  return number;
}

// Reads at most kMaxKeyValueFileSize + 1 bytes of an open regular file.
KeyValueReadStatus ReadWhole(int fd, std::string& content) {
  char chunk[4096];
  // The size is tested again here because the file can grow after fstat. Content of exactly the
  // limit goes round once more, so that a read of 0 bytes can confirm the end.
  while (content.size() <= kMaxKeyValueFileSize) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the call before any data arrived, so the read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return KeyValueReadStatus::kUnreadable;
    if (got == 0) return KeyValueReadStatus::kRead;
    content.append(chunk, static_cast<size_t>(got));
  }
  return KeyValueReadStatus::kTooLarge;
}

}  // namespace

void KeyValueTable::Set(std::string_view key, std::string_view value, size_t line) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    found->second.assign(value);
  } else {
    entries_.emplace(std::string(key), std::string(value));
  }
  // Both maps change together, so Line refers to the value now in force; a Set without a line
  // resets an earlier line number to 0.
  auto line_found = lines_.find(key);
  if (line_found != lines_.end()) {
    line_found->second = line;
  } else {
    lines_.emplace(std::string(key), line);
  }
}

size_t KeyValueTable::Line(std::string_view key) const {
  const auto found = lines_.find(key);
  return found == lines_.end() ? 0 : found->second;
}

std::string_view KeyValueTable::Value(std::string_view key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? std::string_view{} : std::string_view{found->second};
}

void MergeKeyValueLines(std::string_view text, KeyValueTable& table) {
  size_t start = 0;
  size_t number = 0;
  while (start < text.size()) {
    // Skipped lines are counted too, which keeps the number equal to the line's position in the
    // file.
    ++number;
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t equals = line.find('=');
    // A later "key=" therefore does not erase an earlier "key=1". "a=b=c" stores "b=c" under "a",
    // and "=5" is stored under an empty key.
    if (equals == std::string_view::npos || equals + 1 == line.size()) continue;
    table.Set(line.substr(0, equals), line.substr(equals + 1), number);
  }
}

KeyValueReadStatus MergeKeyValueFile(const std::filesystem::path& path, KeyValueTable& table) {
  // O_NONBLOCK keeps a FIFO in the file's place from blocking the open; it is refused below.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    if (errno != ENOENT && errno != ENOTDIR) return KeyValueReadStatus::kUnreadable;
    // A link whose target is gone is a file the user put there, not a missing one: its
    // settings cannot be followed.
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 ? KeyValueReadStatus::kUnreadable
                                             : KeyValueReadStatus::kMissing;
  }
  struct stat info {};
  // Asking the open descriptor, not the path, ensures that the file checked is the one read below.
  if (::fstat(fd.get(), &info) < 0) return KeyValueReadStatus::kUnreadable;
  if (!S_ISREG(info.st_mode)) return KeyValueReadStatus::kNotRegularFile;
  if (static_cast<uint64_t>(info.st_size) > kMaxKeyValueFileSize)
    return KeyValueReadStatus::kTooLarge;
  std::string content;
  const KeyValueReadStatus status = ReadWhole(fd.get(), content);
  if (status != KeyValueReadStatus::kRead) return status;
  // The decoded string is a temporary that lasts until this call returns; that is enough because
  // Set copies keys and values.
  MergeKeyValueLines(DecodeSettingsText(content, UserLocaleCodeset()), table);
  return KeyValueReadStatus::kRead;
}

std::optional<uint32_t> ParseUnsignedNumber(std::string_view text, int base) {
  const auto number = ParseMagnitude(text, base);
  if (!number || number->too_large) return std::nullopt;
  // "-0" passes and reads as 0, while "-1" is refused instead of wrapping round.
  if (number->negative && number->magnitude != 0) return std::nullopt;
  // 4294967296 equals kMagnitudeLimit and so is not marked too_large; this test refuses it.
  if (number->magnitude > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(number->magnitude);
}

std::optional<int32_t> ParseSignedNumber(std::string_view text, int base) {
  const auto number = ParseMagnitude(text, base);
  if (!number || number->too_large) return std::nullopt;
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (number->negative ? 1 : 0);
  if (number->magnitude > limit) return std::nullopt;
  // The negation is done in 64 bits because 2147483648 has no positive int32_t form.
  const int64_t value = number->negative ? -static_cast<int64_t>(number->magnitude)
                                         : static_cast<int64_t>(number->magnitude);
  return static_cast<int32_t>(value);
}

}  // namespace updater_settings
