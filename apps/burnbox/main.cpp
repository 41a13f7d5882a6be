// burnbox: the firmware updater of the USB HDMI capture device, as a desktop window.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "apps/burnbox/options.h"
#include "apps/cli_common/sim_options.h"
#include "platform/debug_sink.h"
#include "platform/single_instance_lock.h"
#include "skin/device_notifier.h"
#include "updater_settings/settings.h"
#include "updater_settings/updater_options.h"
#include "updater_ui/burnbox_window.h"
#include "updater_ui/qt_settings_store.h"
#include "updater_ui/skin_style.h"

namespace {

int RunWindow(const burnbox_app::BurnboxArgs& args) {
  updater_settings::Settings settings;
  updater_settings::LoadSettings(settings, args.dir);
  const std::string sim_dir = args.sim_dir.empty() ? cli::DefaultSimDirectory() : args.sim_dir;
  std::string error;
  std::unique_ptr<updater_ui::DeviceHost> host =
      args.simulate
          ? updater_ui::DeviceHost::ForSimulation(
                args.profile, sim_dir, updater_settings::WantedVendorId(settings),
                updater_settings::WantedProductId(settings), updater_ui::SimTime::kRealTime, error)
          : updater_ui::DeviceHost::ForSystem();
  if (!host) {
    std::fprintf(stderr, "burnbox: %s\n", error.c_str());
    return 1;
  }
  updater_ui::QtSettingsStore store(
      QString::fromLatin1(updater_settings::kStoreCompany.data()),
      QString::fromLatin1(updater_settings::kStoreApplication.data()));
  platform::StderrDebugSink stderr_sink;
  platform::NullDebugSink null_sink;
  platform::DebugSink& debug =
      args.verbose ? static_cast<platform::DebugSink&>(stderr_sink) : null_sink;

  updater_ui::BurnboxWindowOptions options;
  options.directory = args.dir;
  options.engineering = args.engineering;
  updater_ui::BurnboxWindow window(*host, store, debug, options);
  auto notifier = args.simulate
                      ? skin::DeviceNotifier::ForSimulation(QString::fromLocal8Bit(sim_dir.c_str()))
                      : skin::DeviceNotifier::ForSystem();
  if (!notifier->ok()) {
    std::fprintf(stderr,
                 "burnbox: device arrivals and removals cannot be watched; use \"Open Device\"\n");
  }
  window.SetDeviceNotifier(std::move(notifier));
  window.show();
  QTimer::singleShot(0, &window, &updater_ui::BurnboxWindow::Start);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (burnbox_app::WantsHelp(argc, argv)) {
    std::fputs(burnbox_app::HelpText().c_str(), stdout);
    return 0;
  }
  if (burnbox_app::WantsVersion(argc, argv)) {
    std::fputs(burnbox_app::VersionText().c_str(), stdout);
    return 0;
  }
  // One burnbox per user: a second start ends at once, silently.
  const platform::SingleInstanceLock instance("burnbox");
  if (instance.already_running()) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("burnbox"));
  // The message boxes, menus and file choosers share the window's dark skin.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(updater_ui::style::DarkPalette());
  std::string error;
  const auto args = burnbox_app::ParseBurnboxArgs(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "burnbox: %s\n\n%s", error.c_str(), burnbox_app::HelpText().c_str());
    return 64;
  }
  return RunWindow(*args);
}
