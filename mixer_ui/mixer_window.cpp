#include "mixer_ui/mixer_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>

#include "captools_version.h"
#include "skin/artwork.h"
#include "skin/bitmap_picture.h"
#include "skin/colours.h"
#include "skin/dialog_units.h"
#include "skin/image_button.h"
#include "skin/polygon_button.h"
#include "skin/text_fit.h"

namespace mixer {
namespace {

// A check box's state as the mixer counts it (0 clear, 1 checked, 2 indeterminate) and as the
// toolkit does (where 1 is the indeterminate state).
Qt::CheckState ShownCheckState(int state) {
  return state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}
int CheckStateNumber(Qt::CheckState state) {
  return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

// What a listener hears for a channel's slider and mute button.
struct SpokenNames {
  QString volume;
  QString mute;
};

SpokenNames ChannelSpokenNames(audio::AudioChannel channel) {
  switch (channel) {
    case audio::AudioChannel::kInput:
      return {MixerWindow::tr("Input audio volume"), MixerWindow::tr("Mute input audio")};
    case audio::AudioChannel::kEarphone:
      return {MixerWindow::tr("Earphone volume"), MixerWindow::tr("Mute earphone")};
    case audio::AudioChannel::kMic:
      break;
  }
  return {MixerWindow::tr("Microphone volume"), MixerWindow::tr("Mute microphone")};
}

// A text of the layout table in the window's language (the table marks the words to translate;
// names and symbols have no translation and stay as they are).
QString LayoutText(const ControlDef& def) {
  if (def.text.empty()) return {};
  return QCoreApplication::translate("MixerLayout", std::string(def.text).c_str());
}

constexpr QColor kDialogBackground = skin::kDarkFaceColour;
constexpr QColor kTextColour{200, 201, 202};
constexpr QColor kTitleBand = skin::kTitleStripColour;
constexpr QColor kSoundingColour{255, 192, 46};
constexpr QColor kMutedColour{127, 127, 127};

QString IdName(int id) {
  return QString::number(id);
}

// Whether `text` can be drawn in `font` or in one of the symbol fonts the text layout falls back
// to for it.
bool Drawable(const QFont& font, const QString& text) {
  const auto all_in = [&text](const QFont& candidate) {
    const QFontMetrics metrics(candidate);
    for (const char32_t code : text.toUcs4()) {
      if (!metrics.inFontUcs4(code)) return false;
    }
    return true;
  };
  if (all_in(font)) return true;
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"Segoe UI Symbol", "Noto Sans Symbols 2", "Noto Sans Symbols2",
                             "Symbola", "Noto Color Emoji", "Noto Emoji"}) {
    if (families.contains(QLatin1String(family)) && all_in(QFont(QLatin1String(family))))
      return true;
  }
  return false;
}

// The caption button's text, or a plain stand-in where no installed font has its symbol.
QString CaptionButtonText(const ControlDef& def, const QString& text, const QFont& font) {
  if (def.id != kMinimiseId || Drawable(font, text)) return text;
  return QStringLiteral("_");
}

QLabel* MakeText(const ControlDef& def, QWidget* parent) {
  auto* label = new QLabel(LayoutText(def), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  const bool title = def.id == kTitleTextId;
  palette.setColor(QPalette::Window, title ? kTitleBand : kDialogBackground);
  palette.setColor(QPalette::WindowText, kTextColour);
  label->setPalette(palette);
  if (def.id == kProductNameId) label->setFont(skin::DialogFont(kProductNameFontPoints, true));
  return label;
}

skin::CCustomDrawSliderCtrl* MakeSlider(const ControlDef& def, QWidget* parent) {
  auto* slider = new skin::CCustomDrawSliderCtrl(parent);
  slider->setOrientation(Qt::Horizontal);
  for (const ChannelTraits& traits : kChannelTraits) {
    if (traits.slider_id == def.id) slider->setRange(0, traits.max_position);
  }
  slider->setSingleStep(1);
  slider->setPageStep(1);
  slider->SetColor(kMutedColour);
  return slider;
}

}  // namespace

MixerWindow::MixerWindow(QWidget* parent) : desktop::SkinnedWindow(parent) {
  setWindowTitle(QString::fromUtf8(kWindowCaption.data(), static_cast<int>(kWindowCaption.size())));
  setWindowIcon(skin::ToneboxIcon());
  setFont(skin::DialogFont(kDialogFontPoints, true));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kDialogBackground);
  palette.setColor(QPalette::WindowText, kTextColour);
  setPalette(palette);

  const skin::DialogUnits units(font());
  setFixedSize(units.X(kWindowWidthDlu), units.Y(kWindowHeightDlu));
  CreateControls();
  ConnectControls();
  ComputeTitleBand();
  ApplyView(InitialView());
}

std::unique_ptr<QMenu> MixerWindow::CreateTitleMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QAction* minimise = menu->addAction(tr("Minimise"), this, &QWidget::showMinimized);
  minimise->setObjectName(QStringLiteral("minimise"));
  QAction* close_action = menu->addAction(tr("Close"), this, &QWidget::close);
  close_action->setObjectName(QStringLiteral("close"));
  menu->addSeparator();
  QAction* about = menu->addAction(tr("&About tonebox…"), this, [this] {
    QMessageBox box(QMessageBox::NoIcon, tr("About tonebox"), AboutText(), QMessageBox::Ok, this);
    box.setIconPixmap(skin::ToneboxIcon().pixmap(48, 48));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
  });
  about->setObjectName(QStringLiteral("about"));
  return menu;
}

QString MixerWindow::AboutText() {
  return QString::fromUtf8(kTitleWithDevice.data(), static_cast<int>(kTitleWithDevice.size())) +
         QLatin1Char('\n') +
         tr("Part of the capture tools %1").arg(QLatin1String(CAPTOOLS_VERSION));
}

MixerWindow::~MixerWindow() = default;

void MixerWindow::CreateControls() {
  const skin::DialogUnits units(font());
  for (const ControlDef& def : kControls) {
    QWidget* control = CreateControl(def);
    control->setObjectName(IdName(def.id));
    control->setGeometry(units.Rect(def.x, def.y, def.width, def.height));
    if (def.hidden) control->setHidden(true);
  }
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelWidgets& widgets = channels_[static_cast<size_t>(ChannelIndex(traits.channel))];
    widgets.slider = findChild<skin::CCustomDrawSliderCtrl*>(IdName(traits.slider_id));
    widgets.button = findChild<skin::CImageButton*>(IdName(traits.button_id));
    widgets.check_box = findChild<QCheckBox*>(IdName(traits.check_box_id));
  }
  NameForScreenReaders();
  FitTexts();
  title_ = findChild<QLabel*>(IdName(kTitleTextId));
  set_as_default_ = findChild<QAbstractButton*>(IdName(kSetAsDefaultId));
  record_disable_ = findChild<QCheckBox*>(IdName(kRecordDisableId));
  lighting_default_ = findChild<QRadioButton*>(IdName(kLightingDefaultId));
  lighting_glowlink_ = findChild<QRadioButton*>(IdName(kLightingGlowLinkId));
}

void MixerWindow::FitTexts() {
  for (const ControlDef& def : kControls) {
    auto* control = findChild<QWidget*>(IdName(def.id));
    const bool fixed_text = def.id == kTitleTextId || def.id == kMinimiseId || def.id == kCloseId;
    if (def.hidden || fixed_text || def.text.empty()) continue;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      skin::FitText(label, label->text(), skin::Growth::kKeepLeft);
    } else if (def.kind == ControlKind::kPolygonButton) {
      auto* button = static_cast<QAbstractButton*>(control);
      skin::FitText(button, button->text(), skin::Growth::kKeepCentre,
                    button->fontMetrics().averageCharWidth() / 2);
    }
  }
}

void MixerWindow::NameForScreenReaders() {
  for (const ChannelTraits& traits : kChannelTraits) {
    const ChannelWidgets& widgets = channels_[static_cast<size_t>(ChannelIndex(traits.channel))];
    const SpokenNames names = ChannelSpokenNames(traits.channel);
    widgets.slider->setAccessibleName(names.volume);
    widgets.button->setAccessibleName(names.mute);
    // Checked while muted, so a screen reader says whether the channel sounds.
    widgets.button->setCheckable(true);
  }
  // The title strip's buttons are for the mouse (Alt+Space and the window system close and
  // minimise too); the keyboard's first stop is a slider.
  const std::pair<int, QString> title_buttons[] = {{kMinimiseId, tr("Minimise")},
                                                   {kCloseId, tr("Close")}};
  for (const auto& [id, name] : title_buttons) {
    auto* button = findChild<QAbstractButton*>(IdName(id));
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::NoFocus);
  }
}

void MixerWindow::GiveFirstFocus() {
  first_focus_given_ = true;
  // While the first detection ran nothing could be used, so the toolkit may have put the focus
  // on Exit, where a Space ends the program: the keyboard starts on the first usable slider,
  // or without one on the first usable mute button.
  for (const bool sliders : {true, false}) {
    for (const ChannelWidgets& widgets : channels_) {
      QWidget* control = sliders ? static_cast<QWidget*>(widgets.slider) : widgets.button;
      if (control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  }
}

QWidget* MixerWindow::CreateControl(const ControlDef& def) {
  const QString text = LayoutText(def);
  switch (def.kind) {
    case ControlKind::kPicture: {
      auto* picture = new skin::CBitmapPicture(skin::ToneboxArtwork(), this);
      if (def.bitmap != 0) picture->LoadBitmapResource(def.bitmap);
      return picture;
    }
    case ControlKind::kText:
      return MakeText(def, this);
    case ControlKind::kImageButton: {
      auto* button = new skin::CImageButton(skin::ToneboxArtwork(), this);
      button->setText(text);
      return button;
    }
    case ControlKind::kSlider:
      return MakeSlider(def, this);
    case ControlKind::kPolygonButton:
      return new skin::CPolygonButton(CaptionButtonText(def, text, font()), this);
    case ControlKind::kCheckBox:
      return new QCheckBox(text, this);
    case ControlKind::kRadioButton:
      return new QRadioButton(text, this);
  }
  return new QWidget(this);
}

void MixerWindow::ConnectControls() {
  for (const ChannelTraits& traits : kChannelTraits) {
    const audio::AudioChannel channel = traits.channel;
    ChannelWidgets& widgets = channels_[static_cast<size_t>(ChannelIndex(channel))];
    connect(widgets.slider, &skin::CCustomDrawSliderCtrl::Scrolled, this,
            [this, channel](skin::ScrollCode code, int position) {
              OnSliderScrolled(channel, code, position);
            });
    connect(widgets.button, &QAbstractButton::clicked, this, [this, channel] {
      if (actions_) actions_->MuteButton(channel);
    });
    QCheckBox* check_box = widgets.check_box;
    connect(check_box, &QAbstractButton::clicked, this, [this, channel, check_box] {
      if (actions_) actions_->MuteCheckBox(channel, CheckStateNumber(check_box->checkState()));
    });
  }
  connect(record_disable_, &QAbstractButton::clicked, this, [this] {
    if (actions_) actions_->RecordDisable(CheckStateNumber(record_disable_->checkState()));
  });
  connect(lighting_default_, &QAbstractButton::clicked, this, [this] {
    if (actions_) actions_->LightingDefault();
  });
  connect(lighting_glowlink_, &QAbstractButton::clicked, this, [this] {
    if (actions_) actions_->LightingGlowLink();
  });
  connect(set_as_default_, &QAbstractButton::clicked, this, [this] {
    if (actions_) actions_->SetAsDefault();
  });
  for (int id : {kExitId, kCloseId}) {
    connect(findChild<QAbstractButton*>(IdName(id)), &QAbstractButton::clicked, this,
            [this] { close(); });
  }
  connect(findChild<QAbstractButton*>(IdName(kMinimiseId)), &QAbstractButton::clicked, this,
          [this] { showMinimized(); });
}

void MixerWindow::OnSliderScrolled(audio::AudioChannel channel, skin::ScrollCode code,
                                   int position) {
  if (applying_view_ || actions_ == nullptr) return;
  // Every value the user puts on a slider goes to the device and is stored: a step, a page, an
  // end, the released thumb, a value set through the accessibility interface. A drag in
  // progress and the end of a scroll add no value of their own.
  if (code == skin::ScrollCode::kThumbTrack || code == skin::ScrollCode::kEndScroll) return;
  uint32_t& posted = moves_posted_[static_cast<size_t>(ChannelIndex(channel))];
  actions_->SliderMoved(channel, position, ++posted);
}

QWidget* MixerWindow::Control(int id) const {
  return findChild<QWidget*>(IdName(id));
}

void MixerWindow::Show(const MixerView& view) {
  if (waiting_.Put(view)) ui_thread_.Post([this] { ShowLatestView(); });
}

void MixerWindow::ShowLatestView() {
  if (std::optional<MixerView> view = waiting_.Take()) ApplyView(*view);
}

void MixerWindow::ApplyView(const MixerView& view) {
  applying_view_ = true;
  const QString title = QString::fromUtf8(view.title.data(), static_cast<int>(view.title.size()));
  if (title_->text() != title) {
    title_->setText(title);
    title_->setFont(font());
    skin::FitText(title_, title, skin::Growth::kKeepLeft);
  }
  for (const ChannelTraits& traits : kChannelTraits) {
    const ChannelControls* last = applied_ ? &applied_->Of(traits.channel) : nullptr;
    ApplyChannel(traits, view.Of(traits.channel), last, view.detecting);
  }
  set_as_default_->setEnabled(view.set_default_enabled);
  ApplySwitchControls(view);
  if (!view.detecting && !first_focus_given_) GiveFirstFocus();
  applied_ = view;
  applying_view_ = false;
}

void MixerWindow::ApplyChannel(const ChannelTraits& traits, const ChannelControls& controls,
                               const ChannelControls* last, bool neutral) {
  const size_t index = static_cast<size_t>(ChannelIndex(traits.channel));
  const ChannelWidgets& widgets = channels_[index];
  // While the first detection runs nothing is known: no thumb, nothing to press.
  const bool slider_enabled = controls.slider_enabled && !neutral;
  const bool dragging = widgets.slider->isSliderDown();
  // Disabling a slider ends its drag, whose value never went to the device: the slider goes
  // back to the view's position, what the device holds.
  const bool drag_cut = dragging && !slider_enabled;
  widgets.slider->setEnabled(slider_enabled);
  widgets.slider->SetThumbShown(!neutral);
  const QColor colour = controls.slider_coloured ? kSoundingColour : kMutedColour;
  if (widgets.slider->base_colour() != colour) widgets.slider->SetColor(colour);
  // The program's own positions only, and never under the user's hand: not during a drag, and
  // not while moves the user made wait for the device (the view's position is older than
  // theirs; the device's answer to them comes with a later view).
  const bool program_moved = last == nullptr || last->position_serial != controls.position_serial;
  const bool user_moves_waiting = controls.moves_handled != moves_posted_[index];
  if (drag_cut || (program_moved && !dragging && !user_moves_waiting))
    widgets.slider->setValue(controls.position);
  if (widgets.button->normal_image() != controls.image ||
      widgets.button->disabled_image() != controls.disabled_image)
    widgets.button->SetImages(controls.image, controls.disabled_image);
  widgets.button->setEnabled(controls.button_enabled && !neutral);
  widgets.button->setChecked(controls.image == traits.muted_image);
  if (last == nullptr || last->check_state != controls.check_state)
    widgets.check_box->setCheckState(ShownCheckState(controls.check_state));
  widgets.check_box->setEnabled(controls.check_enabled);
}

void MixerWindow::ApplySwitchControls(const MixerView& view) {
  if (!applied_ || applied_->record_disable_state != view.record_disable_state)
    record_disable_->setCheckState(ShownCheckState(view.record_disable_state));
  if (!applied_ || applied_->lighting_default_checked != view.lighting_default_checked ||
      applied_->lighting_glowlink_checked != view.lighting_glowlink_checked) {
    // Either may be checked alone, or neither: set them without the group's exclusivity.
    lighting_default_->setAutoExclusive(false);
    lighting_glowlink_->setAutoExclusive(false);
    lighting_default_->setChecked(view.lighting_default_checked);
    lighting_glowlink_->setChecked(view.lighting_glowlink_checked);
    lighting_default_->setAutoExclusive(true);
    lighting_glowlink_->setAutoExclusive(true);
  }
}

void MixerWindow::ComputeTitleBand() {
  // A quarter of an inch at 96 dots per inch, scaled with the screen's resolution.
  SetTitleStrip(static_cast<int>(logicalDpiY() / 24.0 * 0.25 * 32), kTitleBand);
}

void MixerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ComputeTitleBand();
}

void MixerWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (exit_reported_) return;
  exit_reported_ = true;
  emit exitRequested();
}

}  // namespace mixer
