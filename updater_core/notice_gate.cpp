/*
 * Maps notices and timer ends to timer starts or refreshes; while busy_ is set they collapse into
 * held_, which EndBusy trades for one immediate refresh.
 */
#include "updater_core/notice_gate.h"

namespace updater_core {

NoticeGate::Action NoticeGate::HoldIfBusy(Action action) {
  if (!busy_) return action;
  held_ = true;
  return {};
}

NoticeGate::Action NoticeGate::OnArrival(bool device_present) {
  // Tested before device_present, so an arrival during work is held even with a device open.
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

}  // namespace updater_core
