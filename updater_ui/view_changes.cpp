/*
 * Folds a later set of view changes into an earlier one, field by field, and tells whether a set
 * holds any change.
 */
#include "updater_ui/view_changes.h"

namespace updater_ui {
namespace {

// An unset later field keeps the earlier value: 10 followed by 20 gives 20, and 10 followed by
// nothing stays 10.
template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& later) {
  if (later) into = later;
}

template <typename T>
bool Set(const std::optional<T>& field) {
  return field.has_value();
}

}  // namespace

// A new field must be added here and in empty(), or its changes are lost in a merge or go
// unnoticed.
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
  for (size_t i = 0; i < enabled.size(); ++i) Take(enabled[i], later.enabled[i]);
}

bool ViewChanges::empty() const {
  for (const auto& command : enabled) {
    if (command) return false;
  }
  return !(Set(total) || Set(done) || Set(progress_range) || Set(progress_position) ||
           Set(status) || Set(percentage) || Set(activity) || Set(message_line) || Set(burn_file) ||
           Set(title) || Set(flash_identity) || Set(versions));
}

}  // namespace updater_ui
