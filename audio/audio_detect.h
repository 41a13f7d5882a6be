#pragma once

#include <cstdint>
#include <span>

#include "audio/audio_context.h"

// Which hardware variant is attached, and the channel that reaches it. Each operation takes the
// context's operation lock for its whole run.
namespace audio {

// Waits the settle delay, starts the device library (Video Class, else HID) and tells the
// variant from the chip generation, the module on the USB bus and the product code; without
// the library it looks for the product's extension unit. True when a device was found through
// the library or the extension unit: the device type is then set, or kept for a product code
// of 4 or more. False when neither was found; the type is not changed. Traces "chipId:0x%X",
// "Tavro Module" and "QB204 Module".
bool TAVRO_Audio_Detect(AudioContext& audio);

// Waits the settle delay and opens the HID bridge with these IDs: the device must have at
// least three output value controls, whose staging buffers are made. True when it was opened;
// the type is then 6. On failure everything it opened is closed again.
bool TAVRO_Audio_Open_Hid(AudioContext& audio, uint16_t vendor_id, uint16_t product_id);

// Releases the channels of the current type (the extension-unit target and the kept controls
// for type 1, the HID bridge for type 6) and stops the library. The type keeps its value.
void TAVRO_Audio_Release(AudioContext& audio);

// The product kind: for types 0, 4 and 5 the product code register read with custom command 10
// (type 0) or 26 (types 4, 5), bit 7 cleared (a failed read leaves the address byte 0xA0, so
// 32); 5 for type 1, 7 for type 2, 8 for type 3, 6 for type 6.
int32_t TAVRO_Audio_Get_Product_Kind(AudioContext& audio);

// True when the module 0xEB1A:0x5125 is connected to a port of some hub of the USB tree.
bool HubHasModule(AudioContext& audio);

// Probes every USB capture filter for the product's extension unit. Each filter that answers
// is kept (at most 24) and becomes the target, so the last one in listing order is the target.
// True when at least one answered in this run.
bool FindXuDevices(AudioContext& audio);

// One HID identity of the bridge variant.
struct HidIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

// Finds a device the way the mixer does: TAVRO_Audio_Detect, else TAVRO_Audio_Open_Hid with
// each identity in order. True when one of them found a device.
bool FindAudioDevice(AudioContext& audio, std::span<const HidIdentity> identities);

// How a search for the device ended: found, nothing found, or nothing found while another
// program held the device library's lock (the device may well be there: try again later).
enum class SearchResult { kFound, kNotFound, kLibraryBusy };

// FindAudioDevice, telling a library lock held elsewhere from a missing device.
SearchResult SearchAudioDevice(AudioContext& audio, std::span<const HidIdentity> identities);

}  // namespace audio
