/*
 * Turns a command template into a HID call and runs it. PrepareHidCall takes the value caps that
 * the template's control number selects, fills the call block from them and, for output, builds
 * the report in staging before copying it to the record's buffer. RunTemplate then passes the
 * block to the dispatcher and notes a failure on the device. The block only borrows the record's
 * handle and buffers, so the record must stay open and unchanged until the call ends.
 */
#include "bridge/prepare_call.h"

#include <cstring>

namespace bridge {

bool PrepareHidCall(hid::HidCallBlock& block, const CommandTemplate& tmpl,
                    std::vector<uint8_t>& staging, hid::HidDeviceRecord& record) {
  const bool output = tmpl.direction == kDirectionOutput;
  hid::HidReportSet& set =
      record.Reports(output ? hid::ReportKind::kOutput : hid::ReportKind::kInput);
  if (!record.IsOpen() || tmpl.control >= set.value_caps.size()) return false;
  const hid::HidValueCaps& caps = set.value_caps[tmpl.control];
  // One byte more than the data, for the report ID in front.
  const auto length = static_cast<uint16_t>(caps.report_count + 1);
  if (length > set.report_buffer.size()) return false;

  block = hid::HidCallBlock{};
  block.device = record.handle.get();
  block.report_type = tmpl.direction;
  block.preparsed = record.preparsed_data.get();
  block.usage_page = caps.usage_page;
  block.usage = caps.usage;
  block.link_collection = caps.link_collection;
  block.report_id = caps.report_id;
  block.report = set.report_buffer.data();
  block.report_capacity = static_cast<uint32_t>(set.report_buffer.size());

  if (output) {
    if (length > staging.size()) return false;
    staging[0] = caps.report_id;
    // Data sub-commands keep bytes 1 and 2 as the caller filled them.
    if (tmpl.sub_command < kFirstDataSubCommand) {
      staging[1] = static_cast<uint8_t>(tmpl.length_byte);
      staging[2] = static_cast<uint8_t>(tmpl.sub_command);
    }
    std::memcpy(set.report_buffer.data(), staging.data(), length);
    block.report_length = length;
  } else {
    block.report_length = length;
    if (tmpl.sub_command < kFirstDataSubCommand) {
      // A 64-byte report with sub-command 5 gives 0x0540.
      block.report_length = static_cast<uint16_t>(length | (tmpl.sub_command << 8));
    }
  }
  return true;
}

uint32_t RunTemplate(BridgeDevice& device, const CommandTemplate& tmpl,
                     std::vector<uint8_t>& staging) {
  hid::HidCallBlock block;
  if (!PrepareHidCall(block, tmpl, staging, device.record)) {
    // Only a closed record is noted as gone; a control that does not fit notes nothing.
    if (!device.record.IsOpen()) device.NoteFailure(platform::ErrorCause::kGone);
    return 0;
  }
  hid::HidCallStatus status;
  const uint32_t code =
      tmpl.direction == kDirectionOutput ? hid::kCodeSetOutputReport : hid::kCodeGetInputReport;
  const uint32_t result = hid::RunHidCall(code, block, status);
  if (status.failed != 0) device.NoteFailure(status.error);
  return result;
}

}  // namespace bridge
