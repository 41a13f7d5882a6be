// tonebox: the desktop audio mixer of the capture device.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/cli_common/text_safety.h"
#include "apps/device_session/audio_session.h"
#include "apps/tonebox/tonebox_options.h"
#include "desktop/app_identity.h"
#include "desktop/bring_to_front.h"
#include "desktop/device_notifier.h"
#include "desktop/raise_channel.h"
#include "desktop/settings_store.h"
#include "desktop/translations.h"
#include "mixer_core/mixer_settings.h"
#include "mixer_ui/mixer_app.h"
#include "platform/single_instance_lock.h"
#include "vendorlib/library_adapter.h"

int main(int argc, char** argv) {
  if (tonebox_app::AnswerInformationOptions(argc, argv)) return 0;
  // One tonebox per user: a second start brings the running window to the front and ends.
  const platform::SingleInstanceLock instance("tonebox");
  if (instance.already_running()) {
    desktop::HandOverToRunningCopy(argc, argv, instance.path());
    return 0;
  }

  QApplication application(argc, argv);
  desktop::SetAppIdentity(desktop::kToneboxIdentity);
  const desktop::Translations translations;
  std::string error;
  const auto options = tonebox_app::ParseToneboxOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "tonebox: %s\n(try tonebox --help)\n", error.c_str());
    return 64;
  }

  // The device is chosen here, once: a simulated device whose state folder cannot be used
  // stops the program before its window opens.
  mixer::MixerAppParts parts;
  parts.session =
      app_session::OpenMixerSession(options->session, {}, app_session::SimTime::kRealTime, error);
  if (!parts.session) {
    std::fprintf(stderr, "tonebox: %s\n", cli::TerminalSafe(error).c_str());
    return 1;
  }
  parts.device_options.wait = options->session.wait;
  if (options->session.simulate || !options->session.replay_file.empty()) {
    // The simulated device (or a recording) answers at once; a busy machine must not turn
    // that into a time-out.
    parts.device_options.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  }
  parts.store =
      std::make_unique<desktop::SettingsStore>(mixer::kSettingsFolder, mixer::kSettingsFile);
  parts.setting_directory = options->setting_directory;
  parts.notifier = std::make_unique<desktop::DeviceNotifier>(parts.session->Watch());

  mixer::MixerApp mixer_app(std::move(parts));
  const desktop::RaiseServer raise_server(desktop::RaiseSocketPath(instance.path()),
                                          [&mixer_app](const desktop::RaiseRequest& request) {
                                            desktop::BringToFront(mixer_app.window(), request);
                                          });
  if (!raise_server.problem().isEmpty()) {
    std::fprintf(stderr, "tonebox: a second start cannot bring this window to the front (%s)\n",
                 cli::TerminalSafe(raise_server.problem().toStdString()).c_str());
  }
  mixer_app.Start();
  const int status = QApplication::exec();
  mixer_app.Shutdown();
  return status;
}
