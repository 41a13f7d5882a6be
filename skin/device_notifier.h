#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace skin {

// Device arrival and removal notices for a window: USB devices added to or removed from the
// system (a libudev monitor read through a QSocketNotifier), or, for the simulated device, a
// change of its state folder (the simulated device's "plugged" state, compared with the last
// one seen). Emits one signal per notice, on the thread that made the notifier.
class DeviceNotifier : public QObject {
  Q_OBJECT

 public:
  // Watches the system's USB devices. `ok()` is false when no monitor could be made.
  static std::unique_ptr<DeviceNotifier> ForSystem(QObject* parent = nullptr);
  // Watches the simulated device in `sim_dir`, which must exist (`ok()` is false otherwise).
  // Only a change of the plugged state gives a notice: 1 to 0 Removed, 0 to 1 Arrived.
  static std::unique_ptr<DeviceNotifier> ForSimulation(const QString& sim_dir,
                                                       QObject* parent = nullptr);

  ~DeviceNotifier() override;
  bool ok() const;

 signals:
  void Arrived();
  void Removed();

 private:
  explicit DeviceNotifier(QObject* parent);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skin
