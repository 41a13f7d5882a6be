#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// A JSON value built up by the terminal tools and printed as one document.
class JsonValue {
 public:
  static JsonValue Object() { return JsonValue(Kind::kObject); }
  static JsonValue Array() { return JsonValue(Kind::kArray); }
  static JsonValue String(std::string_view text);
  static JsonValue Number(int64_t value);
  static JsonValue Bool(bool value);
  static JsonValue Null() { return JsonValue(Kind::kNull); }

  // Object members keep the order they were set in; setting a key again replaces it.
  JsonValue& Set(std::string_view key, JsonValue value);
  JsonValue& Set(std::string_view key, std::string_view text) { return Set(key, String(text)); }
  JsonValue& Set(std::string_view key, const char* text) { return Set(key, String(text)); }
  JsonValue& Set(std::string_view key, int64_t value) { return Set(key, Number(value)); }
  JsonValue& Set(std::string_view key, int value) { return Set(key, Number(value)); }
  JsonValue& Set(std::string_view key, unsigned value) { return Set(key, Number(value)); }
  JsonValue& Set(std::string_view key, bool value) { return Set(key, Bool(value)); }
  JsonValue& Push(JsonValue value);
  // Whether an object has the member `key`.
  bool Has(std::string_view key) const;

  std::string Dump() const;

 private:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  explicit JsonValue(Kind kind) : kind_(kind) {}
  void DumpTo(std::string& out) const;

  Kind kind_;
  std::string text_;  // string value, or the number's digits, or "true"/"false"
  std::vector<std::pair<std::string, JsonValue>> members_;
  std::vector<JsonValue> items_;
};

// Escapes `text` as a JSON string literal, quotes included. The result is valid UTF-8 whatever
// `text` holds: bytes outside well-formed UTF-8 become U+FFFD (ValidUtf8), controls are escaped.
std::string JsonQuote(std::string_view text);

}  // namespace cli
