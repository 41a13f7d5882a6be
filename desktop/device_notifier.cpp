/*
 * Turns device notices from a watch's file descriptor into Qt signals: the socket notifier fires
 * when the descriptor is readable, and TakeNotices emits one signal per notice.
 */
#include "desktop/device_notifier.h"

#include <QSocketNotifier>

namespace desktop {

DeviceNotifier::DeviceNotifier(std::unique_ptr<platform::DeviceWatch> watch, QObject* parent)
    : QObject(parent), watch_(std::move(watch)) {
  // Without a usable descriptor no notifier is made, and ok() stays false.
  if (!watch_ || watch_->Fd() < 0) return;
  socket_ = std::make_unique<QSocketNotifier>(watch_->Fd(), QSocketNotifier::Read);
  connect(socket_.get(), &QSocketNotifier::activated, this, &DeviceNotifier::TakeNotices);
}

DeviceNotifier::~DeviceNotifier() = default;

bool DeviceNotifier::ok() const {
  return socket_ != nullptr;
}

void DeviceNotifier::TakeNotices() {
  for (const platform::DeviceNotice notice : watch_->Take()) {
    if (notice == platform::DeviceNotice::kArrived) {
      emit Arrived();
    } else {
      emit Removed();
    }
  }
}

}  // namespace desktop
