/*
 * Decides how to act on device arrivals, removals and timer ticks. While busy_ is set an event
 * only sets held_, so however many come in, EndBusy answers them with a single {0, true}, the
 * action OnTimer gives when idle.
 */
#include "updater_ui/notice_gate.h"

namespace updater_ui {

NoticeGate::Action NoticeGate::HoldIfBusy(Action action) {
  if (!busy_) return action;
  held_ = true;
  return {};
}

NoticeGate::Action NoticeGate::OnArrival(bool device_present) {
  // Tested before device_present: an arrival during busy work is held even with a device present.
  if (busy_) return HoldIfBusy({});
  if (device_present) return {};
  return {timings_.arrival_ms, false};
}

NoticeGate::Action NoticeGate::OnRemoval() {
  return HoldIfBusy({timings_.removal_ms, false});
}

NoticeGate::Action NoticeGate::OnTimer() {
  return HoldIfBusy({0, true});
}

NoticeGate::Action NoticeGate::EndBusy() {
  busy_ = false;
  if (!held_) return {};
  held_ = false;
  return {0, true};
}

int CaptionHeightForDpi(int dots_per_inch) {
  switch (dots_per_inch) {
    case 96:
      return 32;
    case 120:
      return 40;
    case 144:
      return 48;
    case 168:
      return 56;
    case 192:
      return 64;
    default:
      return 32;
  }
}

}  // namespace updater_ui
