/*
 * Simulates the MCU as a register file that turns into a boot loader for programming its
 * application. Host writes are sorted into boot frames, boot requests, lighting commands and plain
 * register writes; reads go register by register through ReadRegister, which also moves the boot
 * entry along. A boot frame acts on the application and sets a busy state that the host polls
 * through the busy register. The public methods take the mutex, and the private helpers expect it
 * to be held.
 */
#include "devsim/sim_mcu.h"

#include <algorithm>

namespace devsim {
namespace {

constexpr uint8_t kBusyFailed = 0xEE;
constexpr size_t kWholeFrameLength = 9;
constexpr size_t kBlockFrameLength = 9 + kMcuBlockSize;
constexpr size_t kVersionOffset = 0x800;

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

// The area starts as 0xFF apart from the version bytes, yet verified_ starts true, so a Restart
// runs the application and reads version 1.2 back.
SimMcu::SimMcu(platform::Clock* clock, McuTiming timing)
    : clock_(clock), timing_(timing), application_(kMcuAppSize, 0xFF) {
  registers_[kMcuRegWorking] = 0;
  registers_[kMcuRegVersion1] = 0x01;
  registers_[kMcuRegVersion2] = 0x02;
  registers_[kMcuRegMode] = 1;
  registers_[kMcuRegBusy] = 0;
  registers_[kMcuRegBootVersion] = 0x10;
  application_[kVersionOffset] = registers_[kMcuRegVersion2];
  application_[kVersionOffset + 1] = registers_[kMcuRegVersion1];
}

bool SimMcu::Write(const uint8_t* data, size_t n) {
  std::lock_guard lock(mutex_);
  if (nak_) return false;
  if (n == 0) return true;
  const uint8_t reg = data[0];
  // Outside the boot loader, a write to this register falls through to the plain register write
  // below.
  if (reg == kMcuRegBootCommand && boot_loader_) return HandleBootFrame(data, n);
  if (reg == kMcuRegBootRequest && n >= 2 && data[1] == 0x01) {
    if (!requested_) mode_reads_left_ = timing_.boot_entry_reads;
    requested_ = true;
    return true;
  }
  if (reg == kMcuRegLighting && n >= 4 && data[1] == 0x02 && data[2] == 0xCE && data[3] == 0x01) {
    HandleLighting(data + 4, n - 4);
    return true;
  }
  // The 8-bit target wraps from 0xFF to 0x00, which keeps a long write inside the 256 registers.
  uint8_t target = reg;
  for (size_t i = 1; i < n; ++i) registers_[target++] = data[i];
  return true;
}

bool SimMcu::Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) {
  std::lock_guard lock(mutex_);
  if (nak_) return false;
  uint8_t reg = n > 0 ? address[0] : 0;
  for (size_t i = 0; i < c; ++i) out[i] = ReadRegister(reg++);
  return true;
}

uint8_t SimMcu::ReadRegister(uint8_t reg) {
  switch (reg) {
    case kMcuRegMode:
      if (boot_loader_) return 0;
      if (!requested_) return registers_[kMcuRegMode];
      // With boot_entry_reads at 1, the first mode read after the request answers 1; the second
      // answers 0 and enters the boot loader. Boot frames are not taken before that read.
      if (mode_reads_left_ > 0) {
        --mode_reads_left_;
        return 1;
      }
      boot_loader_ = true;
      return 0;
    case kMcuRegBusy:
      if (stuck_busy_) return 1;
      if (failed_) return kBusyFailed;
      return Now() < busy_until_ ? 1 : 0;
    default:
      return registers_[reg];
  }
}

// A failure stays visible until the next command or a Restart, however much time passes.
void SimMcu::SetBusyFor(uint32_t ms, bool failed) {
  busy_until_ = Now() + ms;
  failed_ = failed;
}

bool SimMcu::HandleBootFrame(const uint8_t* frame, size_t n) {
  if (n < kWholeFrameLength) return false;
  const char letter = static_cast<char>(frame[1]);
  // Address (bytes 3 to 6) and block count (7 and 8) are big-endian; block data starts at byte 9.
  const uint32_t address = Be32(frame + 3);
  const uint32_t blocks = uint32_t{frame[7]} << 8 | frame[8];
  // The 64-bit sum keeps a huge address or count from wrapping back into range. The whole area,
  // 0x1000 plus 0x380 blocks of 128 bytes, ends at 0x1D000 and still passes.
  const uint64_t end = uint64_t{address} + uint64_t{blocks} * kMcuBlockSize;
  const bool in_range = address >= kMcuAppStart && end <= kMcuAppStart + kMcuAppSize &&
                        (address - kMcuAppStart) % kMcuBlockSize == 0;
  ++frames_[letter];
  const bool was_verified = verified_;
  // A run of frames with the same letter is one stage: e, w, w, v, v with matching data raises the
  // generation at e, the first w and the first v.
  const bool stage_starts = letter != last_letter_;
  last_letter_ = letter;
  const bool handled = HandleStage(frame, n, letter, address, blocks, in_range);
  if (stage_starts || verified_ != was_verified) ++generation_;
  return handled;
}

bool SimMcu::HandleStage(const uint8_t* frame, size_t n, char letter, uint32_t address,
                         uint32_t blocks, bool in_range) {
  const size_t offset = in_range ? address - kMcuAppStart : 0;
  switch (letter) {
    case 'e':
      if (in_range)
        std::fill_n(application_.begin() + offset, blocks * kMcuBlockSize, uint8_t{0xFF});
      verified_ = false;
      SetBusyFor(timing_.erase_ms, !in_range);
      return true;
    case 'b': {
      const bool blank =
          in_range && std::all_of(application_.begin() + offset,
                                  application_.begin() + offset + blocks * kMcuBlockSize,
                                  [](uint8_t b) { return b == 0xFF; });
      SetBusyFor(timing_.blank_check_ms, !blank);
      return true;
    }
    case 'w':
    case 'v': {
      const bool framed = in_range && blocks == 1 && n >= kBlockFrameLength;
      bool ok = framed;
      for (size_t i = 0; framed && i < kMcuBlockSize; ++i) {
        uint8_t& cell = application_[offset + i];
        // Programming can clear bits but not set them: 0xFF & 0x5A gives 0x5A, while 0x0F & 0xF0
        // gives 0x00, which a verify against 0xF0 then reports.
        if (letter == 'w') cell = static_cast<uint8_t>(cell & frame[9 + i]);
        if (letter == 'v' && cell != frame[9 + i]) ok = false;
      }
      if (letter == 'v') verified_ = ok;
      // The frame is acknowledged even on a mismatch; the host learns of the failure from the busy
      // register.
      SetBusyFor(timing_.block_ms, !ok);
      return true;
    }
    default:
      SetBusyFor(0, true);
      return true;
  }
}

// 00 02 81 60 selects lighting register 0x8160, and a following 03 02 AA BB stores AA BB there.
void SimMcu::HandleLighting(const uint8_t* data, size_t n) {
  if (n >= 3 && data[0] == 0x00 && data[1] == 0x02) {
    lighting_register_ = static_cast<uint16_t>(data[2] << 8 | (n >= 4 ? data[3] : 0));
  } else if (n >= 2 && data[0] == 0x03) {
    // The stated count is cut to the bytes that arrived: 03 05 AA BB stores two.
    const size_t count = std::min<size_t>(data[1], n - 2);
    lighting_[lighting_register_] = std::vector<uint8_t>(data + 2, data + 2 + count);
  }
}

// Returns the stored byte, so unlike a host read it does not advance the boot entry.
uint8_t SimMcu::Register(uint8_t reg) const {
  std::lock_guard lock(mutex_);
  return registers_[reg];
}

void SimMcu::SetRegister(uint8_t reg, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[reg] = value;
}

bool SimMcu::InBootLoader() const {
  std::lock_guard lock(mutex_);
  return boot_loader_;
}

// The stuck-busy and NAK faults survive a restart, as do the lighting contents.
void SimMcu::Restart() {
  std::lock_guard lock(mutex_);
  requested_ = false;
  failed_ = false;
  busy_until_ = 0;
  boot_loader_ = !verified_;
  registers_[kMcuRegVersion1] = verified_ ? application_[kVersionOffset + 1] : 0xFF;  // major
  registers_[kMcuRegVersion2] = verified_ ? application_[kVersionOffset] : 0xFF;      // minor
}

// The inner scope releases the mutex before Restart locks it again; std::mutex is not recursive.
void SimMcu::EraseApplication() {
  {
    std::lock_guard lock(mutex_);
    std::fill(application_.begin(), application_.end(), uint8_t{0xFF});
    verified_ = false;
    ++generation_;
  }
  Restart();
}

bool SimMcu::HoldsApplication() const {
  std::lock_guard lock(mutex_);
  return verified_;
}

std::vector<uint8_t> SimMcu::Application() const {
  std::lock_guard lock(mutex_);
  return application_;
}

void SimMcu::SetApplication(const std::vector<uint8_t>& image) {
  {
    std::lock_guard lock(mutex_);
    std::fill(application_.begin(), application_.end(), uint8_t{0xFF});
    // A short image leaves the rest at 0xFF, and bytes beyond 0x1C000 are dropped.
    std::copy_n(image.begin(), std::min(image.size(), application_.size()), application_.begin());
    verified_ = true;
    ++generation_;
  }
  Restart();
}

std::vector<uint8_t> SimMcu::Lighting(uint16_t reg) const {
  std::lock_guard lock(mutex_);
  auto it = lighting_.find(reg);
  return it == lighting_.end() ? std::vector<uint8_t>{} : it->second;
}

void SimMcu::SetStuckBusy(bool stuck) {
  std::lock_guard lock(mutex_);
  stuck_busy_ = stuck;
}

void SimMcu::SetNak(bool nak) {
  std::lock_guard lock(mutex_);
  nak_ = nak;
}

uint64_t SimMcu::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

int SimMcu::FrameCount(char letter) const {
  std::lock_guard lock(mutex_);
  auto it = frames_.find(letter);
  return it == frames_.end() ? 0 : it->second;
}

}  // namespace devsim
