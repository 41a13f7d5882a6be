/*
 * Simulates a USB video device whose vendor extension unit comes in three kinds, each with its own
 * control protocol. ProbeUnit, QueryXu and UvcQuery lock mutex_ and go through Transfer, which
 * checks the address, applies injected faults and hands the data to the handler for the configured
 * kind; the outcome is then recorded. Many operations span several transfers, so the per-kind
 * state structs remember addresses, buffers and replies between calls. The accessors let a test
 * inspect and prepare the same state under the same lock.
 */
#include "devsim/xu_video_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace devsim {
namespace {

constexpr size_t kBlockSize = 32;
constexpr size_t kMemPayloadSize = 33;
constexpr size_t kBlockDataSize = 256;
// Equal to the size of memory_, so one buffered write can cover at most the whole memory.
constexpr size_t kMaxMemWriteBuffer = 0x10000;
constexpr uint8_t kFirstXuUnitId = 4;

// These selectors repeat vendorlib/xu_native.cpp, xu_2595.cpp and xu_block.cpp on purpose: the
// simulator keeps its own copy, so that it checks the host side independently. Native selectors.
constexpr uint32_t kSelLength = 1;
constexpr uint32_t kSelRegRead = 2;
constexpr uint32_t kSelRegWrite = 3;
constexpr uint32_t kSelI2cRead = 4;
constexpr uint32_t kSelI2cWrite = 5;
constexpr uint32_t kSelXdataRead = 10;
constexpr uint32_t kSelXdataWrite = 11;
constexpr uint32_t kSelI2cReadEx = 20;
constexpr uint32_t kSelI2cWriteEx = 21;
constexpr uint32_t kSelXdataExRead = 26;
constexpr uint32_t kSelXdataExWrite = 27;
constexpr uint32_t kSelCustomRead = 29;
constexpr uint32_t kSelCustomWrite = 30;
// Four header bytes and one count byte leave 27 of the 32 bytes for the I2C address and data
// together.
constexpr size_t kMaxExI2cPayload = 27;

uint16_t Le16(uint8_t low, uint8_t high) {
  return static_cast<uint16_t>(low | high << 8);
}

// Yields a default Guid when the text does not parse, so callers need no error path.
platform::Guid MustParse(const char* text) {
  return platform::Guid::Parse(text).value_or(platform::Guid{});
}

// These six controls share the one length that kSelLength sets.
bool IsVariableLength(uint32_t selector) {
  return selector == kSelRegRead || selector == kSelRegWrite || selector == kSelI2cRead ||
         selector == kSelI2cWrite || selector == kSelXdataRead || selector == kSelXdataWrite;
}

// Fewest bytes a set of a variable-length control carries to be understood.
size_t MinimumSetLength(uint32_t selector) {
  return selector == kSelRegRead || selector == kSelRegWrite ? 2 : 3;
}

bool IsFixed32(uint32_t selector) {
  return selector == kSelI2cReadEx || selector == kSelI2cWriteEx || selector == kSelXdataExRead ||
         selector == kSelXdataExWrite || selector == kSelCustomRead || selector == kSelCustomWrite;
}

}  // namespace

platform::Guid XuUnitGuid(XuUnitKind kind) {
  switch (kind) {
    case XuUnitKind::kNative:
      return MustParse("{5A215226-3289-4156-894A-5C557CDF9664}");
    case XuUnitKind::k2595:
      return MustParse("{AAB8F252-8ED1-4972-8CED-96B17F04408B}");
    case XuUnitKind::kBlock:
      return MustParse("{C66D125B-0480-0844-8C26-B8363A84DE63}");
  }
  return {};
}

platform::Guid ForeignXuGuid() {
  return MustParse("{3A7C1F2B-9D44-4E1A-8B6C-5F0E2D9A7C31}");
}

// ---- Unit state ----

struct XuVideoDevice::NativeState {
  uint8_t length = 1;
  uint16_t reg_address = 0;
  uint16_t xdata_address = 0;
  uint16_t xdata_ex_address = 0;
  uint8_t xdata_ex_length = 0;
  uint8_t legacy_slave = 0;
  std::array<uint8_t, kBlockSize> i2c_ex_request{};
  std::array<uint8_t, kBlockSize> custom_reply{};
};

// Holds the two selected register addresses, the reply of the last 32-byte command, and the
// separate replies and write buffer of the 33-byte memory channel. When reply_valid is false, the
// next 32-byte get is refused.
struct XuVideoDevice::Chip2595State {
  std::array<uint16_t, 2> selected{};
  std::array<uint8_t, kBlockSize> reply{};
  bool reply_valid = true;
  std::array<uint8_t, kMemPayloadSize> memory_reply{};
  std::array<uint8_t, kMemPayloadSize> control_reply{};
  uint16_t control_selected = 0;
  uint16_t write_address = 0;
  uint16_t write_length = 0;
  std::vector<uint8_t> write_buffer;
};

// The two directions have separate buffers: data takes what the host loads for a write, reply
// holds what a read command produced.
struct XuVideoDevice::BlockState {
  std::array<uint8_t, kBlockDataSize> data{};
  std::array<uint8_t, kBlockDataSize> reply{};
};

XuVideoDevice::XuVideoDevice(XuVideoConfig config)
    : config_(config),
      registers_(0x10000, 0),
      memory_(0x10000, 0),
      native_(std::make_unique<NativeState>()),
      chip2595_(std::make_unique<Chip2595State>()),
      block_(std::make_unique<BlockState>()) {
  registers_[0] = config_.chip_id;
  // These three values keep memory writes locked at the start, as each one fails its part of the
  // test in Memory2595Control: 0x05 is not 0x20, 0x13 & 0xA0 is 0, and bit 0 of 0x01 is set.
  control_registers_[0xBF76] = 0x05;
  control_registers_[0x109] = 0x13;
  control_registers_[0x107] = 0x01;
  bus_.Attach(kXuI2cDeviceAddress, std::make_shared<SimI2cMemory>());
}

// Defined here because the unique_ptr members can destroy the state structs only where those types
// are complete.
XuVideoDevice::~XuVideoDevice() = default;

// Nodes are ordered as other nodes, foreign units, then the device's own unit. With one other node
// and two foreign units, node 0 is other, 1 and 2 are foreign, and the unit is node 3 with unit id
// 6. It reads config_ alone, so callers may hold mutex_ or not.
uint32_t XuVideoDevice::UnitNodeIndex() const {
  return config_.other_nodes_before + config_.foreign_units_before;
}

uint8_t XuVideoDevice::UnitId() const {
  return static_cast<uint8_t>(kFirstXuUnitId + config_.foreign_units_before);
}

std::vector<platform::TopologyNode> XuVideoDevice::Topology() {
  std::vector<platform::TopologyNode> nodes(config_.other_nodes_before,
                                            platform::TopologyNode::kOther);
  nodes.insert(nodes.end(), config_.foreign_units_before + 1,
               platform::TopologyNode::kExtensionUnit);
  return nodes;
}

platform::Status XuVideoDevice::ProbeUnit(uint32_t node, const platform::Guid& unit) {
  std::lock_guard lock(mutex_);
  // Selector 0 with kSupport runs the address and fault checks but reaches no control; a fault for
  // a probe must therefore be set on selector 0.
  const platform::Status result = Transfer(node, unit, 0, XuOp::kSupport, {});
  Record(unit, 0, XuOp::kSupport, node, {}, result);
  return result;
}

platform::Status XuVideoDevice::QueryXu(const platform::XuControl& control,
                                        platform::XuRequest request, std::span<uint8_t> data) {
  std::lock_guard lock(mutex_);
  // Length and info queries bypass Transfer: they use up no injected fault and are not recorded.
  if (request == platform::XuRequest::kGetLen || request == platform::XuRequest::kGetInfo) {
    return ControlQueryLocked(control, request, data);
  }
  const XuOp op = request == platform::XuRequest::kSetCur ? XuOp::kSet : XuOp::kGet;
  const platform::Status result = Transfer(control.node, control.unit, control.selector, op, data);
  // Recorded after the transfer, so that a get shows the answer that was filled in.
  Record(control.unit, control.selector, op, control.node, data, result);
  return result;
}

// GET_LEN (two bytes, little-endian) and GET_INFO (get and set supported) of the unit's
// controls; a control the unit does not have is refused.
platform::Status XuVideoDevice::ControlQueryLocked(const platform::XuControl& control,
                                                   platform::XuRequest request,
                                                   std::span<uint8_t> data) {
  const bool is_unit = control.node == UnitNodeIndex() && control.unit == XuUnitGuid(config_.unit);
  const uint16_t length = is_unit ? ControlLengthLocked(control.selector) : 0;
  // A length of 0 stands for a control that does not exist. A native length control set to 0 thus
  // makes the six variable-length controls answer as absent.
  if (length == 0) return platform::Status::Failure(platform::ErrorCause::kRefused);
  if (request == platform::XuRequest::kGetLen) {
    if (data.size() != 2) return platform::Status::Failure(platform::ErrorCause::kInvalidRequest);
    // A 256-byte control answers 0x00, 0x01.
    data[0] = static_cast<uint8_t>(length);
    data[1] = static_cast<uint8_t>(length >> 8);
    return platform::Status();
  }
  if (data.size() != 1) return platform::Status::Failure(platform::ErrorCause::kInvalidRequest);
  data[0] = 0x03;
  return platform::Status();
}

int XuVideoDevice::UvcQuery(uint8_t unit_id, uint8_t selector, bool set, std::span<uint8_t> data) {
  std::lock_guard lock(mutex_);
  // Unit ids run without gaps from the first foreign unit to the device's own, so one range check
  // finds unknown ids. With one other node, id 5 maps to node 1 + (5 - 4) = 2.
  if (unit_id < kFirstXuUnitId || unit_id > UnitId()) return -ENOENT;
  const uint32_t node_index = config_.other_nodes_before + (unit_id - kFirstXuUnitId);
  const platform::Guid guid = unit_id == UnitId() ? XuUnitGuid(config_.unit) : ForeignXuGuid();
  const XuOp op = set ? XuOp::kSet : XuOp::kGet;
  const platform::Status result = Transfer(node_index, guid, selector, op, data);
  Record(guid, selector, op, node_index, data, result);
  // Any failed transfer becomes -EPIPE, the error Linux gives for a stalled control request; the
  // finer cause survives in the recorded exchange.
  return result ? 0 : -EPIPE;
}

uint16_t XuVideoDevice::UvcControlLength(uint8_t unit_id, uint8_t selector) {
  std::lock_guard lock(mutex_);
  if (unit_id != UnitId()) return 0;
  return ControlLengthLocked(selector);
}

// Expects mutex_ to be held, since the native length can change between calls.
uint16_t XuVideoDevice::ControlLengthLocked(uint32_t selector) const {
  switch (config_.unit) {
    case XuUnitKind::kNative:
      if (selector == kSelLength) return 1;
      if (IsVariableLength(selector)) return native_->length;
      return IsFixed32(selector) ? kBlockSize : 0;
    case XuUnitKind::k2595:
      return selector == 2 ? kBlockSize : selector == 1 ? kMemPayloadSize : 0;
    case XuUnitKind::kBlock:
      return selector == 1 ? 30 : selector == 2 ? kBlockDataSize : 0;
  }
  return 0;
}

platform::Status XuVideoDevice::Transfer(uint32_t node_index, const platform::Guid& set,
                                         uint32_t selector, XuOp op, std::span<uint8_t> data) {
  using platform::ErrorCause;
  using platform::Status;
  const uint32_t unit_index = UnitNodeIndex();
  // Address checks come before the fault check, so a request to a wrong node or with a wrong GUID
  // uses up no fault.
  if (node_index > unit_index) return Status::Failure(ErrorCause::kInvalidRequest);
  if (node_index < config_.other_nodes_before) return Status::Failure(ErrorCause::kRefused);
  const bool is_unit = node_index == unit_index;
  const platform::Guid unit_set = is_unit ? XuUnitGuid(config_.unit) : ForeignXuGuid();
  if (!(set == unit_set)) return Status::Failure(ErrorCause::kRefused);
  // Placed ahead of the support answer, so that probes can be made to fail as well, on foreign
  // units too.
  if (ConsumeFault(selector, op)) return Status::Failure(ErrorCause::kRefused);
  if (op == XuOp::kSupport) return Status();
  // A foreign unit confirms that it exists but refuses each get and set.
  if (!is_unit) return Status::Failure(ErrorCause::kRefused);
  const bool is_set = op == XuOp::kSet;
  // Handlers may fill just part of a get; clearing first makes the rest read as 0 instead of
  // returning the caller's old bytes.
  if (!is_set) std::fill(data.begin(), data.end(), 0);
  bool ok = false;
  switch (config_.unit) {
    case XuUnitKind::kNative:
      ok = NativeTransfer(selector, is_set, data);
      break;
    case XuUnitKind::k2595:
      ok = Unit2595Transfer(node_index, selector, is_set, data);
      break;
    case XuUnitKind::kBlock:
      ok = BlockTransfer(selector, is_set, data);
      break;
  }
  return ok ? platform::Status() : platform::Status::Failure(platform::ErrorCause::kRefused);
}

// The first entry that still has failures left and matches decides alone; later entries are not
// consulted, even while it is skipping. With count 2 and skip 1, the first matching transfer
// passes, the next two fail and the fourth passes. Used-up entries stay in the list and are passed
// over.
bool XuVideoDevice::ConsumeFault(uint32_t selector, XuOp op) {
  for (Fault& fault : faults_) {
    // kAny covers gets and sets but not probes, which need an entry with kSupport itself.
    const bool op_matches = fault.op == op || (fault.op == XuOp::kAny && op != XuOp::kSupport);
    if (fault.remaining <= 0 || fault.selector != selector || !op_matches) continue;
    if (fault.skip > 0) {
      --fault.skip;
      return false;
    }
    --fault.remaining;
    return true;
  }
  return false;
}

// Expects mutex_ to be held and copies the data, as the span belongs to the caller.
void XuVideoDevice::Record(const platform::Guid& set, uint32_t selector, XuOp op, uint32_t node_id,
                           std::span<const uint8_t> data, platform::Status result) {
  if (!recording_) return;
  exchanges_.push_back(
      {set, selector, op, node_id, std::vector<uint8_t>(data.begin(), data.end()), result});
}

void XuVideoDevice::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

// ---- Native unit ----

bool XuVideoDevice::NativeTransfer(uint32_t selector, bool set, std::span<uint8_t> data) {
  NativeState& s = *native_;
  if (selector == kSelLength) {
    if (data.size() != 1) return false;
    if (set)
      s.length = data[0];
    else
      data[0] = s.length;
    return true;
  }
  // A variable-length control takes a set of exactly the announced length.
  if (IsVariableLength(selector) && set &&
      (data.size() != s.length || data.size() < MinimumSetLength(selector))) {
    return false;
  }
  if (IsFixed32(selector) && data.size() != kBlockSize) return false;
  const bool xdata_ex = selector == kSelXdataExRead || selector == kSelXdataExWrite;
  const bool xdata = selector == kSelXdataRead || selector == kSelXdataWrite;
  if ((xdata_ex && !config_.xdata_ex) || (xdata && !config_.xdata)) return false;
  switch (selector) {
    case kSelRegRead:
      if (set) {
        s.reg_address = data[0];
        return true;
      }
      // A get returns as many bytes as the buffer holds, from the address of the last set. The
      // address stays put, so repeating the get reads the same registers.
      for (size_t i = 0; i < data.size(); ++i) data[i] = registers_[(s.reg_address + i) & 0xFFFF];
      return true;
    case kSelRegWrite:
      if (!set) return false;
      // Both the count in data[1] and the end of the buffer limit the loop: the set 10 05 AA BB
      // (hex) writes just 0x10 and 0x11. A run that passes 0xFF goes on at 0x100, wrapping only
      // after 0xFFFF.
      for (size_t i = 0; i < data[1] && i + 2 < data.size(); ++i) {
        registers_[(data[0] + i) & 0xFFFF] = data[2 + i];
      }
      return true;
    case kSelXdataRead:
      if (set) {
        s.xdata_address = Le16(data[0], data[1]);
        return true;
      }
      for (size_t i = 0; i < data.size(); ++i) data[i] = registers_[(s.xdata_address + i) & 0xFFFF];
      return true;
    case kSelXdataWrite:
    case kSelXdataExWrite:
      if (!set) return false;
      // Both write forms share this layout: address low, address high, count, then the bytes. In
      // the 32-byte form at most 29 bytes fit.
      for (size_t i = 0; i < data[2] && i + 3 < data.size(); ++i) {
        registers_[(Le16(data[0], data[1]) + i) & 0xFFFF] = data[3 + i];
      }
      return true;
    case kSelXdataExRead:
      if (set) {
        s.xdata_ex_address = Le16(data[0], data[1]);
        // Capped at 32 so that the later get stays within its buffer.
        s.xdata_ex_length = std::min<uint8_t>(data[2], kBlockSize);
        return true;
      }
      for (size_t i = 0; i < s.xdata_ex_length; ++i)
        data[i] = registers_[(s.xdata_ex_address + i) & 0xFFFF];
      return true;
    case kSelCustomRead:
    case kSelCustomWrite: {
      // A set on either selector performs the operation and prepares custom_reply; the result is
      // then fetched by a get on kSelCustomRead, also after a write.
      if (!set) {
        if (selector != kSelCustomRead) return false;
        std::copy(s.custom_reply.begin(), s.custom_reply.end(), data.begin());
        return true;
      }
      const bool write = selector == kSelCustomWrite;
      s.custom_reply.fill(0);
      // The handler replaces the register access below altogether, and its result decides whether
      // the set succeeds. It runs with mutex_ held, so it must not call this device's locking
      // accessors.
      if (custom_handler_) return custom_handler_(write, data, s.custom_reply);
      const uint16_t address = Le16(data[0], data[1]);
      if (write)
        registers_[address] = data[2];
      else
        s.custom_reply[1] = registers_[address];
      return true;
    }
    default:
      return NativeI2cTransfer(selector, set, data);
  }
}

bool XuVideoDevice::NativeI2cTransfer(uint32_t selector, bool set, std::span<uint8_t> data) {
  NativeState& s = *native_;
  if ((selector == kSelI2cReadEx || selector == kSelI2cWriteEx) && !config_.i2c_ex) return false;
  switch (selector) {
    case kSelI2cReadEx: {
      if (set) {
        std::copy(data.begin(), data.end(), s.i2c_ex_request.begin());
        return s.i2c_ex_request[3] <= kMaxExI2cPayload;
      }
      const auto& r = s.i2c_ex_request;
      const uint8_t sub_length = r[3];
      // The first byte of the answer holds the count, which leaves room for 31.
      const uint8_t count = std::min<uint8_t>(r[4 + sub_length], 31);
      // The bus read happens on the get, not on the set, so a repeated get repeats the transfer. A
      // slave that does not answer makes the control request itself fail, unlike in the legacy
      // form.
      if (!I2cRead(r[1], std::span(r).subspan(4, sub_length), data.subspan(1, count))) return false;
      data[0] = count;
      return true;
    }
    case kSelI2cWriteEx: {
      if (!set) return false;
      const uint8_t sub_length = data[3];
      if (sub_length > kMaxExI2cPayload) return false;
      const uint8_t count = data[4 + sub_length];
      // With sub_length 2 and count 3, the address is in data[4] and data[5], the count in data[6]
      // and the bytes in data[7] to data[9]. The limit keeps the last byte within index 31.
      if (sub_length + count > kMaxExI2cPayload) return false;
      std::vector<uint8_t> bytes(data.begin() + 4, data.begin() + 4 + sub_length);
      bytes.insert(bytes.end(), data.begin() + 5 + sub_length,
                   data.begin() + 5 + sub_length + count);
      return I2cWrite(data[1], bytes);
    }
    case kSelI2cRead: {
      if (set) {
        s.legacy_slave = data[0];
        return true;
      }
      // With no address, the slave reads from wherever its pointer stands, so the host sets the
      // pointer by a write first. The request succeeds even without an acknowledgement; the status
      // register tells the host.
      const bool acked = I2cRead(s.legacy_slave, {}, data);
      registers_[kXuI2cStatusRegister] = acked ? 0x00 : 0x10;
      return true;
    }
    case kSelI2cWrite: {
      if (!set) return false;
      // The size is at least 3 here, by the minimum checked in NativeTransfer, so the subtraction
      // cannot wrap.
      const size_t count = std::min<size_t>(data[1], data.size() - 3);
      const bool acked = I2cWrite(data[0], data.subspan(3, count));
      registers_[kXuI2cStatusRegister] = acked ? 0x00 : 0x10;
      return true;
    }
    default:
      return false;
  }
}

bool XuVideoDevice::I2cRead(uint8_t slave, std::span<const uint8_t> address,
                            std::span<uint8_t> out) {
  IicDevice* device = bus_.At(slave);
  return device != nullptr && device->Read(address.data(), address.size(), out.data(), out.size());
}

bool XuVideoDevice::I2cWrite(uint8_t slave, std::span<const uint8_t> bytes) {
  IicDevice* device = bus_.At(slave);
  return device != nullptr && device->Write(bytes.data(), bytes.size());
}

// ---- 2595 unit ----

bool XuVideoDevice::Unit2595Transfer(uint32_t node_index, uint32_t selector, bool set,
                                     std::span<uint8_t> data) {
  Chip2595State& s = *chip2595_;
  // The size separates the two channels. Transfer lets through requests for the device's own unit
  // alone, so the 33-byte memory channel exists only if that unit sits at node kXu2595MemoryNode.
  if (data.size() == kMemPayloadSize && node_index == kXu2595MemoryNode) {
    if (selector == 2) return Memory2595Data(set, data);
    if (selector == 1) return Memory2595Control(set, data);
    return false;
  }
  if (selector != 2 || data.size() != kBlockSize) return false;
  if (set) return Command2595(data);
  if (!s.reply_valid) return false;
  std::copy(s.reply.begin(), s.reply.end(), data.begin());
  return true;
}

// Carries out one 32-byte command: the code in byte 0, a little-endian value or register address
// in 1 and 2, the I2C address in 3 and 4, the slave in 5 and flags in 6. The answer echoes the
// code and waits in reply for the next get.
bool XuVideoDevice::Command2595(std::span<const uint8_t> block) {
  Chip2595State& s = *chip2595_;
  s.reply.fill(0);
  s.reply[0] = block[0];
  s.reply_valid = true;
  const uint8_t command = block[0];
  const bool two_byte_address = (block[6] & 0x10) != 0;
  // A two-byte address goes out high byte first: block[3] = 0x34 and block[4] = 0x12 send 12 34.
  // Otherwise block[3] is sent alone.
  const uint8_t i2c_address[2] = {two_byte_address ? block[4] : block[3], block[3]};
  const std::span<const uint8_t> address(i2c_address, two_byte_address ? 2 : 1);
  switch (command) {
    case 0x00:
    case 0x01: {
      const int space = command;
      // Reading also selects the address for a later write in the same space. The block 00 34 12
      // selects 0x1234 in space 0, and a following 02 CD AB stores 0xABCD there.
      s.selected[space] = Le16(block[1], block[2]);
      const uint16_t value = registers_2595_[space][s.selected[space]];
      s.reply[1] = static_cast<uint8_t>(value);
      s.reply[2] = static_cast<uint8_t>(value >> 8);
      return true;
    }
    case 0x02:
    case 0x03: {
      const int space = command - 2;
      registers_2595_[space][s.selected[space]] = Le16(block[1], block[2]);
      return true;
    }
    case 0xE0:
      // A failed read does not refuse the set; it shows when the host fetches the answer and that
      // get is refused.
      s.reply_valid = I2cRead(block[5], address, std::span(s.reply).subspan(1, 1));
      return true;
    case 0x05: {
      std::vector<uint8_t> bytes(address.begin(), address.end());
      bytes.push_back(block[1]);
      // A failed write, in contrast, refuses the set at once, as there is no answer to wait for.
      return I2cWrite(block[5], bytes);
    }
    case 0xF0: {
      const auto it = f0_answers_.find(block[1]);
      const uint16_t value = it == f0_answers_.end() ? 0 : it->second;
      s.reply[1] = static_cast<uint8_t>(value);
      s.reply[2] = static_cast<uint8_t>(value >> 8);
      return true;
    }
    // Unknown codes are accepted, and their answer is the echoed code followed by zeros.
    default:
      return true;
  }
}

bool XuVideoDevice::Memory2595Data(bool set, std::span<uint8_t> data) {
  Chip2595State& s = *chip2595_;
  if (!set) {
    std::copy(s.memory_reply.begin(), s.memory_reply.end(), data.begin());
    return true;
  }
  s.memory_reply.fill(0);
  // The set 07 07 asks which address form is in use; the answer carries it in byte 1.
  if (data[0] == 0x07 && data[1] == 0x07) {
    s.memory_reply[0] = 0x07;
    s.memory_reply[1] = config_.memory_address_form;
    return true;
  }
  const uint8_t form = config_.memory_address_form;
  // The forms differ in where the 0x04 marker sits. To read address 0x1234, form 1 expects 04 34
  // 12 and form 2 expects 34 04 12.
  if (form == 1 && data[0] == 0x04) {
    s.memory_reply[1] = memory_[Le16(data[1], data[2])];
  } else if (form == 2 && data[1] == 0x04) {
    s.memory_reply[1] = memory_[Le16(data[0], data[2])];
  } else if (form != 1 && form != 2) {
    // With any other form, just an all-zero set is accepted, and its answer stays all zero.
    return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
  } else {
    return false;
  }
  s.memory_reply[0] = 0x04;
  return true;
}

// Writing memory is a sequence: 0x00 sets the address and empties the buffer, 0x01 appends 32
// bytes at a time, 0x02 gives the length and 0x10 commits. Control registers go through 0xF2 to
// read, or 0xF0 to select and then 0xF1 to write.
bool XuVideoDevice::Memory2595Control(bool set, std::span<uint8_t> data) {
  Chip2595State& s = *chip2595_;
  if (!set) {
    std::copy(s.control_reply.begin(), s.control_reply.end(), data.begin());
    return true;
  }
  const uint16_t argument = Le16(data[1], data[2]);
  switch (data[0]) {
    case 0xF2:
      // Only this command changes control_reply, so a get returns the latest register read even if
      // other commands came in between.
      s.control_reply.fill(0);
      s.control_reply[0] = control_registers_[argument];
      return true;
    case 0xF0:
      s.control_selected = argument;
      return true;
    case 0xF1:
      control_registers_[s.control_selected] = data[1];
      return true;
    case 0x00:
      s.write_address = argument;
      s.write_buffer.clear();
      return true;
    case 0x01:
      if (s.write_buffer.size() + 32 > kMaxMemWriteBuffer) return false;
      s.write_buffer.insert(s.write_buffer.end(), data.begin() + 1, data.end());
      return true;
    case 0x02:
      s.write_length = argument;
      return true;
    case 0x10: {
      const bool unlocked = control_registers_[0xBF76] == 0x20 &&
                            (control_registers_[0x109] & 0xA0) == 0xA0 &&
                            (control_registers_[0x107] & 0x01) == 0;
      // The length may be below the buffered size, as data comes in blocks of 32: 40 bytes take
      // two blocks, 64 buffered bytes, and the rest is ignored. A refused commit keeps the buffer,
      // so the host can unlock and commit again.
      if (!unlocked || s.write_length > s.write_buffer.size()) return false;
      for (size_t i = 0; i < s.write_length; ++i) {
        memory_[(s.write_address + i) & 0xFFFF] = s.write_buffer[i];
      }
      // A second commit of a nonzero length is refused until new data is appended.
      s.write_buffer.clear();
      return true;
    }
    default:
      return false;
  }
}

// ---- Block unit ----

bool XuVideoDevice::BlockTransfer(uint32_t selector, bool set, std::span<uint8_t> data) {
  BlockState& s = *block_;
  // The order depends on the direction: for a write the host loads this buffer before the command,
  // for a read it sends the command first and then fetches the buffer.
  if (selector == 2 && data.size() == kBlockDataSize) {
    if (set)
      std::copy(data.begin(), data.end(), s.data.begin());
    else
      std::copy(s.reply.begin(), s.reply.end(), data.begin());
    return true;
  }
  if (selector != 1 || !set || data.size() != 30) return false;
  if (data[0] != 0xD4 || data[5] != 0x08) return false;
  const uint16_t first = static_cast<uint16_t>(kXuBlockRegisterBase + data[10]);
  // At most 255, so it always fits the 256-byte buffers.
  const uint8_t count = data[14];
  // An installed handler takes over both directions, and registers_ is left alone. It gets exactly
  // count bytes, of the loaded data for a write or of a cleared reply to fill for a read, and runs
  // with mutex_ held.
  if (block_handler_ && (data[3] == 0xD0 || data[3] == 0xD1)) {
    const bool write = data[3] == 0xD1;
    if (!write) s.reply.fill(0);
    std::span<uint8_t> bytes = write ? std::span<uint8_t>(s.data) : std::span<uint8_t>(s.reply);
    return block_handler_(write, data[7], first, bytes.first(count));
  }
  if (data[3] == 0xD0) {
    s.reply.fill(0);
    for (size_t i = 0; i < count; ++i) s.reply[i] = registers_[(first + i) & 0xFFFF];
    return true;
  }
  if (data[3] == 0xD1) {
    for (size_t i = 0; i < count; ++i) registers_[(first + i) & 0xFFFF] = s.data[i];
    return true;
  }
  return false;
}

// ---- Accessors ----

uint8_t XuVideoDevice::Register(uint16_t address) const {
  std::lock_guard lock(mutex_);
  return registers_[address];
}

void XuVideoDevice::SetRegister(uint16_t address, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[address] = value;
}

uint16_t XuVideoDevice::Register2595(int space, uint16_t address) const {
  std::lock_guard lock(mutex_);
  const auto& registers = registers_2595_[space == 0 ? 0 : 1];
  // Looks up without inserting, which a const method could not do; a register that was never set
  // reads as 0.
  const auto it = registers.find(address);
  return it == registers.end() ? 0 : it->second;
}

void XuVideoDevice::SetRegister2595(int space, uint16_t address, uint16_t value) {
  std::lock_guard lock(mutex_);
  registers_2595_[space == 0 ? 0 : 1][address] = value;
}

void XuVideoDevice::SetF0Answer(uint8_t argument, uint16_t value) {
  std::lock_guard lock(mutex_);
  f0_answers_[argument] = value;
}

uint8_t XuVideoDevice::Memory(uint16_t address) const {
  std::lock_guard lock(mutex_);
  return memory_[address];
}

void XuVideoDevice::SetMemory(uint16_t address, uint8_t value) {
  std::lock_guard lock(mutex_);
  memory_[address] = value;
}

uint8_t XuVideoDevice::ControlRegister(uint16_t reg) const {
  std::lock_guard lock(mutex_);
  const auto it = control_registers_.find(reg);
  return it == control_registers_.end() ? 0 : it->second;
}

void XuVideoDevice::SetControlRegister(uint16_t reg, uint8_t value) {
  std::lock_guard lock(mutex_);
  control_registers_[reg] = value;
}

uint8_t XuVideoDevice::LengthControl() const {
  std::lock_guard lock(mutex_);
  return native_->length;
}

void XuVideoDevice::SetCustomHandler(XuCustomHandler handler) {
  std::lock_guard lock(mutex_);
  custom_handler_ = std::move(handler);
}

void XuVideoDevice::SetBlockHandler(XuBlockHandler handler) {
  std::lock_guard lock(mutex_);
  block_handler_ = std::move(handler);
}

// Entries are added to those already present and tried in the order they were added.
void XuVideoDevice::FailTransfers(uint32_t selector, XuOp op, int count, int skip) {
  std::lock_guard lock(mutex_);
  faults_.push_back({selector, op, count, skip});
}

std::vector<XuExchange> XuVideoDevice::Exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void XuVideoDevice::ClearExchanges() {
  std::lock_guard lock(mutex_);
  exchanges_.clear();
}

// ---- I2C register memory ----

bool SimI2cMemory::Write(const uint8_t* data, size_t n) {
  std::lock_guard lock(mutex_);
  const size_t address_bytes = std::min(n, address_bytes_);
  if (address_bytes > 0) pointer_ = data[address_bytes - 1];
  for (size_t i = address_bytes; i < n; ++i) bytes_[pointer_++] = data[i];
  return true;
}

bool SimI2cMemory::Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) {
  std::lock_guard lock(mutex_);
  // Without an address the read goes on from the pointer the previous transfer left. A given
  // address counts by its last byte, whatever address_bytes_ says.
  if (n > 0) pointer_ = address[n - 1];
  for (size_t i = 0; i < c; ++i) out[i] = bytes_[pointer_++];
  return true;
}

uint8_t SimI2cMemory::At(uint8_t offset) const {
  std::lock_guard lock(mutex_);
  return bytes_[offset];
}

void SimI2cMemory::Set(uint8_t offset, uint8_t value) {
  std::lock_guard lock(mutex_);
  bytes_[offset] = value;
}

}  // namespace devsim
