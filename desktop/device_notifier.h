#pragma once

#include <QObject>
#include <memory>

#include "platform/device_session.h"

class QSocketNotifier;

namespace desktop {

// Device arrival and removal notices for a window: the device session's watch (the system's
// USB devices, or the simulated device's plugged state) read through a QSocketNotifier. Emits
// one signal per notice, on the thread that made the notifier.
class DeviceNotifier : public QObject {
  Q_OBJECT

 public:
  explicit DeviceNotifier(std::unique_ptr<platform::DeviceWatch> watch, QObject* parent = nullptr);
  ~DeviceNotifier() override;

  // False when nothing can be watched.
  bool ok() const;

 signals:
  void Arrived();
  void Removed();

 private:
  void TakeNotices();

  std::unique_ptr<platform::DeviceWatch> watch_;
  std::unique_ptr<QSocketNotifier> socket_;
};

}  // namespace desktop
