#include "updater_settings/text_decoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace updater_settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The characters of Windows-1252 from 0x80 to 0x9F; the rest of its upper half equals Latin-1.
// The bytes the code page leaves undefined keep their own value, as C1 controls.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

void AppendUtf8(std::string& out, char32_t code_point) {
  const auto put = [&out](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  const uint32_t c = code_point;
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// What one byte reads as in a character set.
struct ByteReading {
  enum Kind {
    kCharacter,       // a character of its own, `utf8`
    kUndefined,       // no character in the set
    kStartsSequence,  // the lead byte of a longer sequence: the set is not a single-byte one
  };
  Kind kind;
  std::string utf8;
};

// An iconv conversion from `codeset` to UTF-8, closed with the object.
class Converter {
 public:
  explicit Converter(std::string_view codeset)
      : handle_(::iconv_open("UTF-8", std::string(codeset).c_str())) {}
  ~Converter() {
    if (valid()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(intptr_t{-1}); }

  // What the one byte `byte` reads as, on its own.
  ByteReading ConvertByte(uint8_t byte) {
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in_byte = static_cast<char>(byte);
    char* in = &in_byte;
    size_t in_left = 1;
    std::array<char, 16> buffer{};
    char* out = buffer.data();
    size_t out_left = buffer.size();
    if (::iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) {
      return {errno == EINVAL ? ByteReading::kStartsSequence : ByteReading::kUndefined, {}};
    }
    if (in_left != 0 || out_left == buffer.size()) return {ByteReading::kUndefined, {}};
    return {ByteReading::kCharacter, std::string(buffer.data(), buffer.size() - out_left)};
  }

 private:
  iconv_t handle_;
};

// The UTF-8 form of every byte of a single-byte set; an empty entry for a byte the set leaves
// undefined.
using ByteTable = std::array<std::string, 256>;

// The table of `codeset`, or nullopt when it is not a single-byte set that keeps ASCII and
// has characters above 0x7F.
std::optional<ByteTable> SingleByteTable(std::string_view codeset) {
  Converter converter(codeset);
  if (!converter.valid()) return std::nullopt;
  ByteTable table;
  bool has_high_characters = false;
  for (unsigned value = 0; value < table.size(); ++value) {
    const auto byte = static_cast<uint8_t>(value);
    ByteReading reading = converter.ConvertByte(byte);
    if (reading.kind == ByteReading::kStartsSequence) return std::nullopt;
    // Line ends, '=' and the keys must read the same as in ASCII.
    if (value < 0x80 && reading.utf8 != std::string(1, static_cast<char>(byte)))
      return std::nullopt;
    if (value >= 0x80 && reading.kind == ByteReading::kCharacter) has_high_characters = true;
    table[value] = std::move(reading.utf8);
  }
  if (!has_high_characters) return std::nullopt;
  return table;
}

// Frees a locale object made by newlocale.
class LocaleHandle {
 public:
  explicit LocaleHandle(locale_t handle) : handle_(handle) {}
  ~LocaleHandle() {
    if (handle_ != locale_t{}) ::freelocale(handle_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;

  locale_t get() const { return handle_; }

 private:
  locale_t handle_;
};

}  // namespace

size_t Utf8SequenceAt(std::string_view text, uint32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = code_point << 6 | (byte(i) & 0x3Fu);
  }
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    return 0;
  return length;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    uint32_t code_point = 0;
    const size_t length = Utf8SequenceAt(bytes, code_point);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      AppendUtf8(out, kWindows1252High[byte - 0x80]);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::optional<std::string> SingleByteToUtf8(std::string_view bytes, std::string_view codeset) {
  if (codeset.empty()) return std::nullopt;  // iconv would take the process's locale instead
  const std::optional<ByteTable> table = SingleByteTable(codeset);
  if (!table) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const std::string& character = (*table)[static_cast<uint8_t>(c)];
    if (character.empty()) return std::nullopt;
    out += character;
  }
  return out;
}

std::string UserLocaleCodeset() {
  const LocaleHandle locale(::newlocale(LC_CTYPE_MASK, "", locale_t{}));
  if (locale.get() == locale_t{}) return {};
  const char* codeset = ::nl_langinfo_l(CODESET, locale.get());
  return codeset != nullptr ? std::string(codeset) : std::string();
}

std::string DecodeSettingsText(std::string_view bytes, std::string_view locale_codeset) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  if (!locale_codeset.empty()) {
    if (std::optional<std::string> text = SingleByteToUtf8(bytes, locale_codeset)) return *text;
  }
  return Windows1252ToUtf8(bytes);
}

}  // namespace updater_settings
