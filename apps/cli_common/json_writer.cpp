/*
 * Builds a tree of JSON values and prints it as compact text, with no spaces or line breaks
 * between tokens. Scalars keep their printed form in one string, and the kind decides whether it
 * is quoted on output. Arrays and objects own their children by value, so the dump recurses
 * through them and appends to a single output string. Text is stored raw and becomes valid UTF-8
 * only when it is quoted.
 */
#include "apps/cli_common/json_writer.h"

#include <cstdio>

#include "apps/cli_common/text_safety.h"

namespace cli {

std::string JsonQuote(std::string_view raw) {
  const std::string text = ValidUtf8(raw);
  std::string out = "\"";
  for (const char ch : text) {
    // Unsigned, because a plain char may be negative: bytes from 0x80 up would then pass the `<
    // 0x20` test and be escaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

JsonValue JsonValue::String(std::string_view text) {
  JsonValue value(Kind::kString);
  value.text_ = text;
  return value;
}

JsonValue JsonValue::Number(int64_t number) {
  JsonValue value(Kind::kNumber);
  value.text_ = std::to_string(number);
  return value;
}

JsonValue JsonValue::Bool(bool flag) {
  JsonValue value(Kind::kBool);
  value.text_ = flag ? "true" : "false";
  return value;
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
  // A linear search keeps the order of insertion. A replaced key stays in its old place: setting
  // a, b and then a again prints a first.
  for (auto& [name, member] : members_) {
    if (name == key) {
      member = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(std::string(key), std::move(value));
  return *this;
}

bool JsonValue::Has(std::string_view key) const {
  for (const auto& member : members_) {
    if (member.first == key) return true;
  }
  return false;
}

JsonValue& JsonValue::Push(JsonValue value) {
  items_.push_back(std::move(value));
  return *this;
}

std::string JsonValue::Dump() const {
  std::string out;
  DumpTo(out);
  return out;
}

void JsonValue::DumpTo(std::string& out) const {
  switch (kind_) {
    case Kind::kNull:
      out += "null";
      return;
    case Kind::kBool:
    case Kind::kNumber:
      out += text_;
      return;
    case Kind::kString:
      out += JsonQuote(text_);
      return;
    case Kind::kArray:
      out += '[';
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i != 0) out += ',';
        items_[i].DumpTo(out);
      }
      out += ']';
      return;
    case Kind::kObject:
      out += '{';
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i != 0) out += ',';
        out += JsonQuote(members_[i].first);
        out += ':';
        members_[i].second.DumpTo(out);
      }
      out += '}';
      return;
  }
}

}  // namespace cli
