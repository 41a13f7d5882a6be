// burnbox: the firmware updater of the USB HDMI capture device, as a desktop window.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "apps/burnbox/options.h"
#include "apps/cli_common/signal_guard.h"
#include "apps/cli_common/text_safety.h"
#include "apps/device_session/bridge_session.h"
#include "desktop/app_identity.h"
#include "desktop/bring_to_front.h"
#include "desktop/device_notifier.h"
#include "desktop/raise_channel.h"
#include "desktop/settings_store.h"
#include "desktop/translations.h"
#include "platform/debug_sink.h"
#include "platform/linux/signal_fd.h"
#include "platform/single_instance_lock.h"
#include "updater_settings/settings.h"
#include "updater_settings/updater_options.h"
#include "updater_ui/burnbox_window.h"
#include "updater_ui/skin_style.h"

namespace {

// How the window answers SIGINT, SIGTERM and SIGHUP: at once when idle; during an update the
// running pass finishes first, and a second signal ends the program at once.
class SignalAnswer {
 public:
  SignalAnswer(platform::SignalFd& signal_fd, updater_ui::BurnboxWindow& window)
      : signals_(signal_fd), window_(window) {
    if (signals_.Fd() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signals_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Answer(); });
  }
  // The exit status the signal gave the program (0: none came).
  int status() const { return status_; }

 private:
  void Answer() {
    while (const int signal = signals_.Take()) {
      const std::string name = cli::SignalName(signal);
      if (status_ != 0) {
        std::fprintf(stderr,
                     "burnbox: %s again: stopped at once; the device may need the update again\n",
                     name.c_str());
        platform::SignalFd::EndBy(signal);
      }
      status_ = 128 + signal;
      // A message box that is open is answered first; the window is asked once its loop has
      // returned.
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
      QTimer::singleShot(0, &window_, [this, name] { Stop(name); });
    }
  }

  void Stop(const std::string& name) {
    if (window_.StopForSignal(name)) return;
    std::fprintf(stderr,
                 "burnbox: %s: the update cannot be stopped safely; it ends when its running "
                 "pass has finished\n",
                 name.c_str());
    status_ = 1;
  }

  platform::SignalFd& signals_;
  updater_ui::BurnboxWindow& window_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int status_ = 0;
};

// `lock_path`: the single-instance lock this copy holds (empty: none), beside which a second
// start finds the socket that brings the window to the front.
int RunWindow(const burnbox_app::BurnboxArgs& args, platform::SignalFd& signal_fd,
              const std::string& lock_path) {
  updater_settings::Settings settings;
  updater_settings::LoadSettings(settings, args.dir);
  std::string error;
  std::unique_ptr<platform::DeviceSession> session = app_session::OpenUpdaterSession(
      args.session, updater_settings::WantedVendorId(settings),
      updater_settings::WantedProductId(settings), app_session::SimTime::kRealTime, error);
  if (!session) {
    std::fprintf(stderr, "burnbox: %s\n", error.c_str());
    return 1;
  }
  desktop::SettingsStore store(updater_settings::kStoreCompany,
                               updater_settings::kStoreApplication);
  platform::StderrDebugSink stderr_sink;
  platform::NullDebugSink null_sink;
  platform::DebugSink& debug =
      args.verbose ? static_cast<platform::DebugSink&>(stderr_sink) : null_sink;

  updater_ui::BurnboxWindowOptions options;
  options.directory = args.dir;
  options.engineering = args.engineering;
  updater_ui::BurnboxWindow window(*session, store, debug, options);
  auto notifier = std::make_unique<desktop::DeviceNotifier>(session->Watch());
  if (!notifier->ok()) {
    std::fprintf(stderr,
                 "burnbox: device arrivals and removals cannot be watched; use \"Open Device\"\n");
  }
  window.SetDeviceNotifier(std::move(notifier));
  SignalAnswer answer(signal_fd, window);
  const desktop::RaiseServer raise_server(
      desktop::RaiseSocketPath(lock_path),
      [&window](const desktop::RaiseRequest& request) { desktop::BringToFront(window, request); });
  if (!raise_server.problem().isEmpty()) {
    std::fprintf(stderr, "burnbox: a second start cannot bring this window to the front (%s)\n",
                 cli::TerminalSafe(raise_server.problem().toStdString()).c_str());
  }
  window.show();
  QTimer::singleShot(0, &window, &updater_ui::BurnboxWindow::Start);
  const int status = QApplication::exec();
  return answer.status() != 0 ? answer.status() : status;
}

}  // namespace

int main(int argc, char** argv) {
  if (burnbox_app::AnswerInformationOptions(argc, argv)) return 0;
  // Before any thread starts: the signals arrive as events of the window's loop.
  platform::SignalFd signal_fd;
  // One burnbox per user: a second start brings the running window to the front and ends.
  const platform::SingleInstanceLock instance("burnbox");
  if (instance.already_running()) {
    desktop::HandOverToRunningCopy(argc, argv, instance.path());
    return 0;
  }
  if (!instance.held()) std::fprintf(stderr, "burnbox: %s\n", instance.problem().c_str());

  QApplication app(argc, argv);
  desktop::SetAppIdentity(desktop::kBurnboxIdentity);
  const desktop::Translations translations;
  // The message boxes, menus and file choosers share the window's dark skin.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(updater_ui::style::DarkPalette());
  std::string error;
  const auto args = burnbox_app::ParseBurnboxArgs(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "burnbox: %s\n\n%s", error.c_str(), burnbox_app::HelpText().c_str());
    return 64;
  }
  return RunWindow(*args, signal_fd, instance.path());
}
