/*
 * Keeps string records in two text files that share one line format: readable text, a tab, then
 * the bytes in hexadecimal. One file is a growing history of copies, the other holds the single
 * record still to be put back. Only the hexadecimal part is parsed when a record is read back, so
 * the text may lose detail. Failures to write are returned as a path and an error number.
 */
#include "firmware/string_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace firmware {
namespace {

constexpr const char* kCopyFileName = "usb-strings.txt";
constexpr const char* kToRestoreFileName = "usb-string-to-restore.txt";

std::string HexBytes(const StringRecord& record) {
  std::string text;
  // Room for a space, two digits and the terminating zero.
  char hex[4];
  for (size_t i = 0; i < record.size(); ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", record[i]);
    text += hex;
  }
  return text;
}

// The record of a line "text<TAB>26 bytes in hexadecimal"; nothing when it is not one.
std::optional<StringRecord> ParseRecordLine(const std::string& line) {
  // The bytes follow the last tab; a tab within the string itself is written as \x09.
  const size_t tab = line.rfind('\t');
  if (tab == std::string::npos) return std::nullopt;
  StringRecord record{};
  const char* at = line.c_str() + tab + 1;
  // strtoul skips the space before each byte. A line with too few bytes stops at end == at, and
  // one with a 27th byte fails the end-of-line check below.
  for (uint8_t& byte : record) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 16);
    if (end == at || value > 0xFF) return std::nullopt;
    byte = static_cast<uint8_t>(value);
    at = end;
  }
  if (*at != '\0' || record[0] != kStringRecordLength || record[1] != 3) return std::nullopt;
  return record;
}

// The last line of the file, or empty when there is none.
std::string LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

}  // namespace

std::string DefaultStateDirectory() {
  // An empty or relative value counts as unset, so the next choice is tried.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/burnbox";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/burnbox";
  }
  return {};
}

std::string StringRecordText(const StringRecord& record) {
  std::string text;
  char escaped[8];
  for (size_t i = 2; i + 1 < record.size(); i += 2) {
    const uint8_t low = record[i];
    // A backslash is escaped too, so that it can't be mistaken for the start of an escape. Bytes
    // 41 00 give "A", but 41 01 give "\x41": the high byte survives only in the hexadecimal part.
    if (record[i + 1] == 0 && low >= 0x20 && low < 0x7F && low != '\\') {
      text += static_cast<char>(low);
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", low);
      text += escaped;
    }
  }
  return text;
}

std::string StringCopyPath(const std::string& state_directory) {
  return (std::filesystem::path(state_directory) / kCopyFileName).string();
}

std::optional<StringCopyError> KeepStringCopy(const std::string& state_directory,
                                              const StringRecord& record) {
  if (state_directory.empty()) return StringCopyError{};
  std::error_code error;
  std::filesystem::create_directories(state_directory, error);
  if (error) return StringCopyError{state_directory, error.value()};
  const std::string path = StringCopyPath(state_directory);
  const std::string line = StringRecordText(record) + "\t" + HexBytes(record);
  // Only the last copy is compared, so records A, B, A make three lines.
  if (LastLine(path) == line) return std::nullopt;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
  // Flushed before the check, so that an error in writing buffered data shows in the stream's
  // state.
  out.flush();
  if (!out) return StringCopyError{path, errno != 0 ? errno : EIO};
  return std::nullopt;
}

// Does not create the folder, which KeepStringCopy does, so the folder must already exist.
std::optional<StringCopyError> MarkStringToRestore(const std::string& state_directory,
                                                   const StringRecord& record) {
  if (state_directory.empty()) return StringCopyError{};
  const std::filesystem::path path = std::filesystem::path(state_directory) / kToRestoreFileName;
  const std::filesystem::path fresh = path.string() + ".new";
  {
    // Written beside the real file and closed at the end of this block, before the rename. A
    // failed write thus leaves an earlier mark as it was.
    std::ofstream out(fresh, std::ios::trunc);
    out << StringRecordText(record) << '\t' << HexBytes(record) << '\n';
    out.flush();
    if (!out) return StringCopyError{fresh.string(), errno != 0 ? errno : EIO};
  }
  std::error_code error;
  std::filesystem::rename(fresh, path, error);
  if (error) return StringCopyError{path.string(), error.value()};
  return std::nullopt;
}

std::optional<StringRecord> StringToRestore(const std::string& state_directory) {
  if (state_directory.empty()) return std::nullopt;
  // A missing or empty file gives an empty line, which has no tab and so parses as no record.
  return ParseRecordLine(
      LastLine((std::filesystem::path(state_directory) / kToRestoreFileName).string()));
}

void ClearStringToRestore(const std::string& state_directory) {
  if (state_directory.empty()) return;
  std::error_code ignored;
  // If the removal fails, the mark stays and StringToRestore still finds it.
  std::filesystem::remove(std::filesystem::path(state_directory) / kToRestoreFileName, ignored);
}

std::string StringCopyErrorTrace(const StringCopyError& error) {
  if (error.path.empty())
    return "no state folder is known (neither XDG_STATE_HOME nor HOME is set)";
  return error.path + ": " + std::strerror(error.error_number);
}

}  // namespace firmware
