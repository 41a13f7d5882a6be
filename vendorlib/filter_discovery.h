#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/guid.h"
#include "platform/video_backend.h"

namespace vendorlib {

// Lists the entries of a category: those with a friendly name, at most 64 (the rest is
// dropped), in the backend's order.
std::vector<platform::VideoDeviceEntry> ListCategory(platform::VideoBackend& backend,
                                                     platform::VideoCategory category);

// True when `path` begins with the seven characters "\\?\usb" (exact, case-sensitive).
bool IsUsbDevicePath(std::string_view path);

// The filter whose device path (or, without one, friendly name) equals `path`. Only USB
// devices are bound: any other path gives null without asking the backend.
std::shared_ptr<platform::CaptureFilter> FindFilterByPath(platform::VideoBackend& backend,
                                                          platform::VideoCategory category,
                                                          const std::string& path);

// How a probe walks the extension-unit nodes: the native probe gives up after the first one,
// the others go on until one answers.
enum class ProbeWalk { kFirstUnitOnly, kUntilAnswered };

// Asks the extension-unit nodes of the filter in index order whether they are the unit `unit`.
// Returns the index of the node that said so, or nothing.
std::optional<uint32_t> ProbeExtensionUnit(platform::CaptureFilter& filter,
                                           const platform::Guid& unit, ProbeWalk walk);

}  // namespace vendorlib
