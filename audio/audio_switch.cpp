/*
 * Runs the switch and exit-notice operations by looking up the row for the context's device type
 * and calling its function, holding the operation mutex from the lookup until the device exchange
 * ends.
 */
#include "audio/audio_switch.h"

#include <mutex>

#include "audio/audio_variants.h"

namespace audio {

bool TAVRO_Audio_Set_HDCP(AudioContext& audio, uint8_t flag) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).switch_set(audio, flag);
}

SwitchCheck SetSwitchAndReadBack(AudioContext& audio, uint8_t flag) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).switch_set_checked(audio, flag);
}

bool TAVRO_Audio_Exit_Notice(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).exit_notice(audio);
}

}  // namespace audio
