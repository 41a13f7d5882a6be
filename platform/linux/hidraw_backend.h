#pragma once

#include "platform/hid_backend.h"

namespace platform {

// HID interfaces through the kernel's hidraw nodes: libudev lists them, the report calls are
// the hidraw ioctls (HIDIOCGINPUT/HIDIOCSOUTPUT/HIDIOCGFEATURE/HIDIOCSFEATURE).
class HidrawBackend final : public HidBackend {
 public:
  std::optional<std::vector<HidInterfaceInfo>> Enumerate() override;
  HidOpenResult Open(const std::string& path, const HidOpenOptions& options) override;
};

// Reads "HID_ID=0003:0000046D:0000C52B" into vendor and product; false when malformed.
bool ParseHidId(const char* hid_id, uint16_t& vendor_id, uint16_t& product_id);

}  // namespace platform
