/*
 * Turns the bytes of a pcapng recording into a ReplayScript and puts single transfers into words.
 * ScriptBuilder takes the blocks in file order: a packet opens or completes a transfer step, and a
 * custom block sets a fact about the session, adds an event step or corrects a transfer's status.
 * A submission fixes its step's place in the order, and its completion and error find it later by
 * URB id. Finish comes last, since it checks the whole recording and moves the script out.
 */
#include "record/replay_script.h"

#include <cstdio>
#include <map>
#include <set>

#include "record/byte_io.h"
#include "record/pcapng_format.h"
#include "record/pcapng_reader.h"

namespace record {
namespace {

constexpr size_t kMaxRecordingBytes = size_t{1} << 30;

class ScriptBuilder {
 public:
  bool Packet(const PcapngBlock& block, std::string& error) {
    const std::optional<UsbEvent> event = DecodeUsbEvent(block.data, error);
    if (!event) return false;
    if (event->type == UsbEventType::kSubmit) return Submit(*event, error);
    return Complete(*event, error);
  }
  bool Custom(const PcapngBlock& block, std::string& error) {
    ByteReader head(block.data);
    // Custom blocks of other writers are skipped, not refused. The magic takes the first 4 bytes,
    // so the event is decoded from offset 4.
    if (block.pen != pcapng::kCustomPen || head.U32() != pcapng::kCustomMagic) return true;
    std::optional<SessionEvent> event =
        DecodeEvent(std::span<const uint8_t>(block.data).subspan(4), error);
    if (!event) return false;
    return Take(std::move(*event), error);
  }
  std::optional<ReplayScript> Finish(std::string& error) {
    if (!info_seen_) {
      error = "not a recording of these programs (it has no session record)";
      return std::nullopt;
    }
    // A transfer never completed: the recording was cut off there.
    for (size_t i = 0; i < script_.steps.size(); ++i) {
      // The cut drops everything from the first open transfer on, even later steps that are whole:
      // with step 2 of 5 open, steps 0 and 1 remain. An error record alone does not count as a
      // completion.
      if (script_.steps[i].transfer && !completed_.contains(i)) {
        script_.steps.resize(i);
        break;
      }
    }
    return std::move(script_);
  }

 private:
  bool Submit(const UsbEvent& event, std::string& error) {
    if (!event.setup) {
      error = "a USB submission without its setup packet";
      return false;
    }
    // No step and no URB entry is made, so Complete later passes over the answer to this request
    // as unknown.
    if (!event.setup->IsClassRequest()) return true;  // the device's descriptors
    // Entries stay after completion, so an id may not be used again anywhere in the recording.
    if (by_urb_.contains(event.urb_id)) {
      error = "two USB submissions with URB id " + std::to_string(event.urb_id);
      return false;
    }
    ReplayStep step;
    step.transfer = true;
    step.submit = event;
    by_urb_[event.urb_id] = script_.steps.size();
    script_.steps.push_back(std::move(step));
    return true;
  }
  bool Complete(const UsbEvent& event, std::string&) {
    const auto found = by_urb_.find(event.urb_id);
    // The first completion counts; repeated ones and those without a known submission are ignored.
    if (found == by_urb_.end() || completed_.contains(found->second)) return true;
    ReplayStep& step = script_.steps[found->second];
    step.complete = event;
    // USB completions carry a negative errno, so -32 is turned into errno 32.
    if (event.status != 0) step.status = platform::Status::FromErrno(-event.status);
    completed_.insert(found->second);
    return true;
  }
  bool Take(SessionEvent event, std::string& error) {
    switch (event.kind) {
      case EventKind::kSessionInfo:
        info_seen_ = true;
        script_.program = event.text;
        script_.simulated = event.number != 0;
        return true;
      case EventKind::kBackends:
        // With any other number of units the defaults of ReplayScript stand: HID and USB present,
        // video not.
        if (event.units.size() == 3) {
          script_.has_hid = event.units[0] != 0;
          script_.has_video = event.units[1] != 0;
          script_.has_usb = event.units[2] != 0;
        }
        return true;
      case EventKind::kTransferError:
        return TakeTransferError(event, error);
      default:
        break;
    }
    ReplayStep step;
    step.event = std::move(event);
    script_.steps.push_back(std::move(step));
    return true;
  }
  bool TakeTransferError(const SessionEvent& event, std::string& error) {
    const auto found = by_urb_.find(event.number);
    if (found == by_urb_.end()) {
      error = "the error of a transfer that is not in the recording";
      return false;
    }
    // Overrides the status derived from the completion's errno when it comes after it.
    script_.steps[found->second].status = event.status;
    return true;
  }

  ReplayScript script_;
  bool info_seen_ = false;
  // Holds positions in `steps`, not pointers, because the vector moves its elements as it grows.
  std::map<uint64_t, size_t> by_urb_;
  std::set<size_t> completed_;
};

const char* HidKindName(const UsbSetup& setup) {
  const bool get = setup.request == kHidGetReport;
  // The high byte of `value` is the report type and the low byte the report ID. Types other than
  // input and output are named as feature reports.
  switch (setup.value >> 8) {
    case kHidReportInput:
      return get ? "get-input" : "set-input";
    case kHidReportOutput:
      return get ? "get-output" : "set-output";
    default:
      return get ? "get-feature" : "set-feature";
  }
}

// The direction must match along with the code: request 0x01 is GET_REPORT with 0xA1, but the
// video class's SET_CUR with 0x21.
bool IsHidRequest(const UsbSetup& setup) {
  return (setup.request_type == 0xA1 && setup.request == kHidGetReport) ||
         (setup.request_type == 0x21 && setup.request == kHidSetReport);
}

const char* UvcName(uint8_t request) {
  switch (request) {
    case kUvcSetCur:
      return "SET_CUR";
    case kUvcGetCur:
      return "GET_CUR";
    case kUvcGetLen:
      return "GET_LEN";
    case kUvcGetInfo:
      return "GET_INFO";
    default:
      return "request";
  }
}

}  // namespace

std::optional<ReplayScript> ParseReplayScript(std::span<const uint8_t> file, std::string& error) {
  std::optional<PcapngContents> contents = ReadPcapng(file, error);
  if (!contents) return std::nullopt;
  ScriptBuilder builder;
  for (const PcapngBlock& block : contents->blocks) {
    bool ok = true;
    if (block.kind == PcapngBlockKind::kInterface &&
        block.link_type != pcapng::kLinkTypeUsbLinuxMmapped) {
      error =
          "the recording has packets of link type " + std::to_string(block.link_type) + ", not USB";
      ok = false;
    } else if (block.kind == PcapngBlockKind::kPacket) {
      ok = builder.Packet(block, error);
    } else if (block.kind == PcapngBlockKind::kCustom) {
      ok = builder.Custom(block, error);
    }
    if (!ok) {
      error = "in the block at offset " + std::to_string(block.offset) + ": " + error;
      return std::nullopt;
    }
  }
  return builder.Finish(error);
}

std::optional<ReplayScript> LoadReplayScript(const std::string& path, std::string& error) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, kMaxRecordingBytes, error);
  if (!bytes) return std::nullopt;
  std::optional<ReplayScript> script = ParseReplayScript(*bytes, error);
  // The path is added for parse failures here; a read failure keeps the text ReadWholeFile gave.
  if (!script) error = "the recording " + path + " cannot be replayed: " + error;
  return script;
}

std::string DescribeTransfer(const UsbEvent& submit, size_t max_bytes) {
  const UsbSetup setup = submit.setup.value_or(UsbSetup{});
  char head[128];
  if (IsHidRequest(setup)) {
    std::snprintf(head, sizeof head, "%s id=%02x len=%u", HidKindName(setup), setup.value & 0xFF,
                  setup.DeviceToHost() ? setup.length : static_cast<unsigned>(submit.data.size()));
  } else {
    // The unit and the selector are in the high bytes: index 0x0601 shows unit=6 and value 0x0200
    // shows selector=2.
    std::snprintf(head, sizeof head, "%s unit=%u selector=%u len=%u", UvcName(setup.request),
                  setup.index >> 8, setup.value >> 8, setup.length);
  }
  std::string text = head;
  if (setup.DeviceToHost()) return text + " (into " + std::to_string(submit.urb_length) + " bytes)";
  for (size_t i = 0; i < submit.data.size() && i < max_bytes; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", submit.data[i]);
    text += byte;
  }
  // With the default limit, 20 data bytes show as the first 16 and this mark.
  if (submit.data.size() > max_bytes) text += " ...";
  return text;
}

}  // namespace record
