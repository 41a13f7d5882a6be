// tonebox: the desktop audio mixer of the capture device.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "apps/cli_common/sim_options.h"
#include "apps/tonebox/tonebox_options.h"
#include "devsim/sim_plug_state.h"
#include "devsim/sim_plug_watch.h"
#include "mixer_ui/audio_device.h"
#include "mixer_ui/mixer_app.h"
#include "mixer_ui/qsettings_store.h"
#include "platform/clock.h"
#include "platform/linux/udev_device_watch.h"
#include "platform/single_instance_lock.h"
#include "skin/device_notifier.h"
#include "vendorlib/library_adapter.h"

namespace {

// --help and --version answer before anything else, also without a display or with another
// copy running.
bool AnswerInformationOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(tonebox_app::ToneboxHelpText().c_str(), stdout);
      return true;
    }
    if (arg == "--version") {
      std::fputs(tonebox_app::ToneboxVersionText().c_str(), stdout);
      return true;
    }
  }
  return false;
}

std::unique_ptr<mixer::AudioDevice> MakeDevice(const tonebox_app::ToneboxOptions& options,
                                               const std::string& sim_dir) {
  if (!options.simulate) return std::make_unique<mixer::SystemAudioDevice>();
  mixer::SimulatedDeviceOptions simulated;
  simulated.type = options.sim_type;
  simulated.sim_dir = sim_dir;
  simulated.clock = std::make_shared<platform::RealClock>();
  // The simulated device answers at once; a busy machine must not turn that into a time-out.
  simulated.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  std::string error;
  auto device = std::make_unique<mixer::SimulatedAudioDevice>(std::move(simulated), error);
  if (!error.empty()) std::fprintf(stderr, "tonebox: %s\n", error.c_str());
  return device;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerInformationOptions(argc, argv)) return 0;
  const platform::SingleInstanceLock instance("tonebox");
  if (instance.already_running()) return 0;

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tonebox"));
  QApplication::setDesktopFileName(QStringLiteral("io.captools.tonebox"));
  std::string error;
  const auto options = tonebox_app::ParseToneboxOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "tonebox: %s\n(try tonebox --help)\n", error.c_str());
    return 64;
  }

  const std::string sim_dir =
      options->sim_dir.empty() ? cli::DefaultSimDirectory() : options->sim_dir;
  mixer::MixerAppParts parts;
  parts.device = MakeDevice(*options, sim_dir);
  parts.store = std::make_unique<mixer::QSettingsStore>(mixer::MixerSettingsStore());
  parts.setting_directory = options->setting_directory;
  std::unique_ptr<platform::DeviceWatch> watch;
  if (options->simulate) {
    watch = std::make_unique<devsim::SimPlugWatch>(sim_dir, devsim::ReadSimPlugged(sim_dir));
  } else {
    watch = std::make_unique<platform::UdevDeviceWatch>();
  }
  parts.notifier = std::make_unique<skin::DeviceNotifier>(std::move(watch));

  mixer::MixerApp mixer_app(std::move(parts));
  mixer_app.Start();
  const int status = QApplication::exec();
  mixer_app.Shutdown();
  return status;
}
