/*
 * Folds a newer set of window changes into an older one and tells whether a set holds any change.
 * An unset optional means the control stays as it is, so a merged set keeps the last value given
 * for each control.
 */
#include "updater_core/view_changes.h"

namespace updater_core {
namespace {

template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& later) {
  if (later) into = later;
}

template <typename T, size_t N>
void TakeEach(std::array<std::optional<T>, N>& into, const std::array<std::optional<T>, N>& later) {
  for (size_t i = 0; i < N; ++i) Take(into[i], later[i]);
}

template <typename T, size_t N>
bool AnySet(const std::array<std::optional<T>, N>& fields) {
  for (const auto& field : fields) {
    if (field) return true;
  }
  return false;
}

}  // namespace

// Call this on the older set: with done at 3 here and 5 in later, 5 remains, while an unset
// later.done keeps 3.
void ViewChanges::MergeFrom(const ViewChanges& later) {
  Take(total, later.total);
  Take(done, later.done);
  Take(progress_range, later.progress_range);
  Take(progress_position, later.progress_position);
  Take(status, later.status);
  Take(percentage, later.percentage);
  Take(activity, later.activity);
  Take(message_line, later.message_line);
  Take(burn_file, later.burn_file);
  Take(title, later.title);
  Take(flash_identity, later.flash_identity);
  Take(versions, later.versions);
  TakeEach(enabled, later.enabled);
  Take(status_tip, later.status_tip);
  Take(panel_enabled, later.panel_enabled);
  Take(queries_enabled, later.queries_enabled);
  Take(device_open, later.device_open);
  Take(device_info, later.device_info);
  Take(hdmi_info, later.hdmi_info);
  Take(dump_file, later.dump_file);
  Take(access_kind, later.access_kind);
  Take(gpio_pin, later.gpio_pin);
  Take(gpio_direction, later.gpio_direction);
  Take(areas, later.areas);
  // A field's change is replaced whole, so a text-only change drops an earlier value and width.
  TakeEach(hex_fields, later.hex_fields);
}

bool ViewChanges::empty() const {
  // Presence counts, not value: false, 0 or an empty device_info is still a change. A member
  // missing here would make a set holding only that member look empty.
  return !(total || done || progress_range || progress_position || status || percentage ||
           activity || message_line || burn_file || title || flash_identity || versions ||
           AnySet(enabled) || status_tip || panel_enabled || queries_enabled || device_open ||
           device_info || hdmi_info || dump_file || access_kind || gpio_pin || gpio_direction ||
           areas || AnySet(hex_fields));
}

}  // namespace updater_core
