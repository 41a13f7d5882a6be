/*
 * Maps each audio device type to a row of function pointers and support data, so callers reach the
 * hardware without branching on the type. A caller passes the type to VariantOf and calls through
 * the row it returns. No slot is left out: where a type lacks an operation, the row points to a
 * stub that reports failure or does nothing. Numbers outside the table get a separate fallback row
 * built from the same stubs. The tables are constant, so a lookup takes no lock; the mutex belongs
 * to the callers that go on to use the device.
 */
#include "audio/audio_variants.h"

#include <array>

#include "audio/audio_ac97_variant.h"
#include "audio/audio_hid_variant.h"
#include "audio/audio_module_variant.h"
#include "audio/audio_register_variant.h"
#include "audio/audio_xu_variant.h"

namespace audio {
namespace {

using register_ops::kSwitchRegister;
using register_ops::kSwitchRegister2;

// The row of a register type (0 or 5): every operation through register commands of custom
// command `kCommand`, the switch in register 0x010E.
template <uint8_t kCommand>
constexpr AudioVariant RegisterVariant(AudioDeviceType type, const char* name) {
  // The command is a template argument, so each instantiation is a plain function whose signature
  // fits the slot and needs no command passed at run time. The rows for types 0 and 5 therefore
  // differ only in type, name and the command compiled into their functions.
  return {
      .type = type,
      .name = name,
      .support = {.channels = true,
                  .headset = true,
                  .input = true,
                  .controller = true,
                  .hdcp_switch = true,
                  .max_volume = 0xFF},
      .volume_set = register_ops::VolumeSet<kCommand>,
      .volume_get = register_ops::VolumeGet<kCommand>,
      .mute_set = register_ops::MuteSet<kCommand>,
      .mute_get = register_ops::MuteGet<kCommand>,
      .volume_set_checked = register_ops::VolumeSetChecked<kCommand>,
      .mute_set_checked = register_ops::MuteSetChecked<kCommand>,
      .headset_status = register_ops::HeadsetStatus<kCommand>,
      .input_status = register_ops::InputStatus<kCommand>,
      .controller_status = register_ops::ControllerStatus<kCommand>,
      .switch_set = register_ops::Switch<kCommand, kSwitchRegister>,
      .switch_set_checked = register_ops::SwitchChecked<kCommand, kSwitchRegister>,
      .exit_notice = NoExitNotice,
      .product_kind = register_ops::ProductKind<kCommand>,
      .release = NoChannelToRelease,
  };
}

// One row per device type, in the order of the type numbers.
constexpr std::array<AudioVariant, 7> kVariants{{
    RegisterVariant<kCustomRegister>(AudioDeviceType::AUDIO_DEV_REG, "AUDIO_DEV_REG"),
    {
        .type = AudioDeviceType::AUDIO_DEV_XU,
        .name = "AUDIO_DEV_XU",
        .support = {.channels = true,
                    .headset = true,
                    .input = false,
                    .controller = false,
                    .hdcp_switch = false,
                    .max_volume = 0xFF},
        .volume_set = xu_ops::VolumeSet,
        .volume_get = xu_ops::VolumeGet,
        .mute_set = xu_ops::MuteSet,
        .mute_get = xu_ops::MuteGet,
        .volume_set_checked = xu_ops::VolumeSetChecked,
        .mute_set_checked = xu_ops::MuteSetChecked,
        .headset_status = xu_ops::HeadsetStatus,
        .input_status = NoStatusRead,
        .controller_status = NoStatusRead,
        .switch_set = NoSwitch,
        .switch_set_checked = NoSwitchCheck,
        .exit_notice = NoExitNotice,
        .product_kind = FixedProductKind<5>,
        .release = xu_ops::Release,
    },
    {
        .type = AudioDeviceType::AUDIO_DEV_AC97,
        .name = "AUDIO_DEV_AC97",
        .support = {.channels = true,
                    .headset = false,
                    .input = false,
                    .controller = false,
                    .hdcp_switch = true,
                    .max_volume = 31},
        .volume_set = ac97_ops::VolumeSet,
        .volume_get = ac97_ops::VolumeGet,
        .mute_set = ac97_ops::MuteSet,
        .mute_get = ac97_ops::MuteGet,
        .volume_set_checked = ac97_ops::VolumeSetChecked,
        .mute_set_checked = ac97_ops::MuteSetChecked,
        .headset_status = NoStatusRead,
        .input_status = NoStatusRead,
        .controller_status = NoStatusRead,
        .switch_set = ac97_ops::Switch,
        .switch_set_checked = ac97_ops::SwitchChecked,
        .exit_notice = NoExitNotice,
        .product_kind = FixedProductKind<7>,
        .release = NoChannelToRelease,
    },
    {
        .type = AudioDeviceType::AUDIO_DEV_MODULE,
        .name = "AUDIO_DEV_MODULE",
        .support = {.channels = true,
                    .headset = false,
                    .input = false,
                    .controller = true,
                    .hdcp_switch = false,
                    .max_volume = 0xFF},
        .volume_set = module_ops::VolumeSet,
        .volume_get = module_ops::VolumeGet,
        .mute_set = module_ops::MuteSet,
        .mute_get = module_ops::MuteGet,
        .volume_set_checked = module_ops::VolumeSetChecked,
        .mute_set_checked = module_ops::MuteSetChecked,
        .headset_status = NoStatusRead,
        .input_status = NoStatusRead,
        .controller_status = module_ops::ControllerStatus,
        .switch_set = NoSwitch,
        .switch_set_checked = NoSwitchCheck,
        .exit_notice = NoExitNotice,
        .product_kind = FixedProductKind<8>,
        .release = NoChannelToRelease,
    },
    {
        .type = AudioDeviceType::AUDIO_DEV_REG2,
        .name = "AUDIO_DEV_REG2",
        .support = {.channels = false,
                    .headset = false,
                    .input = false,
                    .controller = true,
                    .hdcp_switch = true,
                    .max_volume = 0xFF},
        .volume_set = NoChannelSet,
        .volume_get = NoChannelGet,
        .mute_set = NoChannelSet,
        .mute_get = NoChannelGet,
        .volume_set_checked = NoChannelCheck,
        .mute_set_checked = NoChannelCheck,
        .headset_status = NoStatusRead,
        .input_status = NoStatusRead,
        .controller_status = register_ops::ControllerStatus<kCustomRegister2>,
        .switch_set = register_ops::Switch<kCustomRegister2, kSwitchRegister2>,
        .switch_set_checked = register_ops::SwitchChecked<kCustomRegister2, kSwitchRegister2>,
        .exit_notice = NoExitNotice,
        .product_kind = register_ops::ProductKind<kCustomRegister2>,
        .release = NoChannelToRelease,
    },
    RegisterVariant<kCustomRegister2>(AudioDeviceType::AUDIO_DEV_REG3, "AUDIO_DEV_REG3"),
    {
        .type = AudioDeviceType::AUDIO_DEV_HID,
        .name = "AUDIO_DEV_HID",
        .support = {.channels = true,
                    .headset = true,
                    .input = true,
                    .controller = true,
                    .hdcp_switch = true,
                    .max_volume = 0xFF},
        .volume_set = hid_ops::VolumeSet,
        .volume_get = hid_ops::VolumeGet,
        .mute_set = hid_ops::MuteSet,
        .mute_get = hid_ops::MuteGet,
        .volume_set_checked = hid_ops::VolumeSetChecked,
        .mute_set_checked = hid_ops::MuteSetChecked,
        .headset_status = hid_ops::HeadsetStatus,
        .input_status = hid_ops::InputStatus,
        .controller_status = hid_ops::ControllerStatus,
        .switch_set = hid_ops::Switch,
        .switch_set_checked = hid_ops::SwitchChecked,
        .exit_notice = hid_ops::ExitNotice,
        .product_kind = FixedProductKind<6>,
        .release = hid_ops::Release,
    },
}};

// What a value that is no device type gets: the operations fail without touching the device.
constexpr AudioVariant kUnknownVariant{
    .type = AudioDeviceType::AUDIO_DEV_REG,  // not looked at: VariantOf never matches this row
    .name = "unknown",
    .support = {},
    .volume_set = NoChannelSet,
    .volume_get = NoChannelGet,
    .mute_set = NoChannelSet,
    .mute_get = NoChannelGet,
    .volume_set_checked = NoChannelCheck,
    .mute_set_checked = NoChannelCheck,
    .headset_status = NoStatusRead,
    .input_status = NoStatusRead,
    .controller_status = NoStatusRead,
    .switch_set = NoSwitch,
    .switch_set_checked = NoSwitchCheck,
    .exit_notice = NoExitNotice,
    .product_kind = NoProductKind,
    .release = NoChannelToRelease,
};

// The rows stand at the index of their type's number, so VariantOf can index the table.
constexpr bool RowsFollowTheTypeNumbers() {
  for (size_t i = 0; i < kVariants.size(); ++i) {
    // If the rows of types 2 and 3 were swapped, index 2 would hold type 3 and the check would
    // fail here.
    if (static_cast<size_t>(kVariants[i].type) != i) return false;
  }
  return true;
}
// Moving a row breaks the build instead of sending one type's commands to another's hardware. The
// check covers order only: a new type numbered 7 without a row would still compile and get the
// fallback row.
static_assert(RowsFollowTheTypeNumbers(), "each row must stand at its type's number");

}  // namespace

// The returned reference points into a constant table that lives as long as the program, so
// callers may keep it.
const AudioVariant& VariantOf(AudioDeviceType type) {
  const auto number = static_cast<int32_t>(type);
  // The enum can hold any int32_t, so the number is tested before it is used as an index. With
  // seven rows, 6 is the last valid number; 7 and -1 both end at the fallback row.
  if (number < 0 || static_cast<size_t>(number) >= kVariants.size()) return kUnknownVariant;
  return kVariants[static_cast<size_t>(number)];
}

// The span follows type-number order and leaves out the fallback row, so a loop over it meets real
// device types only.
std::span<const AudioVariant> AudioVariants() {
  return kVariants;
}

// Goes through VariantOf, so a number outside the table gives "unknown" and never a null pointer.
const char* AudioDeviceTypeName(AudioDeviceType type) {
  return VariantOf(type).name;
}

// Reads the table only and needs no context. The limits differ by row: AC97 volumes end at 31, and
// type 4 has a controller and a switch but no channels.
AudioSupport SupportOf(AudioDeviceType type) {
  return VariantOf(type).support;
}

// Fills both the volume and the mute set slots, which share one signature. The false looks the
// same as a failed write; the row's support data tells the two apart.
bool NoChannelSet(AudioContext&, const ChannelMap&, uint8_t) {
  return false;
}

// The output reference is left untouched, so a caller that ignores the result keeps whatever its
// variable held before.
bool NoChannelGet(AudioContext&, const ChannelMap&, uint8_t&) {
  return false;
}

// Returns the default result, whereas a failed write in the register variants comes back with
// `prepared` set.
ChannelCheck NoChannelCheck(AudioContext&, const ChannelMap&, uint8_t) {
  return {};
}

// Serves the headset, input and controller slots alike. The status keeps its old value, unlike a
// failed HID read, which stores 0.
bool NoStatusRead(AudioContext&, uint8_t&) {
  return false;
}

// Stands in for types 1 and 3 and for the fallback row; the flag is dropped and nothing is sent.
bool NoSwitch(AudioContext&, uint8_t) {
  return false;
}

// The default result has `sent`, `read` and `kept` false and `flag` 0. That 0 does not mean the
// switch is off, so look at `read` before using `flag`.
SwitchCheck NoSwitchCheck(AudioContext&, uint8_t) {
  return {};
}

// Fills the slot in every row except type 6, so a false from those types is the normal answer, not
// a transfer error.
bool NoExitNotice(AudioContext&) {
  return false;
}

// Used by the fallback row only. A 0 does not prove an unknown type: a register variant whose
// product code byte is 0x80 also gives 0 once bit 7 is masked off.
int32_t NoProductKind(AudioContext&) {
  return 0;
}

// Lets callers invoke `release` on any row without testing for null first; types that use it have
// nothing to close here.
void NoChannelToRelease(AudioContext&) {}

}  // namespace audio
