// The simulated machines of the audio variants, their stored values and their profiles.
#include <cstdio>

#include "devsim/audio_variants.h"

namespace devsim {
namespace {

// The settings a fresh variant holds: earphone 9, microphone 6, input audio 6, all sounding.
constexpr uint8_t kEarphoneDefault = 9;
constexpr uint8_t kMicDefault = 6;
constexpr uint8_t kInputDefault = 6;

constexpr uint32_t kModulePort = 3;

// The codes, keyed by custom command, that the register model gets when the options give none.
// Types 4 and 5 have an entry for both commands, the default only for kRegisterCommand.
std::map<uint8_t, uint8_t> DefaultProductCodes(int type) {
  switch (type) {
    case 4:
      return {{kRegisterCommand, 0xFF}, {kRegisterCommand2, 0x02}};
    case 5:
      return {{kRegisterCommand, 0x03}, {kRegisterCommand2, 0x03}};
    default:
      return {{kRegisterCommand, 0x01}};
  }
}

std::string HexName(const char* prefix, unsigned value, int digits) {
  char text[32];
  // `digits` is the minimum width, filled with zeros: prefix "module.", value 0x10 and 2 digits
  // give "module.0x10". Text beyond 31 characters is cut off.
  std::snprintf(text, sizeof text, "%s0x%0*X", prefix, digits, value);
  return text;
}

SimMachineOptions MachineOptions(int type, const SimAudioMachineOptions& options) {
  SimMachineOptions machine_options;
  machine_options.port =
      type == kNoAudioVariant ? SimCapturePort::kAbsent : SimCapturePort::kRootUsb2;
  // Only type 6 takes its shape from the options, and it replaces the USB 2 port chosen above with
  // a USB 3 one.
  if (type == 6) {
    machine_options.shape = options.bridge_shape;
    machine_options.port = SimCapturePort::kRootUsb3;
  }
  return machine_options;
}

}  // namespace

// Makes the machine first, because the builders attach their parts to it, then runs at most one
// builder. Models that the variant does not have stay null, and the other methods test those
// pointers to find out what they can act on.
SimAudioMachine::SimAudioMachine(int type, const SimAudioMachineOptions& options)
    : video(std::make_shared<SimVideoBackend>()), type_(type) {
  const bool bridge = type == 6;
  machine = std::make_shared<SimMachine>(
      bridge ? options.bridge_vendor_id : kSimVendorChipVendorId,
      bridge ? options.bridge_product_id : kSimVendorChipProductId, MachineOptions(type, options));
  // Only type 6 is reached through the HID bridge, so the other variants must not show a device at
  // its path.
  if (!bridge) machine->hid.RemoveDevice(kSimBridgePath);
  switch (type) {
    case 0:
    case 4:
    case 5:
      BuildRegisterVariant(options);
      break;
    case 1:
      BuildProductXuVariant();
      break;
    case 2:
      BuildAc97Variant();
      break;
    case 3:
      BuildModuleVariant(options);
      break;
    case 6:
      BuildHidBridgeVariant();
      break;
    default:
      // An unknown number is treated as no variant: no builder runs, but the machine exists, so
      // Hid() and Usb() still have something to point into.
      type_ = kNoAudioVariant;
      break;
  }
}

// Serves types 0, 4 and 5, which differ in the custom command they answer, their product codes and
// the status registers they start with. Block requests to the extension unit are passed on to the
// register model.
void SimAudioMachine::BuildRegisterVariant(const SimAudioMachineOptions& options) {
  XuVideoConfig config;
  config.unit = XuUnitKind::kBlock;
  xu = std::make_shared<XuVideoDevice>(config);
  const uint8_t command = type_ == 0 ? kRegisterCommand : kRegisterCommand2;
  registers = std::make_shared<SimRegisterAudio>(
      command, options.product_codes.empty() ? DefaultProductCodes(type_) : options.product_codes);
  // The handler holds its own reference to the model, so the model lives as long as the device
  // does, even if this object goes first.
  xu->SetBlockHandler(
      [model = registers](bool write, uint8_t cmd, uint16_t first, std::span<uint8_t> bytes) {
        return model->Command(write, cmd, first, bytes);
      });
  registers->SetRegister(kAudioRegEarphoneVolume, kEarphoneDefault);
  registers->SetRegister(kAudioRegMicVolume, kMicDefault);
  registers->SetRegister(kAudioRegInputVolume, kInputDefault);
  // Type 4 gets no headset or input status here, in line with SetHeadset and SetInputAudio, which
  // refuse it.
  if (type_ != 4) {
    registers->SetRegister(kAudioRegHeadset, 1);
    registers->SetRegister(kAudioRegInputStatus, 1);
  }
  video->Add(platform::VideoCategory::kVideoInput, kSimCaptureName, kSimCapturePath, xu);
}

void SimAudioMachine::BuildProductXuVariant() {
  product_xu = std::make_shared<SimProductXu>();
  // The channel order is input, earphone, microphone, unlike the order in which the defaults are
  // declared.
  product_xu->SetChannel(0, kInputDefault);
  product_xu->SetChannel(1, kEarphoneDefault);
  product_xu->SetChannel(2, kMicDefault);
  product_xu->SetHeadset(1);
  video->Add(platform::VideoCategory::kVideoInput, kSimCaptureName, kSimCapturePath, product_xu);
}

// Adds no video device: the codec is reached only through the HID chip, as a peripheral on its
// registers.
void SimAudioMachine::BuildAc97Variant() {
  VendorHidChipConfig config = NewerGenerationHidChip();
  // The chip carries the same vendor and product ids that the constructor gave the machine, so
  // both describe one device.
  config.attributes = {kSimVendorChipVendorId, kSimVendorChipProductId, 0x0100};
  hid_chip = std::make_shared<VendorHidChip>(config);
  ac97 = std::make_shared<SimAc97Codec>();
  hid_chip->AttachRegisterPeripheral(ac97);
  machine->hid.AddDevice(kSimVendorChipPath, hid_chip);
}

void SimAudioMachine::BuildModuleVariant(const SimAudioMachineOptions& options) {
  XuVideoConfig config;
  config.unit = XuUnitKind::kNative;
  config.chip_id = 0xB1;
  xu = std::make_shared<XuVideoDevice>(config);
  module = std::make_shared<SimAudioModule>();
  // Here requests arrive as whole byte strings with a reply buffer, not as command and address as
  // in the register variant. The captured reference again keeps the model alive with the device.
  xu->SetCustomHandler(
      [model = module](bool write, std::span<const uint8_t> request, std::span<uint8_t> reply) {
        return model->Command(write, request, reply);
      });
  // The module's registers have one-byte addresses, so only the low byte of the shared 16-bit
  // address is used.
  module->SetRegister(kAudioRegEarphoneVolume & 0xFF, kEarphoneDefault);
  module->SetRegister(kAudioRegMicVolume & 0xFF, kMicDefault);
  module->SetRegister(kAudioRegInputVolume & 0xFF, kInputDefault);
  video->Add(platform::VideoCategory::kVideoInput, kSimCaptureName, kSimCapturePath, xu);
  // Has to come after the module is made, since SetModulePlugged does nothing without one.
  SetModulePlugged(options.with_module);
}

void SimAudioMachine::BuildHidBridgeVariant() {
  // The audio values live in the machine's MCU, which this model is given; that is why the
  // defaults below are written to the MCU and not to the model.
  mcu_audio = std::make_shared<SimMcuAudio>(machine->mcu);
  machine->bridge->Iic().Attach(kSimMcuIicAddress, mcu_audio);
  machine->mcu->SetRegister(kMcuAudioEarphoneVolume, kEarphoneDefault);
  machine->mcu->SetRegister(kMcuAudioMicVolume, kMicDefault);
  machine->mcu->SetRegister(kMcuAudioInputVolume, kInputDefault);
  machine->mcu->SetRegister(kMcuAudioHeadset, 1);
  machine->mcu->SetRegister(kMcuAudioInputStatus, 1);
}

std::shared_ptr<platform::HidBackend> SimAudioMachine::Hid() const {
  // Points at the `hid` member but shares ownership of the whole machine, so a caller holding only
  // the backend keeps the machine alive.
  return std::shared_ptr<platform::HidBackend>(machine, &machine->hid);
}

std::shared_ptr<platform::UsbTreeBackend> SimAudioMachine::Usb() const {
  return std::shared_ptr<platform::UsbTreeBackend>(machine, &machine->usb);
}

void SimAudioMachine::SetModulePlugged(bool plugged) {
  if (!module) return;
  module->SetPlugged(plugged);
  // A non-empty module_port_ means that the module is on the bus. Plugging twice therefore adds
  // one device, and unplugging twice removes it once.
  if (plugged && module_port_.empty()) {
    module_port_ = machine->usb.Plug("usb1", kModulePort, {kModuleVendorId, kModuleProductId, 0, 0},
                                     kUsbSpeedHigh);
  } else if (!plugged && !module_port_.empty()) {
    machine->usb.Unplug(module_port_);
    module_port_.clear();
  }
}

void SimAudioMachine::SetRecording(bool on) {
  if (machine) machine->trace->SetRecording(on);
  if (xu) xu->SetRecording(on);
  if (registers) registers->SetRecording(on);
  if (product_xu) product_xu->SetRecording(on);
  if (module) module->SetRecording(on);
  if (mcu_audio) mcu_audio->SetRecording(on);
}

// Takes one address for each kind of model and writes through the model this variant has. An
// address of 0 means that the model has no such register; when nothing matches, the result is
// false and nothing changes.
bool SimAudioMachine::SetStatus(uint16_t reg_address, uint8_t module_reg, uint8_t mcu_reg,
                                uint8_t value) {
  if (registers && reg_address != 0) {
    registers->SetRegister(reg_address, value);
    return true;
  }
  if (module && module_reg != 0) {
    module->SetRegister(module_reg, value);
    return true;
  }
  if (mcu_audio && mcu_reg != 0) {
    machine->mcu->SetRegister(mcu_reg, value);
    return true;
  }
  return false;
}

bool SimAudioMachine::SetHeadset(uint8_t value) {
  // The product's own unit keeps the headset state outside any register, so it is handled before
  // the address lookup.
  if (product_xu) {
    product_xu->SetHeadset(value);
    return true;
  }
  // Type 4 passes 0 to be refused, and the 0 for the module makes type 3 fail as well.
  return SetStatus(type_ == 4 ? 0 : kAudioRegHeadset, 0, kMcuAudioHeadset, value);
}

// False for types 1 to 4: types 1 and 2 have none of the three models, type 3 gets address 0 for
// its module and type 4 gets address 0 for its registers.
bool SimAudioMachine::SetInputAudio(uint8_t value) {
  return SetStatus(type_ == 4 ? 0 : kAudioRegInputStatus, 0, kMcuAudioInputStatus, value);
}

bool SimAudioMachine::SetController(uint8_t value) {
  return SetStatus(kAudioRegController, kModuleController, kMcuAudioController, value);
}

// The one list behind both Cells and SetCell, so whatever can be listed can also be set by the
// same name. Each entry reads and writes the live model through closures that share its ownership;
// the table itself holds no current values.
std::vector<SimAudioMachine::CellAccess> SimAudioMachine::CellTable() const {
  std::vector<CellAccess> table;
  auto add = [&table](std::string name, uint32_t max, std::function<uint32_t()> get,
                      std::function<void(uint32_t)> set) {
    // The value starts at 0 and is filled in by Cells.
    table.push_back({AudioCell{std::move(name), 0, max}, std::move(get), std::move(set)});
  };
  if (registers) {
    const uint16_t addresses[] = {
        kAudioRegSwitch2,   kAudioRegController,  kAudioRegSwitch,       kAudioRegEarphoneVolume,
        kAudioRegMicVolume, kAudioRegInputVolume, kAudioRegEarphoneMute, kAudioRegMicMute,
        kAudioRegInputMute, kAudioRegHeadset,     kAudioRegInputStatus};
    for (uint16_t a : addresses) {
      // The address is captured by value because the closures outlive this loop.
      add(
          HexName("reg.", a, 4), 0xFF, [m = registers, a] { return m->Register(a); },
          [m = registers, a](uint32_t v) { m->SetRegister(a, static_cast<uint8_t>(v)); });
    }
  }
  if (product_xu) {
    for (size_t c = 0; c < kProductXuChannels; ++c) {
      add(
          "xu.channel" + std::to_string(c), 0xFF, [x = product_xu, c] { return x->Channel(c); },
          [x = product_xu, c](uint32_t v) { x->SetChannel(c, static_cast<uint8_t>(v)); });
    }
    add(
        "xu.headset", 0xFF, [x = product_xu] { return x->Headset(); },
        [x = product_xu](uint32_t v) { x->SetHeadset(static_cast<uint8_t>(v)); });
  }
  if (ac97) {
    for (uint8_t r : {kAc97Headphone, kAc97Mic, kAc97Input}) {
      // Codec registers are 16 bits wide, hence the larger maximum than for the byte cells.
      add(
          HexName("ac97.", r, 2), 0xFFFF, [c = ac97, r] { return c->CodecRegister(r); },
          [c = ac97, r](uint32_t v) { c->SetCodecRegister(r, static_cast<uint16_t>(v)); });
    }
    // This cell belongs to the chip's own memory, not to the codec; the chip is made together with
    // the codec, so testing `ac97` covers both.
    add(
        "i2c.0x90.0x11", 0xFF, [chip = hid_chip] { return chip->Memory().At(0x11); },
        [chip = hid_chip](uint32_t v) { chip->Memory().Set(0x11, static_cast<uint8_t>(v)); });
  }
  if (module) {
    // The explicit uint8_t is needed: a braced list in a range-for must have elements of one type.
    for (uint8_t r : {kModuleController, uint8_t{0x10}, uint8_t{0x11}, uint8_t{0x12}, uint8_t{0x13},
                      uint8_t{0x14}, uint8_t{0x15}}) {
      add(
          HexName("module.", r, 2), 0xFF, [m = module, r] { return m->Register(r); },
          [m = module, r](uint32_t v) { m->SetRegister(r, static_cast<uint8_t>(v)); });
    }
  }
  if (mcu_audio) {
    for (uint8_t r = kMcuAudioSwitch; r <= kMcuAudioInputStatus; ++r) {
      // Leaves out the addresses between the controller and the earphone volume; the registers at
      // both ends of the gap are kept.
      if (r > kMcuAudioController && r < kMcuAudioEarphoneVolume) continue;
      add(
          HexName("mcu.", r, 2), 0xFF, [mcu = machine->mcu, r] { return mcu->Register(r); },
          [mcu = machine->mcu, r](uint32_t v) { mcu->SetRegister(r, static_cast<uint8_t>(v)); });
    }
  }
  return table;
}

std::vector<AudioCell> SimAudioMachine::Cells() const {
  std::vector<AudioCell> cells;
  for (CellAccess& access : CellTable()) {
    // Read at this moment, so the result is a snapshot that does not follow later changes.
    access.cell.value = access.get();
    cells.push_back(std::move(access.cell));
  }
  return cells;
}

bool SimAudioMachine::SetCell(std::string_view name, uint32_t value) {
  for (const CellAccess& access : CellTable()) {
    if (access.cell.name != name) continue;
    // Checked before the setter narrows the number: 0x100 for a byte cell would otherwise be
    // stored as 0. A refused value leaves the cell as it was, and the caller gets the same false
    // as for an unknown name.
    if (value > access.cell.max) return false;
    access.set(value);
    return true;
  }
  return false;
}

// The number in each row is a type as the SimAudioMachine constructor takes it.
std::vector<AudioProfile> AudioProfiles() {
  return {
      {"type0", 0, "register commands (custom command 10) through the block extension unit"},
      {"type1", 1, "the product's own audio extension unit on the capture filter"},
      {"type2", 2, "AC97 codec behind a newer-generation chip on HID"},
      {"type3", 3, "audio module on a hub port, commands through the native extension unit"},
      {"type4", 4, "register commands (custom command 26): controller and switch only"},
      {"type5", 5, "register commands through custom command 26"},
      {"type6", 6, "HID bridge with the audio registers in its MCU"},
      {"unplugged", kNoAudioVariant, "no capture device"},
  };
}

std::optional<AudioProfile> FindAudioProfile(std::string_view name) {
  for (AudioProfile& profile : AudioProfiles()) {
    // Returns a copy, as the list being searched is a temporary that ends with the loop. The name
    // must match exactly, including case.
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

}  // namespace devsim
