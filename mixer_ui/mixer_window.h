#pragma once

#include <QMenu>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "desktop/qt_ui_thread.h"
#include "desktop/skinned_window.h"
#include "mixer_core/mixer_actions.h"
#include "mixer_core/mixer_layout.h"
#include "mixer_core/mixer_view.h"
#include "platform/latest_value.h"
#include "skin/custom_draw_slider.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace skin {
class CImageButton;
class CPolygonButton;
}  // namespace skin

namespace mixer {

// The mixer window: frameless and fixed in size, a painted title band to drag it by, the
// artwork, the three channel rows, "Set as default" and Exit. It shows the views the logic
// sends (from any thread: they are handed on to the window's thread, the latest one winning)
// and reports what the user does to its MixerActions. It never touches the device.
class MixerWindow : public desktop::SkinnedWindow, public ViewSink {
  Q_OBJECT

 public:
  explicit MixerWindow(QWidget* parent = nullptr);
  ~MixerWindow() override;

  // Where the user's actions go from now on; null drops them.
  void SetActions(MixerActions* actions) { actions_ = actions; }

  // ViewSink: may be called on any thread.
  void Show(const MixerView& view) override;
  // Puts `view` on the controls at once (the window's thread).
  void ApplyView(const MixerView& view);

  // The control with this id (its object name); null when there is none.
  QWidget* Control(int id) const;
  // The title band's menu ("Minimise", "Close", "About tonebox…"), also on Alt+Space.
  std::unique_ptr<QMenu> CreateTitleMenu() override;
  // The About box's text: the window's version and the capture tools it belongs to.
  static QString AboutText();

 signals:
  // The user ends the program (Exit, the close button, or the window system's close).
  void exitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ChannelWidgets {
    skin::CCustomDrawSliderCtrl* slider = nullptr;
    skin::CImageButton* button = nullptr;
    QCheckBox* check_box = nullptr;
  };

  void CreateControls();
  QWidget* CreateControl(const ControlDef& def);
  void ConnectControls();
  // Widens the texts a translation or a wider font does not fit.
  void FitTexts();
  // Names and roles for screen readers: "Earphone volume", "Mute earphone" (checked while
  // muted), "Minimise", "Close".
  void NameForScreenReaders();
  // `neutral`: the first detection still runs (MixerView::detecting).
  void ApplyChannel(const ChannelTraits& traits, const ChannelControls& controls,
                    const ChannelControls* last, bool neutral);
  void ApplySwitchControls(const MixerView& view);
  // Once, when the first detection has ended: the keyboard focus on the first usable control.
  void GiveFirstFocus();
  void ShowLatestView();
  void OnSliderScrolled(audio::AudioChannel channel, skin::ScrollCode code, int position);
  void ComputeTitleBand();

  MixerActions* actions_ = nullptr;
  std::array<ChannelWidgets, kChannelCount> channels_{};
  QLabel* title_ = nullptr;
  QAbstractButton* set_as_default_ = nullptr;
  QCheckBox* record_disable_ = nullptr;
  QRadioButton* lighting_default_ = nullptr;
  QRadioButton* lighting_glowlink_ = nullptr;
  bool applying_view_ = false;
  bool exit_reported_ = false;
  bool first_focus_given_ = false;
  std::optional<MixerView> applied_;  // the view last put on the controls
  // Per slider, the number of the user's last move sent to the actions.
  std::array<uint32_t, kChannelCount> moves_posted_{};

  // The latest view not yet shown, and the thread that shows it.
  platform::LatestValue<MixerView, platform::ReplaceWithLatest> waiting_;
  desktop::QtUiThread ui_thread_;
};

}  // namespace mixer
