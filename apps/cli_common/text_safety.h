#pragma once

#include <string>
#include <string_view>

namespace cli {

// Text that comes from files or the device (version fields, state files, setting.cfg texts)
// is 8-bit text of unknown encoding. These make it safe to print.

// `text` as valid UTF-8: each byte that does not belong to a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, code points above U+10FFFF, cut
// sequences) becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

// `text` for a terminal: valid UTF-8 (as above) without control characters. Line feeds and
// tabs stay; every other C0 control, DEL and the C1 controls (U+0080 to U+009F) become '?'.
std::string TerminalSafe(std::string_view text);

// A field from a file or the device (a version, a file name) shown within a line of terminal
// text: as TerminalSafe, but line feeds and tabs become '?' too, so that a field cannot start
// a line of its own that looks like the tool's.
std::string FieldSafe(std::string_view text);

}  // namespace cli
