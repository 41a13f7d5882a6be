#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A GUID in its in-memory layout: Data1 (32-bit), Data2 and Data3 (16-bit) little-endian,
// then the eight bytes of Data4 as written.
struct Guid {
  std::array<uint8_t, 16> bytes{};

  // Parses the registry form "{5A215226-3289-4156-894A-5C557CDF9664}" (braces optional).
  static std::optional<Guid> Parse(std::string_view text);
  // The registry form, upper case, with braces.
  std::string ToString() const;

  friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace platform
