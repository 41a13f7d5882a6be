#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/pcapng_reader.h"
#include "record/usb_packet.h"

namespace usbface {

// One class request to an interface, as a capture holds it: the setup packet, the data sent
// and, from its completion, the status and the data received.
struct CapturedTransfer {
  record::UsbSetup setup;
  std::vector<uint8_t> sent;
  int32_t status = 0;
  std::vector<uint8_t> received;
  bool completed = false;
};

// The class requests to an interface in a usbmon capture (our --record files and a kernel's
// own capture alike), in the order they were submitted, of the one device that made the first
// of them (a hub's own requests and other devices' are left out). Nullopt with `error` when
// the file does not read as a capture.
std::optional<std::vector<CapturedTransfer>> ClassTransfers(const record::PcapngContents& capture,
                                                            std::string& error);

// Where two lists of transfers part: empty when they hold the same transfers in the same order
// with the same data and outcome, else a sentence naming the first difference.
std::string FirstDifference(const std::vector<CapturedTransfer>& ours,
                            const std::vector<CapturedTransfer>& kernel);

}  // namespace usbface
