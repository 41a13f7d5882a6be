#pragma once

#include <string_view>

#include "platform/guid.h"

namespace vendorlib {

// Parses a GUID constant written in registry form; an unparsable text gives the zero GUID.
platform::Guid GuidFromRegistryForm(std::string_view text);

// GUID of the native extension unit.
inline const platform::Guid kNativeXuGuid =
    GuidFromRegistryForm("{5A215226-3289-4156-894A-5C557CDF9664}");
// GUID of the 2595 extension unit (also the unit of its memory protocol).
inline const platform::Guid kXu2595Guid =
    GuidFromRegistryForm("{AAB8F252-8ED1-4972-8CED-96B17F04408B}");
// GUID of the block extension unit.
inline const platform::Guid kBlockXuGuid =
    GuidFromRegistryForm("{C66D125B-0480-0844-8C26-B8363A84DE63}");

}  // namespace vendorlib
