#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/bridge_chip.h"
#include "devsim/iic_bus.h"
#include "devsim/register_peripheral.h"
#include "devsim/sim_machine.h"
#include "devsim/sim_mcu.h"
#include "devsim/sim_video_backend.h"
#include "devsim/vendor_hid_chip.h"
#include "devsim/xu_video_device.h"
#include "platform/guid.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"
#include "platform/video_backend.h"

// The seven hardware variants of the capture device's audio path, numbered by the audio device
// type the mixer detects for them, each with its audio register file and the presence inputs
// (headset, input audio, game controller) that its status registers report.
namespace devsim {

constexpr int kAudioVariantCount = 7;

// ---- Custom-command register variants (types 0, 4 and 5) ----

// The register maps, selectors and codec registers in this file repeat audio/'s tables on
// purpose: the simulator keeps its own copy, so that it checks the host side independently.
// The audio register file as the host addresses it (16-bit register addresses).
constexpr uint16_t kAudioRegSwitch2 = 0x010B;     // the switch of type 4
constexpr uint16_t kAudioRegController = 0x010C;  // game controller status
constexpr uint16_t kAudioRegSwitch = 0x010E;      // the switch of types 0 and 5
constexpr uint16_t kAudioRegEarphoneVolume = 0x0110;
constexpr uint16_t kAudioRegMicVolume = 0x0111;
constexpr uint16_t kAudioRegInputVolume = 0x0112;
constexpr uint16_t kAudioRegEarphoneMute = 0x0113;
constexpr uint16_t kAudioRegMicMute = 0x0114;
constexpr uint16_t kAudioRegInputMute = 0x0115;
constexpr uint16_t kAudioRegHeadset = 0x0116;
constexpr uint16_t kAudioRegInputStatus = 0x0117;
constexpr uint16_t kAudioRegProductCode = 0x01A0;

// Custom command bytes of the register variants.
constexpr uint8_t kRegisterCommand = 10;
constexpr uint8_t kRegisterCommand2 = 26;

// One custom command the register file answered or refused.
struct RegisterCommandRecord {
  bool write = false;
  uint8_t command = 0;
  uint16_t address = 0;
  std::vector<uint8_t> bytes;  // written, or answered
  bool accepted = false;
};

// The audio register file (0x0100 to 0x01FF) behind the block extension unit's custom commands.
// Its registers answer only the variant's own command byte; the product code register answers
// every command it has a code for (a variant whose firmware reports 0xFF on command 10 and its
// code on command 26, for one) and refuses the others. Thread-safe.
class SimRegisterAudio {
 public:
  SimRegisterAudio(uint8_t register_command, std::map<uint8_t, uint8_t> product_codes);

  // One block-unit command (XuBlockHandler): false refuses it.
  bool Command(bool write, uint8_t command, uint16_t first, std::span<uint8_t> bytes);

  uint8_t Register(uint16_t address) const;  // 0 outside the file
  void SetRegister(uint16_t address, uint8_t value);
  // The code the product code register answers on `command`; nullopt refuses the command.
  void SetProductCode(uint8_t command, std::optional<uint8_t> code);
  uint8_t register_command() const { return register_command_; }
  std::vector<RegisterCommandRecord> Log() const;
  void ClearLog();
  // Whether commands are kept for Log() (on at first).
  void SetRecording(bool on);

 private:
  static constexpr uint16_t kFirst = 0x0100;
  bool CommandLocked(bool write, uint8_t command, uint16_t first, std::span<uint8_t> bytes);

  const uint8_t register_command_;
  mutable std::mutex mutex_;
  std::array<uint8_t, 256> registers_{};
  std::map<uint8_t, uint8_t> product_codes_;
  std::vector<RegisterCommandRecord> log_;
  bool recording_ = true;
};

// ---- The product's own audio extension unit (type 1) ----

// Property set of the product's audio extension unit.
platform::Guid ProductAudioXuGuid();

// Selectors of the unit and the byte counts their controls have.
constexpr uint32_t kProductXuSetChannel = 0x15;  // set 2: channel, value
constexpr uint32_t kProductXuBlock = 0x16;       // get 6: the six channel values
constexpr uint32_t kProductXuCommit = 0x17;      // set 1: 1 keeps the values
constexpr uint32_t kProductXuHeadset = 0x1B;     // get 1: headset status
// Channel numbers: input-audio, earphone and microphone volume, then the three mutes.
constexpr size_t kProductXuChannels = 6;

// One request the unit saw: for sets the bytes sent, for gets the bytes answered.
struct ProductXuExchange {
  uint32_t selector = 0;
  bool set = false;
  bool support = false;
  uint32_t node_id = 0;
  std::vector<uint8_t> bytes;
  platform::Status result;
};

// A capture filter whose topology ends in the product's audio extension unit: six channel
// bytes (volumes and mutes), a headset status and a commit counter. Sizes are checked as the
// UVC driver checks a control's length, and GET_LEN and GET_INFO answer as a UVC device answers
// them. Requests to other units or other nodes fail.
// Thread-safe.
class SimProductXu final : public platform::CaptureFilter {
 public:
  explicit SimProductXu(uint32_t other_nodes_before = 2);

  std::vector<platform::TopologyNode> Topology() override;
  platform::Status ProbeUnit(uint32_t node, const platform::Guid& unit) override;
  platform::Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                           std::span<uint8_t> data) override;

  uint32_t UnitNodeIndex() const { return other_nodes_before_; }
  uint8_t Channel(size_t channel) const;  // 0 for a channel outside the block
  void SetChannel(size_t channel, uint8_t value);
  uint8_t Headset() const;
  void SetHeadset(uint8_t value);
  int Commits() const;
  // Refuses the next `count` calls of `selector`.
  void FailSelector(uint32_t selector, int count);
  std::vector<ProductXuExchange> Exchanges() const;
  void ClearExchanges();
  // Whether requests are kept for Exchanges() (on at first).
  void SetRecording(bool on);

 private:
  platform::Status Transfer(uint32_t selector, bool set, std::span<uint8_t> data);
  platform::Status ControlInfo(uint32_t selector, platform::XuRequest request,
                               std::span<uint8_t> data) const;
  // The refusal of a request to `node` with `unit` that is not this unit's; nothing when it is.
  std::optional<platform::Status> Misaddressed(uint32_t node, const platform::Guid& unit) const;

  const uint32_t other_nodes_before_;
  mutable std::mutex mutex_;
  std::array<uint8_t, kProductXuChannels> channels_{};
  uint8_t headset_ = 0;
  int commits_ = 0;
  std::map<uint32_t, int> failures_;
  std::vector<ProductXuExchange> exchanges_;
  bool recording_ = true;
};

// ---- AC97 codec behind the chip's registers (type 2) ----

constexpr uint16_t kAc97StatusRegister = 0x0908;
constexpr uint16_t kAc97DataRegister = 0x0910;
constexpr uint16_t kAc97CommandRegister = 0x0914;
constexpr uint8_t kAc97DoneBit = 0x20;
constexpr uint8_t kAc97ReadFlag = 0x80;
// Codec registers of the three channels.
constexpr uint8_t kAc97Headphone = 0x04;
constexpr uint8_t kAc97Mic = 0x0E;
constexpr uint8_t kAc97Input = 0x16;

// The AC97 controller of the chip and its codec: a write of the command register (bit 7 set:
// read) runs one codec transfer through the data register and raises the done bit of the
// status register after a number of status readings. A stuck controller never finishes, so
// the host runs into its time-out. Thread-safe.
class SimAc97Codec final : public RegisterPeripheral {
 public:
  SimAc97Codec();

  void AfterWrite(uint16_t address, size_t count, std::span<uint8_t> registers) override;
  void BeforeRead(uint16_t address, size_t count, std::span<uint8_t> registers) override;

  uint16_t CodecRegister(uint8_t reg) const;
  void SetCodecRegister(uint8_t reg, uint16_t value);
  // Status readings that still show the transfer busy after each command (default 2).
  void SetDoneAfterPolls(int polls);
  void SetStuck(bool stuck);
  int Transfers() const;

 private:
  mutable std::mutex mutex_;
  std::array<uint16_t, 128> codec_{};
  int done_after_polls_ = 2;
  int polls_left_ = 0;
  bool pending_ = false;
  bool stuck_ = false;
  int transfers_ = 0;
};

// ---- Audio module on the USB bus (type 3) ----

// Module registers (the module command bytes).
constexpr uint8_t kModuleController = 0x0C;

// One module frame the module took or refused.
struct ModuleFrame {
  bool write = false;
  uint8_t command = 0;
  uint8_t value = 0;  // written, or answered
  bool accepted = false;
};

// The audio module, reached through the chip's native custom commands with the frame
// {0x10, command, 0x00, 0x01, value}: a write stores the value in the module register of that
// command, a read answers it in reply byte 1. A module that is not plugged in answers nothing.
// Thread-safe.
class SimAudioModule {
 public:
  SimAudioModule();

  // One custom command (XuCustomHandler): false refuses it.
  bool Command(bool write, std::span<const uint8_t> request, std::span<uint8_t> reply);

  uint8_t Register(uint8_t reg) const;
  void SetRegister(uint8_t reg, uint8_t value);
  void SetPlugged(bool plugged);
  bool Plugged() const;
  std::vector<ModuleFrame> Frames() const;
  // Whether frames are kept for Frames() (on at first).
  void SetRecording(bool on);

 private:
  mutable std::mutex mutex_;
  std::array<uint8_t, 256> registers_{};
  bool plugged_ = true;
  std::vector<ModuleFrame> frames_;
  bool recording_ = true;
};

// ---- MCU audio registers behind the HID bridge (type 6) ----

constexpr uint8_t kSimMcuIicAddress = 0x1A;
constexpr uint8_t kMcuAudioSwitch = 0x0B;
constexpr uint8_t kMcuAudioController = 0x0C;
constexpr uint8_t kMcuAudioEarphoneVolume = 0x10;
constexpr uint8_t kMcuAudioMicVolume = 0x11;
constexpr uint8_t kMcuAudioInputVolume = 0x12;
constexpr uint8_t kMcuAudioEarphoneMute = 0x13;
constexpr uint8_t kMcuAudioMicMute = 0x14;
constexpr uint8_t kMcuAudioInputMute = 0x15;
constexpr uint8_t kMcuAudioHeadset = 0x16;
constexpr uint8_t kMcuAudioInputStatus = 0x17;
// The mutes are written through registers of their own: 0x18 earphone, 0x19 microphone,
// 0x1A input audio.
constexpr uint8_t kMcuAudioFirstMuteWrite = 0x18;
constexpr uint8_t kMcuAudioExitNotice = 0xBC;

// The MCU at IIC address 0x1A as the audio variant's firmware answers it: the mute write
// registers land in the mute registers that reads see; everything else is the MCU's own.
class SimMcuAudio final : public IicDevice {
 public:
  explicit SimMcuAudio(std::shared_ptr<SimMcu> mcu) : mcu_(std::move(mcu)) {}
  bool Write(const uint8_t* data, size_t n) override;
  bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) override;

  // The register numbers the host wrote and read, in order.
  std::vector<uint8_t> WrittenRegisters() const;
  std::vector<uint8_t> ReadRegisters() const;
  // Whether the register numbers are kept (on at first).
  void SetRecording(bool on);

 private:
  std::shared_ptr<SimMcu> mcu_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> written_;
  std::vector<uint8_t> read_;
  bool recording_ = true;
};

// ---- The machines ----

// What the status registers of a variant report; a variant without one of the inputs ignores it.
struct AudioPresence {
  uint8_t headset = 1;
  uint8_t input = 1;
  uint8_t controller = 0;
};

// One stored value of a variant's audio state ("reg.0x0110", "ac97.0x04", ...).
struct AudioCell {
  std::string name;
  uint32_t value = 0;
  uint32_t max = 0xFF;
};

struct SimAudioMachineOptions {
  // Types 0, 4, 5: the product code by custom command; empty gives the variant's own (type 0:
  // 0x01 on command 10; type 4: 0xFF on 10 and 0x02 on 26; type 5: 0x03 on both).
  std::map<uint8_t, uint8_t> product_codes;
  // Type 3: the module is plugged into a hub port.
  bool with_module = true;
  // Type 6: the IDs and report shape of the bridge.
  uint16_t bridge_vendor_id = 0x1E4E;
  uint16_t bridge_product_id = 0x7101;
  BridgeReportShape bridge_shape;
};

// Where the simulated capture devices of the variants appear in the video listing.
inline constexpr const char* kSimCaptureName = "USB Capture";
inline constexpr const char* kSimCapturePath = "\\\\?\\usb#vid_1b80&pid_e31d&mi_00#sim-capture";
// Where the vendor chip of type 2 appears among the HID interfaces.
inline constexpr const char* kSimVendorChipPath = "sim:hidraw3";
// The IDs the vendor capture chip shows on the USB bus.
constexpr uint16_t kSimVendorChipVendorId = 0x1B80;
constexpr uint16_t kSimVendorChipProductId = 0xE31D;

// A simulated machine (keyboard, mouse, USB tree) with the capture device of one audio
// variant, `type` 0 to 6 (any other value gives a machine without a capture device):
//   0, 4, 5  a first-generation chip whose block extension unit carries the register file;
//   1        a capture filter with only the product's audio extension unit;
//   2        a newer-generation chip on HID with the AC97 codec behind its registers;
//   3        a newer-generation chip (native extension unit) and the module on a hub port;
//   6        the HID bridge with the MCU's audio registers.
class SimAudioMachine {
 public:
  explicit SimAudioMachine(int type, const SimAudioMachineOptions& options = {});

  int type() const { return type_; }
  std::shared_ptr<platform::HidBackend> Hid() const;
  std::shared_ptr<platform::VideoBackend> Video() const { return video; }
  std::shared_ptr<platform::UsbTreeBackend> Usb() const;

  // The presence inputs; false when the variant has no such input.
  bool SetHeadset(uint8_t value);
  bool SetInputAudio(uint8_t value);
  bool SetController(uint8_t value);
  // Type 3: plugs the module into (or pulls it from) its hub port.
  void SetModulePlugged(bool plugged);
  // Whether the parts keep a record of every request for tests to look at (on at first). A
  // program that runs the simulated device for hours turns it off, so that the record does not
  // grow for as long as the program runs.
  void SetRecording(bool on);

  // The variant's audio state as named values, and one value set by name (false when the name
  // is unknown or the value too large).
  std::vector<AudioCell> Cells() const;
  bool SetCell(std::string_view name, uint32_t value);

  // The parts; null where the variant has none.
  std::shared_ptr<SimMachine> machine;
  std::shared_ptr<SimVideoBackend> video;
  std::shared_ptr<XuVideoDevice> xu;            // types 0, 3, 4, 5
  std::shared_ptr<SimRegisterAudio> registers;  // types 0, 4, 5
  std::shared_ptr<SimProductXu> product_xu;     // type 1
  std::shared_ptr<VendorHidChip> hid_chip;      // type 2
  std::shared_ptr<SimAc97Codec> ac97;           // type 2
  std::shared_ptr<SimAudioModule> module;       // type 3
  std::shared_ptr<SimMcuAudio> mcu_audio;       // type 6

 private:
  struct CellAccess {
    AudioCell cell;
    std::function<uint32_t()> get;
    std::function<void(uint32_t)> set;
  };
  std::vector<CellAccess> CellTable() const;
  void BuildRegisterVariant(const SimAudioMachineOptions& options);
  void BuildProductXuVariant();
  void BuildAc97Variant();
  void BuildModuleVariant(const SimAudioMachineOptions& options);
  void BuildHidBridgeVariant();
  bool SetStatus(uint16_t reg_address, uint8_t module_reg, uint8_t mcu_reg, uint8_t value);

  int type_;
  std::string module_port_;  // the module's name in the USB tree while plugged
};

// The type number of a machine without a capture device.
constexpr int kNoAudioVariant = -1;

// A named simulated audio device, chosen with --simulate=NAME.
struct AudioProfile {
  std::string name;  // "type0" to "type6", "unplugged"
  int type = 0;      // kNoAudioVariant for "unplugged"
  std::string description;
};

// The known profiles, "type0" first.
std::vector<AudioProfile> AudioProfiles();
// The profile called `name`; nullopt for an unknown name.
std::optional<AudioProfile> FindAudioProfile(std::string_view name);

}  // namespace devsim
