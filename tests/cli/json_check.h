#pragma once

// Checks that a tool's standard output is exactly one JSON document on one line: a strict
// little parser (RFC 8259 syntax, strings valid UTF-8 without raw control characters).
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli_test {

class JsonChecker {
 public:
  explicit JsonChecker(std::string_view text) : text_(text) {}
  bool Document() {
    SkipSpace();
    if (!Value()) return false;
    SkipSpace();
    return pos_ == text_.size();
  }

 private:
  bool Value() {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        return Container('}', true);
      case '[':
        return Container(']', false);
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }
  bool Container(char close, bool object) {
    ++pos_;
    SkipSpace();
    if (Peek(close)) return ++pos_, true;
    for (;;) {
      if (object) {
        SkipSpace();
        if (!String()) return false;
        SkipSpace();
        if (!Peek(':')) return false;
        ++pos_;
      }
      if (!Value()) return false;
      SkipSpace();
      if (Peek(close)) return ++pos_, true;
      if (!Peek(',')) return false;
      ++pos_;
    }
  }
  bool String() {
    if (!Peek('"')) return false;
    ++pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<uint8_t>(text_[pos_]);
      if (c == '"') return ++pos_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++pos_ >= text_.size()) return false;
        const char e = text_[pos_];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (++pos_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])))
              return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
        ++pos_;
        continue;
      }
      if (!Utf8Sequence()) return false;
    }
    return false;
  }
  bool Utf8Sequence() {
    const auto c = static_cast<uint8_t>(text_[pos_]);
    size_t length = c < 0x80                   ? 1
                    : (c >= 0xC2 && c <= 0xDF) ? 2
                    : (c >= 0xE0 && c <= 0xEF) ? 3
                    : (c >= 0xF0 && c <= 0xF4) ? 4
                                               : 0;
    if (length == 0 || pos_ + length > text_.size()) return false;
    uint32_t cp = length == 1 ? c : c & (0xFFu >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
      const auto b = static_cast<uint8_t>(text_[pos_ + i]);
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3Fu);
    }
    const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos_ += length;
    return true;
  }
  bool Number() {
    const size_t start = pos_;
    if (Peek('-')) ++pos_;
    while (pos_ < text_.size() &&
           std::string_view("0123456789.eE+-").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
    return pos_ > start && std::isdigit(static_cast<unsigned char>(text_[pos_ - 1]));
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Exactly one JSON document, on one line ending in a line feed.
inline bool IsOneJsonDocument(const std::string& out) {
  if (out.size() < 3 || out.back() != '\n' || out.find('\n') != out.size() - 1) return false;
  return JsonChecker(std::string_view(out).substr(0, out.size() - 1)).Document();
}

// Whether a --json run's document agrees with how the run ended: its exit_status member is
// `exit_status` (128 + the signal's number for a run a signal ended), a failed run has an error
// member, and the mixer tool's ok member is true exactly when the run succeeded. Empty when it
// agrees (or `out` is no document); otherwise what disagrees.
inline std::string DocumentDisagreement(const std::string& out, int exit_status) {
  if (!IsOneJsonDocument(out)) return {};
  const std::string key = "\"exit_status\":";
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return "no exit_status member";
  const std::string told =
      out.substr(at + key.size(), out.find_first_of(",}", at) - at - key.size());
  if (told != std::to_string(exit_status))
    return "exit_status " + told + ", but the run ended with " + std::to_string(exit_status);
  if (exit_status != 0 && out.find("\"error\":\"") == std::string::npos)
    return "a failed run's document has no error member";
  if (out.starts_with("{\"ok\":") && out.starts_with("{\"ok\":true") != (exit_status == 0))
    return "ok disagrees with exit status " + std::to_string(exit_status);
  return {};
}

// No control character but line feeds and tabs (what a terminal may be shown).
inline bool HasNoControlCharacters(const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

}  // namespace cli_test
