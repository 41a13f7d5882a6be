#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Decoding of settings files to UTF-8. Files written on Windows hold their texts in the
// system's 8-bit code page (usually Windows-1252); files written on Linux hold UTF-8. The
// decision is made once per file, so one file is never read two ways.
namespace updater_settings {

// The length of the well-formed UTF-8 sequence at the start of `text` (not empty), with its
// code point; 0 when the first byte does not start one (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a sequence cut off).
size_t Utf8SequenceAt(std::string_view text, uint32_t& code_point);

// True when `bytes` is well-formed UTF-8 throughout: no stray continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF and no sequence cut off at the end.
bool IsValidUtf8(std::string_view bytes);

// `bytes` read as Windows-1252, as UTF-8. Every byte has a character: the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same value.
std::string Windows1252ToUtf8(std::string_view bytes);

// `bytes` read in the single-byte character set `codeset` (an iconv name such as
// "ISO-8859-15"), as UTF-8. nullopt when iconv does not know the set, when it is not a
// single-byte set with characters above 0x7F (UTF-8, multi-byte Asian sets, plain ASCII), or
// when a byte of `bytes` has no character in it.
std::optional<std::string> SingleByteToUtf8(std::string_view bytes, std::string_view codeset);

// The character set of the user's locale (LC_ALL, LC_CTYPE or LANG, as setlocale(LC_CTYPE, "")
// would choose it), as nl_langinfo(CODESET) names it; empty when the locale is not installed.
// The process's own locale is left as it is.
std::string UserLocaleCodeset();

// The text of a settings file as UTF-8. A UTF-8 byte order mark at the start is dropped. The
// rest is kept as it is when it is valid UTF-8; otherwise it is read whole as 8-bit text: in
// `locale_codeset` when that is a single-byte set that has a character for every byte of the
// file, else as Windows-1252. Line feeds, carriage returns, '=' and ASCII stay the same bytes.
std::string DecodeSettingsText(std::string_view bytes, std::string_view locale_codeset);

}  // namespace updater_settings
