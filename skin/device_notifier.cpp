/*
 * Turns two sources of device changes into the same Arrived and Removed signals. ForSystem reads
 * USB notices from a udev monitor whose descriptor wakes a socket notifier; ForSimulation watches
 * a folder and its state file and compares the plugged state with the last one seen. Both return
 * an object even on failure, so callers need ok() to learn whether anything is watched.
 */
#include "skin/device_notifier.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cstring>

#include "devsim/sim_plug_state.h"
#include "platform/linux/udev_ptr.h"

namespace skin {

struct DeviceNotifier::Impl {
  // The system's USB devices.
  platform::UdevPtr udev;
  // Members are destroyed in reverse order: the socket notifier goes before the monitor whose
  // descriptor it watches, and the monitor before its udev context.
  platform::UdevMonitorPtr monitor;
  std::unique_ptr<QSocketNotifier> socket;
  // The simulated device.
  std::unique_ptr<QFileSystemWatcher> watcher;
  std::string sim_dir;
  bool plugged = true;
};

DeviceNotifier::DeviceNotifier(QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>()) {}

DeviceNotifier::~DeviceNotifier() = default;

bool DeviceNotifier::ok() const {
  // The socket is made last in ForSystem, so its presence means that every earlier step succeeded.
  // A folder that could not be watched is absent from directories().
  return impl_->socket != nullptr || (impl_->watcher && !impl_->watcher->directories().isEmpty());
}

std::unique_ptr<DeviceNotifier> DeviceNotifier::ForSystem(QObject* parent) {
  std::unique_ptr<DeviceNotifier> notifier(new DeviceNotifier(parent));
  Impl& impl = *notifier->impl_;
  impl.udev.reset(udev_new());
  if (!impl.udev) return notifier;
  impl.monitor.reset(udev_monitor_new_from_netlink(impl.udev.get(), "udev"));
  // The filter is set before receiving starts, so notices of other subsystems are not queued. The
  // type usb_device leaves out a device's interfaces, which have notices of their own.
  if (!impl.monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(impl.monitor.get(), "usb", "usb_device") <
          0 ||
      udev_monitor_enable_receiving(impl.monitor.get()) < 0) {
    impl.monitor.reset();
    return notifier;
  }
  const int fd = udev_monitor_get_fd(impl.monitor.get());
  if (fd < 0) {
    impl.monitor.reset();
    return notifier;
  }
  impl.socket = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  DeviceNotifier* self = notifier.get();
  connect(impl.socket.get(), &QSocketNotifier::activated, self, [self] {
    // One notice per activation; the socket stays readable while more are queued.
    platform::UdevDevicePtr device(udev_monitor_receive_device(self->impl_->monitor.get()));
    if (!device) return;
    const char* action = udev_device_get_action(device.get());
    // Actions other than add and remove, such as change or bind, emit nothing.
    if (action == nullptr) return;
    if (std::strcmp(action, "add") == 0) emit self->Arrived();
    if (std::strcmp(action, "remove") == 0) emit self->Removed();
  });
  return notifier;
}

std::unique_ptr<DeviceNotifier> DeviceNotifier::ForSimulation(const QString& sim_dir,
                                                              QObject* parent) {
  std::unique_ptr<DeviceNotifier> notifier(new DeviceNotifier(parent));
  Impl& impl = *notifier->impl_;
  impl.sim_dir = sim_dir.toStdString();
  // The starting state is only recorded: a device already unplugged now gives no Removed.
  impl.plugged = devsim::ReadSimPlugged(impl.sim_dir);
  impl.watcher = std::make_unique<QFileSystemWatcher>();
  const QString state_file = QString::fromStdString(devsim::SimPlugStatePath(impl.sim_dir));
  // The folder is watched too, because the state file may not exist yet; its creation shows up as
  // a change of the folder.
  impl.watcher->addPath(sim_dir);
  if (QFileInfo::exists(state_file)) impl.watcher->addPath(state_file);

  DeviceNotifier* self = notifier.get();
  const auto changed = [self, state_file] {
    Impl& state = *self->impl_;
    // The state file is replaced by a rename, which ends the watch on the old file.
    if (!state.watcher->files().contains(state_file) && QFileInfo::exists(state_file)) {
      state.watcher->addPath(state_file);
    }
    const bool plugged = devsim::ReadSimPlugged(state.sim_dir);
    // One replacement of the file can notify through both the folder and the file; the second call
    // finds the state unchanged and stops here.
    if (plugged == state.plugged) return;
    state.plugged = plugged;
    if (plugged) {
      emit self->Arrived();
    } else {
      emit self->Removed();
    }
  };
  connect(impl.watcher.get(), &QFileSystemWatcher::directoryChanged, self, changed);
  connect(impl.watcher.get(), &QFileSystemWatcher::fileChanged, self, changed);
  return notifier;
}

}  // namespace skin
