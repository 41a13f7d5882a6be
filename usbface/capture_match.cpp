/*
 * Pairs the USB events of a packet capture into finished class transfers, so that two recordings
 * of the same exchange can be compared. ClassTransfers walks the blocks once: a submit event opens
 * a transfer, and the completion with the same URB id fills in its outcome. FirstDifference then
 * compares two such lists by position, so submission order matters and timing does not.
 */
#include "usbface/capture_match.h"

#include <cstdio>
#include <map>

#include "record/pcapng_format.h"

namespace usbface {
namespace {

// The low five bits name the recipient, so 0x21 and 0xA1 pass here while 0x22, a class request to
// an endpoint, does not.
bool IsInterfaceClassRequest(const record::UsbSetup& setup) {
  return setup.IsClassRequest() && (setup.request_type & 0x1F) == 1;
}

std::string Describe(const CapturedTransfer& transfer) {
  char text[96];
  std::snprintf(text, sizeof text, "%02x %02x wValue %04x wIndex %04x wLength %u",
                transfer.setup.request_type, transfer.setup.request, transfer.setup.value,
                transfer.setup.index, transfer.setup.length);
  return text;
}

// Shows at most 16 bytes, then the full count: 20 bytes give 16 hex pairs, "..." and "(20 bytes)".
std::string Bytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
    text += hex;
  }
  if (bytes.size() > 16) text += "...";
  return text + "(" + std::to_string(bytes.size()) + " bytes)";
}

}  // namespace

std::optional<std::vector<CapturedTransfer>> ClassTransfers(const record::PcapngContents& capture,
                                                            std::string& error) {
  std::vector<CapturedTransfer> transfers;
  std::map<uint64_t, size_t> pending;  // URB id -> its transfer
  std::optional<record::UsbDeviceAddress> device;
  std::map<uint32_t, uint16_t> link_types;  // interface -> link type
  uint32_t interfaces = 0;
  for (const record::PcapngBlock& block : capture.blocks) {
    if (block.kind == record::PcapngBlockKind::kInterface) {
      // Packets name their interface by its position among the interface blocks, so this counter
      // supplies the ids.
      link_types[interfaces++] = block.link_type;
      continue;
    }
    if (block.kind != record::PcapngBlockKind::kPacket) continue;
    if (link_types[block.interface_id] != record::pcapng::kLinkTypeUsbLinuxMmapped) continue;
    std::string why;
    const std::optional<record::UsbEvent> event = record::DecodeUsbEvent(block.data, why);
    if (!event) continue;  // not a control transfer
    if (event->type == record::UsbEventType::kSubmit) {
      if (!event->setup || !IsInterfaceClassRequest(*event->setup)) continue;
      if (!device) device = event->address;
      if (!(event->address == *device)) continue;
      CapturedTransfer transfer;
      transfer.setup = *event->setup;
      if (!event->device_to_host) transfer.sent = event->data;
      // Holds an index because push_back may move the transfers and leave pointers dangling.
      pending[event->urb_id] = transfers.size();
      transfers.push_back(std::move(transfer));
      continue;
    }
    const auto found = pending.find(event->urb_id);
    if (found == pending.end()) continue;
    CapturedTransfer& transfer = transfers[found->second];
    transfer.completed = true;
    transfer.status = event->status;
    if (transfer.setup.DeviceToHost()) transfer.received = event->data;
    // URB ids come back for later requests; a leftover entry would let the completion of a skipped
    // request overwrite this transfer.
    pending.erase(found);
  }
  // A capture with interfaces but no matching request gives an empty list instead of this error.
  if (interfaces == 0) {
    error = "the capture holds no interface";
    return std::nullopt;
  }
  return transfers;
}

std::string FirstDifference(const std::vector<CapturedTransfer>& ours,
                            const std::vector<CapturedTransfer>& kernel) {
  // The first differing pair wins, and the counts are compared only when the whole common part
  // agrees: lists of 3 and 5 that match for 3 report the counts.
  const size_t common = std::min(ours.size(), kernel.size());
  for (size_t i = 0; i < common; ++i) {
    const CapturedTransfer& a = ours[i];
    const CapturedTransfer& b = kernel[i];
    const std::string where = "transfer " + std::to_string(i + 1) + ": ";
    if (!(a.setup == b.setup)) {
      return where + "ours is " + Describe(a) + ", the kernel's is " + Describe(b);
    }
    if (a.sent != b.sent) {
      return where + Describe(a) + " sent " + Bytes(a.sent) + " in ours, " + Bytes(b.sent) +
             " in the kernel's";
    }
    if (a.completed != b.completed || a.status != b.status) {
      return where + Describe(a) + " ended with status " + std::to_string(a.status) + " in ours, " +
             std::to_string(b.status) + " in the kernel's";
    }
    if (a.received != b.received) {
      return where + Describe(a) + " received " + Bytes(a.received) + " in ours, " +
             Bytes(b.received) + " in the kernel's";
    }
  }
  if (ours.size() != kernel.size()) {
    return "ours holds " + std::to_string(ours.size()) + " class requests, the kernel's " +
           std::to_string(kernel.size());
  }
  return {};
}

}  // namespace usbface
