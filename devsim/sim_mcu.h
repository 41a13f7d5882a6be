#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "devsim/iic_bus.h"
#include "platform/clock.h"

namespace devsim {

// These repeat bridge/mcu_register_map.h on purpose: the simulator keeps its own copy, so that
// it checks the host side independently.
// MCU register numbers as the host uses them.
constexpr uint8_t kMcuRegWorking = 0x02;
constexpr uint8_t kMcuRegVersion1 = 0xA0;
constexpr uint8_t kMcuRegVersion2 = 0xA1;
constexpr uint8_t kMcuRegMode = 0xE0;
constexpr uint8_t kMcuRegBusy = 0xE1;
constexpr uint8_t kMcuRegBootCommand = 0xE2;
constexpr uint8_t kMcuRegBootRequest = 0xEE;
constexpr uint8_t kMcuRegBootVersion = 0xFD;
constexpr uint8_t kMcuRegLighting = 0xCD;

// The MCU's application area: addresses 0x1000 up to 0x1CFFF.
constexpr uint32_t kMcuAppStart = 0x1000;
constexpr uint32_t kMcuAppSize = 0x1C000;
constexpr size_t kMcuBlockSize = 128;

// How long the boot loader reports busy after each command, in milliseconds.
struct McuTiming {
  uint32_t erase_ms = 120;
  uint32_t blank_check_ms = 40;
  uint32_t block_ms = 4;
  // Mode reads that still answer 1 (application) after a boot request.
  int boot_entry_reads = 1;
};

// The MCU behind the bridge at IIC address 0x1A. In application mode it is a file of 256 byte
// registers (version, working/standby, mode, audio registers). Writing 0x01 to the boot request
// register enters the boot loader, which takes command frames at 0xE2: erase, blank check,
// program and verify of 128-byte blocks, each followed by a busy time. A failed blank check or
// verify, or a frame outside the application area, leaves busy set until the next command, so
// the host never sees it ready. The version registers follow the programmed application once
// it is restarted. Lighting commands (0xCD 0x02 0xCE 0x01 ...) set lighting registers.
class SimMcu : public IicDevice {
 public:
  explicit SimMcu(platform::Clock* clock = nullptr, McuTiming timing = {});
  bool Write(const uint8_t* data, size_t n) override;
  bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) override;

  uint8_t Register(uint8_t reg) const;
  void SetRegister(uint8_t reg, uint8_t value);

  bool InBootLoader() const;
  // Restarts the MCU as a re-plug does: the application runs when one was programmed and
  // verified, and its version bytes appear in 0xA0 (image offset 0x801) and 0xA1 (0x800).
  void Restart();
  // The application area (0xFF where erased).
  std::vector<uint8_t> Application() const;
  // Erases the application: the MCU then runs its boot loader and reads version 0xFF.0xFF.
  void EraseApplication();
  // An application was programmed and verified (or set) and has not been erased since.
  bool HoldsApplication() const;
  void SetApplication(const std::vector<uint8_t>& image);
  // Lighting register contents by register number (0x8160 colours, 0x8021 mode, ...).
  std::vector<uint8_t> Lighting(uint16_t reg) const;
  // Faults: the boot loader never reports ready again; the device does not acknowledge.
  void SetStuckBusy(bool stuck);
  void SetNak(bool nak);
  // Goes up whenever what a saved copy keeps (the application and whether it holds one)
  // changes: at the start of each boot loader stage (erase, blank check, program, verify),
  // when the verified state changes, and on EraseApplication or SetApplication.
  uint64_t Generation() const;

  // Number of boot loader frames accepted, by command letter.
  int FrameCount(char letter) const;

 private:
  bool HandleBootFrame(const uint8_t* frame, size_t n);
  bool HandleStage(const uint8_t* frame, size_t n, char letter, uint32_t address, uint32_t blocks,
                   bool in_range);
  void HandleLighting(const uint8_t* data, size_t n);
  void SetBusyFor(uint32_t ms, bool failed);
  uint8_t ReadRegister(uint8_t reg);
  uint64_t Now() const { return clock_ ? clock_->NowMs() : 0; }

  platform::Clock* clock_;
  McuTiming timing_;
  mutable std::mutex mutex_;
  std::array<uint8_t, 256> registers_{};
  std::vector<uint8_t> application_;
  bool boot_loader_ = false;
  int mode_reads_left_ = 0;
  bool requested_ = false;
  uint64_t busy_until_ = 0;
  bool failed_ = false;
  bool stuck_busy_ = false;
  bool nak_ = false;
  bool verified_ = true;
  uint16_t lighting_register_ = 0;
  std::map<uint16_t, std::vector<uint8_t>> lighting_;
  std::map<char, int> frames_;
  char last_letter_ = 0;  // of the last boot loader frame
  uint64_t generation_ = 0;
};

}  // namespace devsim
