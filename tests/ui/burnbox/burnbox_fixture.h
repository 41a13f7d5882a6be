#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/sim_bridge_session.h"
#include "firmware/updater_context.h"
#include "platform/debug_sink.h"
#include "updater_settings/settings_store.h"
#include "updater_ui/burnbox_window.h"
#include "updater_ui/message_presenter.h"

namespace burnbox_test {

// Records the message boxes and answers the file choosers, without a modal loop.
class RecordingPresenter final : public updater_ui::MessagePresenter {
 public:
  struct Box {
    updater_texts::MessageKind kind;
    QString title;
    QString text;
    bool can_cancel = false;  // a question with OK and Cancel
  };

  void ShowMessage(updater_texts::MessageKind kind, const QString& title,
                   const QString& text) override;
  // Records the question and answers it with `proceed`.
  bool AskToProceed(updater_texts::MessageKind kind, const QString& title,
                    const QString& text) override;
  void ShowAbout(const QString& title, const QString& text) override;
  std::optional<QString> ChooseBurnFile() override { return burn_file; }
  std::optional<QString> ChooseDumpFile() override { return dump_file; }

  // How many boxes with this text were shown.
  int Count(const QString& text) const;

  std::vector<Box> boxes;
  std::vector<QString> abouts;
  std::optional<QString> burn_file;
  std::optional<QString> dump_file;
  bool proceed = true;  // the answer to every question: OK
  // Runs while a box is "open", before it is answered.
  std::function<void(const Box&)> on_message;
};

constexpr uint16_t kVid = 0x1E4E;
constexpr uint16_t kPid = 0x7101;

// The message line after a passed update of the whole flash.
inline const QString kPassText =
    QStringLiteral("The entire flash has been updated, please re-plug the device.");

// The simulated device's own firmware before any update.
inline constexpr const char* kDeviceUsbVersion = "1.0.2.5";
inline constexpr const char* kDeviceMcuVersion = "01.02";

// Several controls, to check each the same way.
using Controls = std::initializer_list<QWidget*>;

// The control id a control carries as object name, for failure messages.
std::string IdOf(const QObject* control);

// A burnbox window on the simulated device, with its images and state folder in a fresh
// temporary folder, short timers, and recorded message boxes.
class BurnboxTest : public ::testing::Test {
 protected:
  BurnboxTest();
  ~BurnboxTest() override;

  void WriteUsbImage(const std::string& version, const std::string& name = "firmware.hex");
  void WriteMcuImage(uint8_t major, uint8_t minor, const std::string& name = "mcu.bin");
  void WriteSettings(const std::string& text);

  // Makes the window on the simulated device with `profile`, shows it, starts it and waits for
  // its first refresh.
  void Open(const std::string& profile = "usb3", bool engineering = false,
            bool wait_for_refresh = true, bool shown = true);
  // The "Open Device" refresh, waited for.
  firmware::RefreshOutcome RefreshAndWait();

  // The update screen's controls and the engineering panel's, by their roles.
  const updater_ui::UpdateScreen& screen() const { return window->update_screen(); }
  const updater_ui::EngineeringControls& panel() const { return window->panel().controls(); }

  // The text a label, field or percentage shows.
  static QString Text(const QWidget* control);
  static bool Enabled(const QWidget* control);
  // A left click in the middle of the control.
  static void Click(QWidget* control);
  // Clicks the control and waits for the worker it starts; its outcome.
  firmware::UpdateOutcome ClickAndWaitForWorker(QWidget* control);
  // Waits in the event loop (at most a few seconds) until `done` holds.
  bool WaitUntil(const std::function<bool()>& done);

  updater_core::UpdaterCore& core() { return window->core(); }
  firmware::UpdaterContext& ctx() { return core().context(); }
  devsim::SimMachine& machine() { return session->Machine(); }

  // Saves the window as burnbox-<name>.png in $CAPTOOLS_SCREENSHOT_DIR.
  void Screenshot(const QString& name);

  std::filesystem::path dir;
  std::filesystem::path images;
  std::filesystem::path sim;
  updater_core::WindowTimings timings{40, 20, 20, 16};
  std::optional<int> dots_per_inch;
  std::vector<devsim::ExchangeFault> sim_faults;  // --sim-fault of the window's device
  updater_settings::MemorySettingsStore store;
  platform::RecordingDebugSink debug;
  RecordingPresenter presenter;
  std::unique_ptr<devsim::SimBridgeSession> session;
  std::unique_ptr<updater_ui::BurnboxWindow> window;
};

}  // namespace burnbox_test
