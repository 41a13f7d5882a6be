/*
 * Parses GUID text, replacing a failed parse with a default-constructed GUID.
 */
#include "vendorlib/unit_guids.h"

namespace vendorlib {

platform::Guid GuidFromRegistryForm(std::string_view text) {
  return platform::Guid::Parse(text).value_or(platform::Guid{});
}

}  // namespace vendorlib
