// The audio register files of the variants: the custom-command register file, the product's
// extension unit, the AC97 codec, the module and the MCU's audio registers.
#include "devsim/audio_variants.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

// The control length of each selector of the product's unit; 0 for no such control.
size_t ProductXuControlLength(uint32_t selector) {
  // The length doubles as the test for a known selector: ControlInfo and Transfer both refuse when
  // it is 0.
  switch (selector) {
    case kProductXuSetChannel:
      return 2;
    case kProductXuBlock:
      return kProductXuChannels;
    case kProductXuCommit:
    case kProductXuHeadset:
      return 1;
    default:
      return 0;
  }
}

// Each control goes one way only. An unknown selector also gives false here, so callers check its
// length first.
bool ProductXuSelectorIsSet(uint32_t selector) {
  return selector == kProductXuSetChannel || selector == kProductXuCommit;
}

// The frame bytes that every module transfer carries around its command byte.
constexpr uint8_t kModuleFrameHead = 0x10;
constexpr uint8_t kModuleFrameThird = 0x00;
constexpr uint8_t kModuleFrameFourth = 0x01;

}  // namespace

// ---- Custom-command register file ----

SimRegisterAudio::SimRegisterAudio(uint8_t register_command,
                                   std::map<uint8_t, uint8_t> product_codes)
    : register_command_(register_command), product_codes_(std::move(product_codes)) {}

bool SimRegisterAudio::Command(bool write, uint8_t command, uint16_t first,
                               std::span<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // The record is made after the command has run, so for an accepted read it holds the answer. A
  // refused command is recorded with the bytes as the caller passed them.
  const bool accepted = CommandLocked(write, command, first, bytes);
  if (recording_) {
    log_.push_back(
        {write, command, first, std::vector<uint8_t>(bytes.begin(), bytes.end()), accepted});
  }
  return accepted;
}

void SimRegisterAudio::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  // Turning recording off keeps the entries already logged; ClearLog is what drops them.
  recording_ = on;
}

bool SimRegisterAudio::CommandLocked(bool write, uint8_t command, uint16_t first,
                                     std::span<uint8_t> bytes) {
  // The lower bound is tested first because the subtraction would wrap below kFirst. The whole
  // range must fit: one byte at 0x01FF gives 255 + 1 = 256 and passes, two bytes give 257 and are
  // refused before anything is copied.
  if (first < kFirst || size_t{first} - kFirst + bytes.size() > registers_.size()) return false;
  // This comes before the register_command_ check because product codes may be answered on other
  // commands too. It applies to reads that start exactly at this register, and fills the first
  // byte only. Writes go on to registers_ and leave product_codes_ as it is.
  if (first == kAudioRegProductCode && !write) {
    const auto code = product_codes_.find(command);
    if (code == product_codes_.end()) return false;
    if (!bytes.empty()) bytes[0] = code->second;
    return true;
  }
  if (command != register_command_) return false;
  const size_t offset = size_t{first} - kFirst;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (write)
      registers_[offset + i] = bytes[i];
    else
      bytes[i] = registers_[offset + i];
  }
  return true;
}

uint8_t SimRegisterAudio::Register(uint16_t address) const {
  std::lock_guard lock(mutex_);
  if (address < kFirst || size_t{address} - kFirst >= registers_.size()) return 0;
  return registers_[address - kFirst];
}

void SimRegisterAudio::SetRegister(uint16_t address, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (address < kFirst || size_t{address} - kFirst >= registers_.size()) return;
  registers_[address - kFirst] = value;
}

void SimRegisterAudio::SetProductCode(uint8_t command, std::optional<uint8_t> code) {
  std::lock_guard lock(mutex_);
  if (code)
    product_codes_[command] = *code;
  else
    product_codes_.erase(command);
}

std::vector<RegisterCommandRecord> SimRegisterAudio::Log() const {
  // The copy is made under the lock, so the caller can go through it while other threads keep
  // sending commands.
  std::lock_guard lock(mutex_);
  return log_;
}

void SimRegisterAudio::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// ---- The product's extension unit ----

platform::Guid ProductAudioXuGuid() {
  return platform::Guid::Parse("{63610682-5070-49AB-B8CC-B3855E8D221D}").value_or(platform::Guid{});
}

SimProductXu::SimProductXu(uint32_t other_nodes_before) : other_nodes_before_(other_nodes_before) {}

std::vector<platform::TopologyNode> SimProductXu::Topology() {
  // The unit comes right after the other nodes, so its index equals other_nodes_before_: with 2 of
  // them, nodes 0 and 1 are kOther and the unit is node 2. Misaddressed and UnitNodeIndex rely on
  // this.
  std::vector<platform::TopologyNode> nodes(other_nodes_before_, platform::TopologyNode::kOther);
  nodes.push_back(platform::TopologyNode::kExtensionUnit);
  return nodes;
}

std::optional<platform::Status> SimProductXu::Misaddressed(uint32_t node,
                                                           const platform::Guid& unit) const {
  using platform::ErrorCause;
  // A node past the end of the topology is an invalid request, while an existing node that is not
  // the unit, or a wrong GUID, is a refusal. With two nodes before the unit, node 3 gives the
  // first and node 1 the second.
  if (node > other_nodes_before_) return platform::Status::Failure(ErrorCause::kInvalidRequest);
  if (node != other_nodes_before_ || unit != ProductAudioXuGuid()) {
    return platform::Status::Failure(ErrorCause::kRefused);
  }
  return std::nullopt;
}

platform::Status SimProductXu::ProbeUnit(uint32_t node, const platform::Guid& unit) {
  std::lock_guard lock(mutex_);
  ProductXuExchange exchange{0, false, true, node, {}, {}};
  // No refusal means success, which a default Status stands for throughout this class.
  exchange.result = Misaddressed(node, unit).value_or(platform::Status());
  if (recording_) exchanges_.push_back(exchange);
  return exchange.result;
}

void SimProductXu::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

platform::Status SimProductXu::QueryXu(const platform::XuControl& control,
                                       platform::XuRequest request, std::span<uint8_t> data) {
  std::lock_guard lock(mutex_);
  const bool set = request == platform::XuRequest::kSetCur;
  ProductXuExchange exchange{control.selector, set, false, control.node, {}, {}};
  // The address is checked before anything else, so a misdirected request never uses up a failure
  // set by FailSelector. Such a request is still recorded, but without bytes, as is an unsupported
  // one.
  if (std::optional<platform::Status> refused = Misaddressed(control.node, control.unit)) {
    exchange.result = *refused;
  } else if (request == platform::XuRequest::kGetLen || request == platform::XuRequest::kGetInfo) {
    // Marks the driver-style questions apart from value transfers in the record. They go to
    // ControlInfo and therefore do not count against FailSelector either.
    exchange.support = true;
    exchange.result = ControlInfo(control.selector, request, data);
    exchange.bytes.assign(data.begin(), data.end());
  } else if (request != platform::XuRequest::kGetCur && !set) {
    exchange.result = platform::Status::Failure(platform::ErrorCause::kNotSupported);
  } else {
    exchange.result = Transfer(control.selector, set, data);
    exchange.bytes.assign(data.begin(), data.end());
  }
  if (recording_) exchanges_.push_back(exchange);
  return exchange.result;
}

// GET_LEN and GET_INFO, as a UVC driver asks them before it lets a control be used: the
// control's length, and whether it is set (SET_CUR only) or read (GET_CUR only).
platform::Status SimProductXu::ControlInfo(uint32_t selector, platform::XuRequest request,
                                           std::span<uint8_t> data) const {
  const size_t length = ProductXuControlLength(selector);
  const size_t wanted = request == platform::XuRequest::kGetLen ? 2 : 1;
  if (length == 0) return platform::Status::Failure(platform::ErrorCause::kRefused);
  if (data.size() != wanted)
    return platform::Status::Failure(platform::ErrorCause::kInvalidRequest);
  if (request == platform::XuRequest::kGetLen) {
    // Low byte first: the six-byte block control answers 06 00.
    data[0] = static_cast<uint8_t>(length);
    data[1] = static_cast<uint8_t>(length >> 8);
  } else {
    // Bit 0 says that the control can be read, bit 1 that it can be set.
    data[0] = ProductXuSelectorIsSet(selector) ? 0x02 : 0x01;
  }
  return platform::Status();
}

platform::Status SimProductXu::Transfer(uint32_t selector, bool set, std::span<uint8_t> data) {
  const platform::Status refused = platform::Status::Failure(platform::ErrorCause::kRefused);
  // Planned failures are counted before the request is examined, so even one with a wrong length
  // or direction uses one up. After FailSelector(selector, 2) the next two transfers are refused
  // and the third is handled normally; a count of 0 or less has no effect.
  if (auto failure = failures_.find(selector); failure != failures_.end() && failure->second > 0) {
    --failure->second;
    return refused;
  }
  const size_t length = ProductXuControlLength(selector);
  // The exact length match is what lets the cases below index data and copy the whole block
  // without checks of their own.
  if (length == 0 || data.size() != length || set != ProductXuSelectorIsSet(selector)) {
    return refused;
  }
  switch (selector) {
    case kProductXuSetChannel:
      if (data[0] >= kProductXuChannels) return refused;
      channels_[data[0]] = data[1];
      return platform::Status();
    case kProductXuCommit:
      // Any other value is accepted too, but does not count as a commit.
      if (data[0] == 1) ++commits_;
      return platform::Status();
    case kProductXuBlock:
      std::copy(channels_.begin(), channels_.end(), data.begin());
      return platform::Status();
    case kProductXuHeadset:
      data[0] = headset_;
      return platform::Status();
    default:
      return refused;
  }
}

uint8_t SimProductXu::Channel(size_t channel) const {
  std::lock_guard lock(mutex_);
  return channel < channels_.size() ? channels_[channel] : 0;
}

void SimProductXu::SetChannel(size_t channel, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (channel < channels_.size()) channels_[channel] = value;
}

uint8_t SimProductXu::Headset() const {
  std::lock_guard lock(mutex_);
  return headset_;
}

void SimProductXu::SetHeadset(uint8_t value) {
  std::lock_guard lock(mutex_);
  headset_ = value;
}

int SimProductXu::Commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

void SimProductXu::FailSelector(uint32_t selector, int count) {
  std::lock_guard lock(mutex_);
  failures_[selector] = count;
}

std::vector<ProductXuExchange> SimProductXu::Exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void SimProductXu::ClearExchanges() {
  std::lock_guard lock(mutex_);
  exchanges_.clear();
}

// ---- AC97 codec ----

SimAc97Codec::SimAc97Codec() {
  codec_[kAc97Headphone] = 0x1616;
  codec_[kAc97Mic] = 0x0059;
  codec_[kAc97Input] = 0x1919;
}

void SimAc97Codec::AfterWrite(uint16_t address, size_t count, std::span<uint8_t> registers) {
  // Writes that miss the command register start nothing, so the host can fill the data register
  // first and then trigger the transfer with the command.
  if (!RangeHolds(address, count, kAc97CommandRegister)) return;
  std::lock_guard lock(mutex_);
  // Cleared before the stuck check, so that the done bit of an earlier transfer cannot be taken
  // for the end of this one, even when the controller hangs.
  registers[kAc97StatusRegister] =
      static_cast<uint8_t>(registers[kAc97StatusRegister] & ~kAc97DoneBit);
  // A stuck controller drops the command: the codec and the transfer count stay as they were, and
  // no new completion is scheduled.
  if (stuck_) return;
  const uint8_t command = registers[kAc97CommandRegister];
  // Without the flag the number is at most 0x7F, which fits the 128 entries of codec_. Command
  // 0x8E, for one, reads register 0x0E.
  const uint8_t reg = static_cast<uint8_t>(command & ~kAc97ReadFlag);
  if ((command & kAc97ReadFlag) != 0) {
    // The 16-bit value is laid out low byte first with the upper two bytes zero: 0x0059 becomes 59
    // 00 00 00.
    registers[kAc97DataRegister] = static_cast<uint8_t>(codec_[reg] & 0xFF);
    registers[kAc97DataRegister + 1] = static_cast<uint8_t>(codec_[reg] >> 8);
    registers[kAc97DataRegister + 2] = 0;
    registers[kAc97DataRegister + 3] = 0;
  } else {
    // The same byte order in reverse: data bytes 16 19 store 0x1916.
    codec_[reg] =
        static_cast<uint16_t>(registers[kAc97DataRegister] | registers[kAc97DataRegister + 1] << 8);
  }
  ++transfers_;
  // The data has already moved at this point; only the done bit is held back, and BeforeRead
  // raises it later.
  pending_ = true;
  polls_left_ = done_after_polls_;
}

void SimAc97Codec::BeforeRead(uint16_t address, size_t count, std::span<uint8_t> registers) {
  if (!RangeHolds(address, count, kAc97StatusRegister)) return;
  std::lock_guard lock(mutex_);
  if (!pending_) return;
  // With the default of 2, the first two status readings count down and still show the transfer
  // busy, and the third raises the done bit. This class then leaves the bit up until the next
  // command clears it.
  if (polls_left_ > 0) {
    --polls_left_;
    return;
  }
  registers[kAc97StatusRegister] =
      static_cast<uint8_t>(registers[kAc97StatusRegister] | kAc97DoneBit);
  pending_ = false;
}

uint16_t SimAc97Codec::CodecRegister(uint8_t reg) const {
  std::lock_guard lock(mutex_);
  // The mask keeps the index inside codec_, so a number with the read flag set reaches the same
  // register as without it.
  return codec_[reg & 0x7F];
}

void SimAc97Codec::SetCodecRegister(uint8_t reg, uint16_t value) {
  std::lock_guard lock(mutex_);
  codec_[reg & 0x7F] = value;
}

void SimAc97Codec::SetDoneAfterPolls(int polls) {
  std::lock_guard lock(mutex_);
  // Zero means done at the first status reading, and negative counts are treated the same. A
  // transfer already under way keeps its own count, because polls_left_ is loaded when a command
  // arrives.
  done_after_polls_ = std::max(polls, 0);
}

void SimAc97Codec::SetStuck(bool stuck) {
  std::lock_guard lock(mutex_);
  stuck_ = stuck;
}

int SimAc97Codec::Transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

// ---- Audio module ----

SimAudioModule::SimAudioModule() = default;

bool SimAudioModule::Command(bool write, std::span<const uint8_t> request,
                             std::span<uint8_t> reply) {
  std::lock_guard lock(mutex_);
  // Five request bytes are needed because a write takes its value from byte 4, and reads are held
  // to the same frame size. A frame too short to take apart is refused without being recorded.
  if (request.size() < 5 || reply.size() < 2) return false;
  // A read starts with value 0 and gets the register's content only once accepted, so a refused
  // read is recorded with 0.
  ModuleFrame frame{write, request[1], write ? request[4] : uint8_t{0}, false};
  // Pulling the module makes it refuse frames but leaves registers_ alone, so its values are back
  // when it is plugged in again.
  frame.accepted = plugged_ && request[0] == kModuleFrameHead && request[2] == kModuleFrameThird &&
                   request[3] == kModuleFrameFourth;
  if (frame.accepted) {
    if (write) {
      registers_[frame.command] = frame.value;
    } else {
      frame.value = registers_[frame.command];
      // Only byte 1 is filled in; the rest of the reply stays as the caller passed it.
      reply[1] = frame.value;
    }
  }
  if (recording_) frames_.push_back(frame);
  return frame.accepted;
}

void SimAudioModule::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

uint8_t SimAudioModule::Register(uint8_t reg) const {
  std::lock_guard lock(mutex_);
  return registers_[reg];
}

void SimAudioModule::SetRegister(uint8_t reg, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[reg] = value;
}

void SimAudioModule::SetPlugged(bool plugged) {
  std::lock_guard lock(mutex_);
  plugged_ = plugged;
}

bool SimAudioModule::Plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

std::vector<ModuleFrame> SimAudioModule::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

// ---- MCU audio registers ----

bool SimMcuAudio::Write(const uint8_t* data, size_t n) {
  if (n >= 1) {
    // The lock covers the record only and is released before the MCU is called. The number is
    // recorded as the host sent it, so a mute write shows up as 0x18 to 0x1A and not as the
    // register it lands in.
    std::lock_guard lock(mutex_);
    if (recording_) written_.push_back(data[0]);
  }
  // The three write registers map in order onto the mute registers: 0x19 becomes 0x13 + 1 = 0x14,
  // the microphone mute. 0x1B is already outside the range and passes through unchanged. The bytes
  // are copied because the caller's buffer is const.
  if (n >= 1 && data[0] >= kMcuAudioFirstMuteWrite && data[0] < kMcuAudioFirstMuteWrite + 3) {
    std::vector<uint8_t> mapped(data, data + n);
    mapped[0] = static_cast<uint8_t>(kMcuAudioEarphoneMute + (data[0] - kMcuAudioFirstMuteWrite));
    return mcu_->Write(mapped.data(), mapped.size());
  }
  return mcu_->Write(data, n);
}

bool SimMcuAudio::Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) {
  if (n >= 1) {
    std::lock_guard lock(mutex_);
    if (recording_) read_.push_back(address[0]);
  }
  // Reads need no mapping, since the mapped writes have already put the mutes where 0x13 to 0x15
  // are read.
  return mcu_->Read(address, n, out, c);
}

void SimMcuAudio::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

std::vector<uint8_t> SimMcuAudio::WrittenRegisters() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::vector<uint8_t> SimMcuAudio::ReadRegisters() const {
  std::lock_guard lock(mutex_);
  return read_;
}

}  // namespace devsim
