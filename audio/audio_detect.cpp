#include "audio/audio_detect.h"

#include <array>
#include <mutex>

#include "audio/audio_register_variant.h"
#include "audio/audio_transports.h"
#include "audio/audio_variants.h"
#include "bridge/open_bridge.h"
#include "usbport/usb_tree.h"
#include "vendorlib/filter_discovery.h"

namespace audio {
namespace {

using register_ops::kProductCodeMask;
using register_ops::ReadProductCodeByte;

constexpr uint8_t kProductCodeUnanswered = 0xFF;
constexpr uint32_t kNewGenerationMask = 0xF0;
constexpr uint32_t kNewGeneration = 0xB0;

bool HubHasModuleLocked(AudioContext& audio) {
  if (!audio.environment.usb) return false;
  const auto devices = audio.environment.usb->ListUsbDevices();
  if (!devices) return false;
  for (const platform::UsbDeviceInfo& device : *devices) {
    if (usbport::IsRootHub(device)) continue;
    if (device.vendor_id == kModuleVendorId && device.product_id == kModuleProductId) return true;
  }
  return false;
}

bool FindXuDevicesLocked(AudioContext& audio) {
  if (!audio.environment.video) return false;
  platform::VideoBackend& video = *audio.environment.video;
  bool passed = false;
  for (const platform::VideoDeviceEntry& entry :
       vendorlib::ListCategory(video, platform::VideoCategory::kVideoInput)) {
    std::shared_ptr<platform::CaptureFilter> filter =
        vendorlib::FindFilterByPath(video, platform::VideoCategory::kVideoInput, entry.device_path);
    if (!filter) continue;
    const std::optional<uint32_t> node = vendorlib::ProbeExtensionUnit(
        *filter, kProductXuGuid, vendorlib::ProbeWalk::kUntilAnswered);
    if (!node) continue;
    if (audio.xu.found.size() < kMaxXuControls) audio.xu.found.push_back(filter);
    audio.xu.target = std::move(filter);
    audio.xu.node = *node;
    passed = true;
  }
  return passed;
}

void ReleaseLocked(AudioContext& audio) {
  VariantOf(audio.device_type).release(audio);
  audio.adapter.LibStop();
}

// The variant behind a library that started: chip generation, module, product code.
void ClassifyLibraryDevice(AudioContext& audio) {
  uint32_t chip = 0;
  audio.adapter.LibRegRead(kChipIdentityRegister, 4, chip);
  audio.trace("chipId:0x%X", chip);
  if ((chip & kNewGenerationMask) == kNewGeneration) {
    if (HubHasModuleLocked(audio)) {
      audio.device_type = AudioDeviceType::AUDIO_DEV_MODULE;
      audio.trace("Tavro Module");
    } else {
      audio.device_type = AudioDeviceType::AUDIO_DEV_AC97;
      audio.trace("QB204 Module");
    }
    return;
  }
  std::array<uint8_t, 32> buffer{};
  if (ReadProductCodeByte(audio, kCustomRegister, buffer) == kProductCodeUnanswered) {
    ReadProductCodeByte(audio, kCustomRegister2, buffer);
  }
  switch (buffer[0] & kProductCodeMask) {
    case 0:
    case 1:
      audio.device_type = AudioDeviceType::AUDIO_DEV_REG;
      break;
    case 2:
      audio.device_type = AudioDeviceType::AUDIO_DEV_REG2;
      break;
    case 3:
      audio.device_type = AudioDeviceType::AUDIO_DEV_REG3;
      break;
    default:  // an unknown product: the type stays as it was
      break;
  }
}

}  // namespace

bool TAVRO_Audio_Detect(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  audio.Clock().SleepMs(kSettleDelayMs);
  if (audio.adapter.LibStart() == 0) {
    audio.adapter.LibStop();
    if (FindXuDevicesLocked(audio)) {
      audio.device_type = AudioDeviceType::AUDIO_DEV_XU;
      return true;
    }
    audio.xu.Release();
    return false;
  }
  ClassifyLibraryDevice(audio);
  return true;
}

bool TAVRO_Audio_Open_Hid(AudioContext& audio, uint16_t vendor_id, uint16_t product_id) {
  std::lock_guard lock(audio.operation_mutex);
  audio.Clock().SleepMs(kSettleDelayMs);
  audio.discovery = hid::HidDiscovery{};
  audio.discovery.wanted_vendor_id = vendor_id;
  audio.discovery.wanted_product_id = product_id;
  if (!audio.environment.hid ||
      !bridge::OpenBridge(audio.hid_bridge, audio.discovery, *audio.environment.hid)) {
    hid::CloseHidDevice(audio.hid_bridge.record);
    audio.hid_bridge.staging.Release();
    return false;
  }
  audio.device_type = AudioDeviceType::AUDIO_DEV_HID;
  return true;
}

void TAVRO_Audio_Release(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  ReleaseLocked(audio);
}

int32_t TAVRO_Audio_Get_Product_Kind(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).product_kind(audio);
}

bool HubHasModule(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  return HubHasModuleLocked(audio);
}

bool FindXuDevices(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  return FindXuDevicesLocked(audio);
}

bool FindAudioDevice(AudioContext& audio, std::span<const HidIdentity> identities) {
  if (TAVRO_Audio_Detect(audio)) return true;
  for (const HidIdentity& identity : identities) {
    if (TAVRO_Audio_Open_Hid(audio, identity.vendor_id, identity.product_id)) return true;
  }
  return false;
}

SearchResult SearchAudioDevice(AudioContext& audio, std::span<const HidIdentity> identities) {
  const uint64_t contentions = audio.library->Lock().Contentions();
  if (FindAudioDevice(audio, identities)) return SearchResult::kFound;
  return audio.library->Lock().Contentions() != contentions ? SearchResult::kLibraryBusy
                                                            : SearchResult::kNotFound;
}

}  // namespace audio
