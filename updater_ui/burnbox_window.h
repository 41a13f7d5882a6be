#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "desktop/device_notifier.h"
#include "desktop/qt_language.h"
#include "desktop/qt_ui_thread.h"
#include "desktop/skinned_window.h"
#include "platform/debug_sink.h"
#include "platform/device_session.h"
#include "skin/bitmap_picture.h"
#include "skin/dialog_units.h"
#include "skin/image_button.h"
#include "updater_core/updater_core.h"
#include "updater_settings/settings_store.h"
#include "updater_ui/accessible_fields.h"
#include "updater_ui/engineering_panel.h"
#include "updater_ui/message_line.h"
#include "updater_ui/message_presenter.h"
#include "updater_ui/skin_style.h"

namespace updater_ui {

struct BurnboxWindowOptions {
  std::string directory = ".";  // the firmware images and setting.cfg
  bool engineering = false;     // show the engineering panel below the update screen
  updater_core::WindowTimings timings;
  // The screen's dots per inch for the title strip; nothing: the window's screen.
  std::optional<int> dots_per_inch;
};

// The update screen's controls; each carries its control id as object name.
struct UpdateScreen {
  QLabel* title = nullptr;                     // 1066
  skin::CBitmapPicture* logo = nullptr;        // 1075
  style::TitleButton* minimise = nullptr;      // 1079
  style::TitleButton* close = nullptr;         // 1074
  skin::CBitmapPicture* background = nullptr;  // 1073
  QLabel* usb_device = nullptr;                // 1041
  QLabel* usb_file = nullptr;                  // 1040
  QLabel* mcu_device = nullptr;                // 1056
  QLabel* mcu_file = nullptr;                  // 1057
  PercentageField* percentage = nullptr;       // 1076
  MessageLine* message = nullptr;              // 1059
  QLabel* activity = nullptr;                  // 1077
  style::SkinButton* update = nullptr;         // 1058
  skin::CImageButton* exit = nullptr;          // 1065, hidden
  std::array<QLabel*, 2> captions{};           // 1067, 1070: "USB firmware", "MCU firmware"
  std::array<QLabel*, 4> version_captions{};   // 1068, 1069, 1071, 1072: "Current Version: "...
};

// burnbox's window: a fixed-size, frameless, dark window with its own title strip (dragged
// anywhere in it, a context menu with "Close" and "About"), the firmware versions of the
// device and of the image files, the Update command with its progress, and, as a developer
// view, the engineering panel below. It only shows what the updater's core publishes and hands
// the user's commands to it.
// How often the engineering panel's pass meter changes at most, in milliseconds.
constexpr int kPassMeterIntervalMs = 250;

class BurnboxWindow : public desktop::SkinnedWindow,
                      public updater_core::ViewTarget,
                      public updater_core::BoxPresenter,
                      public updater_core::UpdaterEvents {
  Q_OBJECT

 public:
  BurnboxWindow(platform::DeviceSession& session, updater_settings::SettingsStore& store,
                platform::DebugSink& debug, const BurnboxWindowOptions& options,
                MessagePresenter* presenter = nullptr, QWidget* parent = nullptr);
  ~BurnboxWindow() override;

  // The initialisation: setting.cfg, the device IDs, the first refresh. It waits until the
  // window is on the screen (placed by the window system), so that the refresh's messages open
  // over it.
  void Start();
  // A signal asks burnbox to end: at once when idle; during an update or burn once its
  // running pass has finished (the window says so meanwhile). True when it ends at once.
  bool StopForSignal(const std::string& signal_name);
  // Takes the device arrival and removal notices of `notifier`.
  void SetDeviceNotifier(std::unique_ptr<desktop::DeviceNotifier> notifier);

  updater_core::UpdaterCore& core() { return *core_; }
  const UpdateScreen& update_screen() const { return screen_; }
  EngineeringPanel& panel() { return *panel_; }
  // The title strip's context menu ("Close", "About"), also on Alt+Space.
  std::unique_ptr<QMenu> CreateTitleMenu() override;

  // Ends the program as the hidden "Close" does (stores the area choice), whatever the
  // close button's state: after the refresh's port and mode messages.
  void EndProgram();

  // updater_core::ViewTarget
  void ApplyChanges(const updater_core::ViewChanges& changes) override;
  // updater_core::BoxPresenter: the core's message boxes, shown by the presenter.
  bool ShowBox(const updater_texts::MessageBox& box) override;
  // updater_core::UpdaterEvents
  void OnRefreshFinished(firmware::RefreshOutcome outcome) override;
  void OnWorkerFinished(firmware::UpdateOutcome outcome) override;
  void OnProgramEndRequested() override;

 signals:
  void Closed();
  // A refresh, or a worker's update, burn, dump or reading, has ended.
  void RefreshFinished(firmware::RefreshOutcome outcome);
  void WorkerFinished(firmware::UpdateOutcome outcome);
  // A result was announced to screen readers as an alert, with this text.
  void Announced(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildUpdateScreen(const skin::DialogUnits& units);
  void ConnectPanel();
  // Widens the update screen's texts a translation or a wider font does not fit.
  void FitTexts();
  // Sizes the window to the update screen and, when shown, the panel below it at its size hint.
  void FitToPanel();
  // Widens the update screen's artwork and title strip by `extra` pixels of a wider window.
  void StretchUpdateScreen(int extra);
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  int ScreenDotsPerInch() const;
  void ShowAbout();
  void CloseAsCancel();
  void SetCloseEnabled(bool enabled);
  void ApplyEnabled(const updater_core::ViewChanges& changes);
  void ApplyPanelTexts(const updater_core::ViewChanges& changes);
  void ApplyPanelState(const updater_core::ViewChanges& changes);
  void ApplyHexFields(const updater_core::ViewChanges& changes);
  // What the panel's access fields hold, for Write, Read and Set GPIO.
  updater_core::engineering::AccessInputs AccessInputs() const;
  void ChooseBurnFile();
  void ChooseDumpFile();
  void AreasClicked();
  void StopWatching();

  desktop::QtLanguage language_;
  std::unique_ptr<MessagePresenter> own_presenter_;
  MessagePresenter* presenter_;
  UpdateScreen screen_;
  EngineeringPanel* panel_ = nullptr;
  // Declared before the core: work the core posted dies with it, after the core.
  desktop::QtUiThread ui_thread_;
  std::unique_ptr<updater_core::UpdaterCore> core_;
  std::unique_ptr<desktop::DeviceNotifier> notifier_;
  QSize screen_size_;  // the update screen's
  // The places of the update screen's parts that follow the window's width, as laid out.
  struct StretchBase {
    QRect background;
    QRect title;
    QPoint minimise;
    QPoint close;
  };
  std::optional<StretchBase> stretch_base_;
  // The panel's pass meter (byte counters and bar) as last reported: shown at most every
  // kPassMeterIntervalMs, so a screen reader tells a few changes a second, not one per report;
  // a pass's first and last values are shown at once.
  struct PassMeter {
    std::optional<uint32_t> done;
    std::optional<uint32_t> total;
    std::optional<uint32_t> position;
  };
  void ShowPassMeter(bool at_once);
  PassMeter pass_meter_;
  uint32_t pass_total_ = 0;  // the running pass's length, as last reported
  QElapsedTimer pass_meter_shown_;
  QTimer pass_meter_timer_;
  bool close_enabled_ = true;
  bool closing_ = false;        // the window closes through one of its own commands
  bool start_pending_ = false;  // Start waits for the window to be on the screen
};

}  // namespace updater_ui
