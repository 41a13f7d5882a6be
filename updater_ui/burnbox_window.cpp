/*
 * Builds the burnbox main window and joins its widgets to the updater core. Clicks and edits
 * become calls on the core, and AccessInputs and AreasClicked collect the panel's values for them.
 * Results come back as a ViewChanges, whose set members ApplyChanges copies into the widgets. The
 * constructor depends on its order: screen, panel, core, connections, then sizes. Closing goes
 * through closeEvent, which asks the core unless closing_ says this has been done, and which stops
 * the device notifier before it shuts the core down.
 */
#include "updater_ui/burnbox_window.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "captools_version.h"
#include "skin/artwork.h"
#include "skin/text_fit.h"
#include "updater_texts/updater_texts.h"
#include "updater_ui/accessible_fields.h"

namespace updater_ui {
namespace {

// The update screen's size in dialog units.
constexpr int kDialogWidth = 360;
// The title strip's 12 units and the background's 131, which begins right below it: 12 + 131 =
// 143.
constexpr int kDialogHeight = 143;

// The macro only marks the text for translation; tr() looks it up later in ShowAbout's menu entry.
// The context named here must stay the class's full name, or the lookup finds nothing.
constexpr const char* kAboutMenuText =
    QT_TRANSLATE_NOOP("updater_ui::BurnboxWindow", "&About burnbox…");
constexpr const char* kProgramVersion = "1.0.4.0";

// The bitmaps of the skin, by resource number.
constexpr int kBackgroundBitmap = 131;
constexpr int kLogoBitmap = 134;
constexpr int kExitBitmap = 135;

// The core hands its texts over in UTF-8 (setting.cfg texts are decoded when the file is read).
QString FromCore(const std::string& text) {
  // The size is passed along, so the conversion does not depend on a terminating zero.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Place(QWidget* widget, const skin::DialogUnits& units, int x, int y, int width, int height) {
  widget->setGeometry(units.Rect(x, y, width, height));
}

// A version field: its text, and for a screen reader its caption with the value, so the two
// separate labels are heard together.
void SetVersion(QLabel* field, const QString& caption, const std::string& version) {
  // An empty version leaves the label blank, but a screen reader hears "USB firmware new version:
  // none", so a missing value is not mistaken for an unlabelled field.
  const QString text = FromCore(version);
  field->setText(text);
  field->setAccessibleName(
      BurnboxWindow::tr("%1: %2").arg(caption, text.isEmpty() ? BurnboxWindow::tr("none") : text));
}

// Takes the palette by value and changes one role, so the widget's other colours stay as they
// were.
QPalette MessagePalette(QPalette colours) {
  colours.setColor(QPalette::WindowText, style::kTextColour);
  return colours;
}

}  // namespace

// A null presenter makes the window create and own a DialogPresenter; one passed in stays the
// caller's and has to outlive the window's use of it.
BurnboxWindow::BurnboxWindow(platform::DeviceSession& session,
                             updater_settings::SettingsStore& store, platform::DebugSink& debug,
                             const BurnboxWindowOptions& options, MessagePresenter* presenter,
                             QWidget* parent)
    : desktop::SkinnedWindow(parent) {
  if (presenter == nullptr) {
    own_presenter_ =
        std::make_unique<DialogPresenter>(this, QString::fromLocal8Bit(options.directory.c_str()));
    presenter = own_presenter_.get();
  }
  presenter_ = presenter;
  // A single shot shows the values held back by ShowPassMeter once. Without a later report the
  // timer stays idle.
  pass_meter_timer_.setSingleShot(true);
  pass_meter_timer_.setTimerType(Qt::PreciseTimer);
  connect(&pass_meter_timer_, &QTimer::timeout, this, [this] { ShowPassMeter(true); });
  setObjectName(QStringLiteral("burnbox"));
  setWindowTitle(FromCore(updater_texts::WindowTitle(false, language_)));
  setWindowIcon(skin::BurnboxIcon());
  setPalette(style::DarkPalette());
  setAutoFillBackground(true);
  setFont(skin::DialogFont(9, false));
  InstallAccessibleFields();

  const skin::DialogUnits units(font());
  // ApplyChanges uses the screen's widgets and panel_ without a null check, so both are built
  // before the core is handed this window.
  BuildUpdateScreen(units);
  panel_ = new EngineeringPanel(this);
  core_ = std::make_unique<updater_core::UpdaterCore>(
      updater_core::UpdaterCoreParts{ui_thread_, *this, *this, *this, session, store, debug,
                                     options.directory, options.timings, language_});
  // Comes after the core's creation because the connections capture the core's plain pointer.
  ConnectPanel();

  // A given resolution is used as it is. Otherwise the height is found for the screen's physical
  // dots and divided back into logical pixels: at 96 logical dots and a ratio of 2 it is looked up
  // for 192 and then halved.
  if (options.dots_per_inch) {
    SetTitleStrip(CaptionHeightForDpi(*options.dots_per_inch), style::kStripColour);
  } else {
    const qreal ratio = devicePixelRatioF();
    SetTitleStrip(qRound(CaptionHeightForDpi(ScreenDotsPerInch()) / ratio), style::kStripColour);
  }

  // FitToPanel starts from this size, so it has to be set before the call below.
  screen_size_ = QSize(units.X(kDialogWidth), units.Y(kDialogHeight));
  if (options.engineering) {
    // The panel's texts (translations, the device's answers) may ask for more room later.
    panel_->installEventFilter(this);
  } else {
    panel_->hide();
  }
  FitToPanel();
}

// Puts the panel, when there is one, under the update screen: the window takes the larger of the
// two widths and the sum of the heights. A screen of 540 by 280 with a panel wanting 600 by 300
// gives 600 by 580, and the screen's artwork is stretched by 60.
void BurnboxWindow::FitToPanel() {
  QSize size = screen_size_;
  // isHidden() tells whether the panel itself was hidden. isVisible() would be false as long as
  // the window is not shown, and the constructor's call would leave the panel out.
  if (!panel_->isHidden()) {
    const QSize panel_size = panel_->sizeHint();
    size.setWidth(std::max(size.width(), panel_size.width()));
    panel_->setGeometry(0, size.height(), size.width(), panel_size.height());
    size.setHeight(size.height() + panel_size.height());
  }
  // A size that is already fixed is not set again. The comparison of minimum and maximum lets the
  // first call through even when the size happens to match.
  if (size != this->size() || minimumSize() != maximumSize()) setFixedSize(size);
  StretchUpdateScreen(size.width() - screen_size_.width());
}

void BurnboxWindow::StretchUpdateScreen(int extra) {
  // The artwork and the title strip span the window; the title buttons stay at its right edge.
  UpdateScreen& s = screen_;
  // The unstretched geometry is recorded once and each later stretch starts from it. Adding to the
  // current geometry would make the widths grow with every call.
  if (!stretch_base_) {
    stretch_base_ = StretchBase{s.background->geometry(), s.title->geometry(), s.minimise->pos(),
                                s.close->pos()};
  }
  s.background->setGeometry(stretch_base_->background.adjusted(0, 0, extra, 0));
  s.title->setGeometry(stretch_base_->title.adjusted(0, 0, extra, 0));
  s.minimise->move(stretch_base_->minimise + QPoint(extra, 0));
  s.close->move(stretch_base_->close + QPoint(extra, 0));
}

// Refits the window when the panel's layout asks for other room. The event is only watched, and
// goes on to the panel.
bool BurnboxWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
    const QSize wanted = panel_->sizeHint();
    // A panel wider than its hint is normal, since it spans the window, so only a lack of width
    // counts; the height has to match exactly.
    if (wanted.width() > panel_->width() || wanted.height() != panel_->height()) FitToPanel();
  }
  return QWidget::eventFilter(watched, event);
}

// The notifier goes first, so that no arrival or removal reaches a core that is shutting down.
// After an ordinary close both steps have already run in closeEvent, so they must bear being
// repeated.
BurnboxWindow::~BurnboxWindow() {
  StopWatching();
  core_->Shutdown();
}

void BurnboxWindow::StopWatching() {
  notifier_.reset();
}

// True means go on: a box that only informs returns it regardless of how it was closed, and a
// question returns the user's answer.
bool BurnboxWindow::ShowBox(const updater_texts::MessageBox& box) {
  if (box.can_cancel)
    return presenter_->AskToProceed(box.kind, FromCore(box.title), FromCore(box.text));
  presenter_->ShowMessage(box.kind, FromCore(box.title), FromCore(box.text));
  return true;
}

// The physical dots per inch, since Qt's logical value leaves out the device pixel ratio: 96 at a
// ratio of 1.5 gives 144. Without a screen 96 is assumed.
int BurnboxWindow::ScreenDotsPerInch() const {
  const QScreen* shown_on = screen();
  if (shown_on == nullptr) return 96;
  return qRound(shown_on->logicalDotsPerInch() * shown_on->devicePixelRatio());
}

namespace {

// The activity text begins at 199 dialog units, right of the percentage: a widened percentage
// ends a space before it, so "100.0%" never runs into "MCU firmware is verifying..".
void KeepPercentageClearOfActivity(PercentageField* percentage, const skin::DialogUnits& units) {
  const int activity_left = units.X(199);
  const int gap = percentage->fontMetrics().horizontalAdvance(QLatin1Char(' '));
  const QRect box = percentage->geometry();
  // The text is drawn centred, so its right end lies half a text width from the box's centre,
  // wherever the box itself ends.
  const int text_right = box.center().x() + percentage->sizeHint().width() / 2;
  // With the activity at 400, a gap of 5 and the text ending at 402, the field moves left by 402 +
  // 5 - 400 = 7 pixels. With room to spare it stays where it is.
  if (text_right + gap > activity_left)
    percentage->move(box.x() - (text_right + gap - activity_left), box.y());
}

}  // namespace

// Creates the controls at their places in dialog units and gives them their ids as object names.
// Widths are corrected afterwards: the percentage here, the captions, Update and the activity in
// FitTexts.
void BurnboxWindow::BuildUpdateScreen(const skin::DialogUnits& units) {
  UpdateScreen& s = screen_;
  const QColor strip = style::kStripColour;
  const QColor control = style::kControlColour;

  // The background first, so that every other control lies on it.
  s.background = new skin::CBitmapPicture(skin::BurnboxArtwork(), this);
  s.background->setObjectName(QStringLiteral("1073"));
  Place(s.background, units, 0, 12, 360, 131);
  s.background->LoadBitmapResource(kBackgroundBitmap);

  s.title = style::MakeText(this, "1066", FromCore(updater_texts::WindowTitle(false, language_)),
                            style::kTextColour, &strip);
  Place(s.title, units, 27, 2, 291, 8);
  s.logo = new skin::CBitmapPicture(skin::BurnboxArtwork(), this);
  s.logo->setObjectName(QStringLiteral("1075"));
  Place(s.logo, units, 7, 2, 12, 8);
  s.logo->LoadBitmapResource(kLogoBitmap);
  s.minimise = new style::TitleButton(QStringLiteral("\U0001F5D5"), "1079", this);
  s.minimise->setAccessibleName(tr("Minimise"));
  Place(s.minimise, units, 327, 0, 17, 12);
  s.close = new style::TitleButton(QStringLiteral("\u2715"), "1074", this);
  s.close->setAccessibleName(tr("Close"));
  Place(s.close, units, 343, 0, 17, 12);

  // The captions keep their places; FitTexts widens those a translation or a wider font
  // makes too narrow.
  const auto label = [&](const char* id, const QString& text, int x, int y, int w, int h) {
    QLabel* field =
        style::MakeText(this, id, text, style::kTextColour, &control, Qt::AlignLeft | Qt::AlignTop);
    Place(field, units, x, y, w, h);
    return field;
  };
  const auto version = [&](const char* id, int x, int y, int w, int h) {
    QLabel* field = style::MakeText(this, id, QString(), style::kVersionColour, &control,
                                    Qt::AlignLeft | Qt::AlignTop);
    Place(field, units, x, y, w, h);
    return field;
  };
  s.captions = {label("1067", tr("USB firmware"), 31, 22, 48, 8),
                label("1070", tr("MCU firmware"), 30, 54, 49, 8)};
  s.version_captions = {label("1068", tr("Current Version: "), 62, 34, 55, 8),
                        label("1069", tr("New Version: "), 216, 34, 43, 8),
                        label("1071", tr("Current Version: "), 61, 68, 55, 8),
                        label("1072", tr("New Version: "), 215, 68, 44, 8)};
  s.usb_device = version("1041", 120, 34, 61, 8);
  s.usb_file = version("1040", 264, 34, 66, 8);
  s.mcu_device = version("1056", 120, 68, 55, 8);
  s.mcu_file = version("1057", 264, 68, 64, 8);

  s.percentage = new PercentageField("1076", this);
  s.percentage->setPalette(MessagePalette(s.percentage->palette()));
  s.percentage->setFont(skin::DialogFont(14, true));
  Place(s.percentage, units, 156, 91, 39, 11);
  // Wide enough for "100.0%" in whatever font and scale it is drawn, about the same centre.
  const int needed = s.percentage->sizeHint().width() + 2;
  // The field is only ever widened. It grows to both sides of its centre, so the centred text does
  // not shift.
  if (needed > s.percentage->width()) {
    const QRect box = s.percentage->geometry();
    s.percentage->setGeometry(box.center().x() - needed / 2, box.top(), needed, box.height());
  }
  // The message line takes two lines of text, down to just above the Update button.
  s.message = new MessageLine("1059", this);
  s.message->setPalette(MessagePalette(s.message->palette()));
  s.message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Place(s.message, units, 61, 94, 245, 19);
  s.activity = style::MakeText(this, "1077", QString(), style::kTextColour, nullptr,
                               Qt::AlignLeft | Qt::AlignTop);
  // Has to follow the widening above, because it measures from the field's centre and moves the
  // field as a whole.
  KeepPercentageClearOfActivity(s.percentage, units);
  Place(s.activity, units, 199, 94, 144, 8);

  s.update = new style::SkinButton(tr("Update"), "1058", this);
  s.update->setAccessibleName(tr("Update firmware"));
  Place(s.update, units, 150, 115, 50, 14);
  // Update stays unusable until a change from the core enables it, so it cannot be clicked before
  // the core has started.
  s.update->setEnabled(false);
  s.exit = new skin::CImageButton(skin::BurnboxArtwork(), this);
  s.exit->setObjectName(QStringLiteral("1065"));
  s.exit->setText(tr("Exit"));
  s.exit->SetImages(kExitBitmap, 0);
  Place(s.exit, units, 27, 113, 50, 14);
  s.exit->hide();  // not part of this layout; its enabled state is still kept
  FitTexts();
}

// Runs after the controls are placed, since each one grows from its present geometry; the side
// that stays put depends on what stands beside it.
void BurnboxWindow::FitTexts() {
  UpdateScreen& s = screen_;
  // A section's caption widens to the right, a version's caption to the left, towards the
  // value it names; Update about its centre. The activity field holds the widest activity.
  for (QLabel* caption : s.captions)
    skin::FitText(caption, caption->text(), skin::Growth::kKeepLeft);
  for (QLabel* caption : s.version_captions) {
    skin::FitText(caption, caption->text(), skin::Growth::kKeepRight);
  }
  skin::FitText(s.update, s.update->text(), skin::Growth::kKeepCentre,
                s.update->fontMetrics().averageCharWidth());
  // The activity field is still empty at this point, so it is sized by the widest text it may show
  // later. kNone is left out because its text is empty.
  QString widest;
  for (bridge::Activity activity :
       {bridge::Activity::kUsbDownloading, bridge::Activity::kUsbVerifying,
        bridge::Activity::kMcuDownloading, bridge::Activity::kMcuVerifying}) {
    const QString text = FromCore(updater_texts::ActivityText(activity, language_));
    if (s.activity->fontMetrics().horizontalAdvance(text) >
        s.activity->fontMetrics().horizontalAdvance(widest)) {
      widest = text;
    }
  }
  skin::FitText(s.activity, widest, skin::Growth::kKeepLeft);
}

// Joins the buttons to the core's commands. The lambdas hold the core's plain pointer, so core_
// must not be replaced while these connections exist.
void BurnboxWindow::ConnectPanel() {
  updater_core::UpdaterCore* c = core_.get();
  const EngineeringControls& p = panel_->controls();
  const auto on_click = [this](QAbstractButton* button, auto command) {
    connect(button, &QAbstractButton::clicked, this, command);
  };
  on_click(screen_.update, [c] { c->Update(); });
  connect(screen_.minimise, &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(screen_.close, &QAbstractButton::clicked, this, &BurnboxWindow::CloseAsCancel);
  connect(screen_.exit, &QAbstractButton::clicked, this, &BurnboxWindow::CloseAsCancel);
  // The panel's Close ends with Ok, where the title bar's close ends with Cancel. If the core
  // declines, the window stays open; otherwise closing_ keeps closeEvent from asking a second
  // time.
  on_click(p.close, [this] {
    if (!core_->Ok()) return;
    closing_ = true;
    close();
  });
  on_click(p.open_device, [c] { c->OpenDevice(); });
  on_click(p.write, [this, c] { c->Write(AccessInputs()); });
  on_click(p.read, [this, c] { c->Read(AccessInputs()); });
  on_click(p.set_gpio, [this, c] { c->SetGpio(AccessInputs()); });
  on_click(p.get_hdmi_info, [c] { c->GetHdmiInfo(); });
  on_click(p.get_fw_version, [c] { c->GetFwVersion(); });
  on_click(p.get_id, [c] { c->GetId(); });
  on_click(p.burn_browse, [this] { ChooseBurnFile(); });
  on_click(p.dump_browse, [this] { ChooseDumpFile(); });
  on_click(p.usb_burn, [c] { c->UsbBurn(); });
  on_click(p.mcu_burn, [c] { c->McuBurn(); });
  on_click(p.dump, [c] { c->Dump(); });
  const std::initializer_list<QAbstractButton*> areas = {
      p.entire_flash, p.other_area, p.area_firmware, p.area_private, p.area_customized};
  // clicked reports the user's action only. ApplyPanelState ticks the same boxes with setChecked,
  // which does not emit it, so the core's own changes do not come back as a choice.
  for (QAbstractButton* area : areas) {
    on_click(area, [this] { AreasClicked(); });
  }
  // An edit of either field sends both numbers, so the core gets a complete pair. The lambda
  // copies the struct of control pointers, because the local reference ends with this function.
  for (skin::CHexEdit* id : {p.vendor_id, p.product_id}) {
    connect(id, &QLineEdit::textChanged, this,
            [c, p] { c->DeviceIdsEdited(p.vendor_id->HexValue(), p.product_id->HexValue()); });
  }
}

// Takes a snapshot of the access fields for Write, Read and SetGpio. The fields are read whatever
// kind is chosen, and the kind tells the core which of them count.
updater_core::engineering::AccessInputs BurnboxWindow::AccessInputs() const {
  using updater_core::engineering::AccessKind;
  const EngineeringControls& p = panel_->controls();
  updater_core::engineering::AccessInputs inputs;
  // Register access is the fallback when neither of the other two buttons is checked.
  inputs.kind = p.kind_iic->isChecked()    ? AccessKind::kIic
                : p.kind_gpio->isChecked() ? AccessKind::kGpio
                                           : AccessKind::kRegister;
  inputs.iic_address = p.iic_address->HexValue();
  inputs.iic_data = p.iic_data->HexValue();
  inputs.gpio_value = p.gpio_value->HexValue();
  inputs.reg_address = p.reg_address->HexValue();
  inputs.reg_value = p.reg_value->HexValue();
  inputs.gpio_pin = p.gpio_pin->currentIndex();
  inputs.gpio_direction = p.gpio_direction->currentIndex();
  return inputs;
}

// The busy check comes before the dialog, so no file is asked for during a running job; a
// cancelled dialog changes nothing. The path goes over twice: in the file system's encoding for
// opening the file, and in UTF-8 as text.
void BurnboxWindow::ChooseBurnFile() {
  if (core_->busy()) return;
  if (const std::optional<QString> chosen = presenter_->ChooseBurnFile())
    core_->BurnFileChosen(QFile::encodeName(*chosen).toStdString(), chosen->toStdString());
}

// Follows the same rules as ChooseBurnFile, for the file the dump is written to.
void BurnboxWindow::ChooseDumpFile() {
  if (core_->busy()) return;
  if (const std::optional<QString> chosen = presenter_->ChooseDumpFile())
    core_->DumpFileChosen(QFile::encodeName(*chosen).toStdString(), chosen->toStdString());
}

// All five boxes are read at each click, so the core receives the whole selection and need not
// track single changes.
void BurnboxWindow::AreasClicked() {
  const EngineeringControls& p = panel_->controls();
  updater_settings::BurnAreaSelection areas;
  areas.entire_flash = p.entire_flash->isChecked();
  areas.other_area = p.other_area->isChecked();
  areas.firmware = p.area_firmware->isChecked();
  areas.private_data = p.area_private->isChecked();
  areas.customized_data = p.area_customized->isChecked();
  core_->AreasChosen(areas);
}

void BurnboxWindow::OnRefreshFinished(firmware::RefreshOutcome outcome) {
  emit RefreshFinished(outcome);
}

void BurnboxWindow::OnWorkerFinished(firmware::UpdateOutcome outcome) {
  // A passed update is told as the failures are (their Error box): as an alert, with the
  // message line's text.
  if (outcome == firmware::UpdateOutcome::kPassed) {
    // The message line is read just below, so changes the core's view still holds back have to
    // reach the label first.
    core_->view().Flush();
    QAccessibleEvent alert(screen_.message, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit Announced(screen_.message->text());
  }
  emit WorkerFinished(outcome);
}

void BurnboxWindow::OnProgramEndRequested() {
  EndProgram();
}

// The core is not started before the window is on the screen. If it is not yet exposed, the
// request is only noted, and event() makes up for it at the first paint.
void BurnboxWindow::Start() {
  if (windowHandle() == nullptr || !windowHandle()->isExposed()) {
    start_pending_ = true;
    return;
  }
  core_->Start();
}

bool BurnboxWindow::event(QEvent* event) {
  const bool handled = desktop::SkinnedWindow::event(event);
  // The first paint follows the window's placement on the screen: the start goes on from
  // there, on the next turn of the loop.
  if (start_pending_ && event->type() == QEvent::Paint && windowHandle() != nullptr &&
      windowHandle()->isExposed()) {
    // Cleared before the start is queued, so a second paint in the meantime does not start the
    // core again.
    start_pending_ = false;
    QTimer::singleShot(0, this, [this] { core_->Start(); });
  }
  return handled;
}

// Takes ownership and drops a previous notifier with its connections. Null is allowed and ends the
// watching.
void BurnboxWindow::SetDeviceNotifier(std::unique_ptr<desktop::DeviceNotifier> notifier) {
  notifier_ = std::move(notifier);
  if (!notifier_) return;
  updater_core::UpdaterCore* c = core_.get();
  connect(notifier_.get(), &desktop::DeviceNotifier::Arrived, this, [c] { c->OnArrival(); });
  connect(notifier_.get(), &desktop::DeviceNotifier::Removed, this, [c] { c->OnRemoval(); });
}

// A member that is not set means no change, so its widget is left alone; an empty text is a change
// and clears the field.
void BurnboxWindow::ApplyChanges(const updater_core::ViewChanges& changes) {
  UpdateScreen& s = screen_;
  if (changes.title) {
    setWindowTitle(FromCore(*changes.title));
    s.title->setText(FromCore(*changes.title));
  }
  if (changes.versions) {
    SetVersion(s.usb_device, tr("USB firmware current version"), changes.versions->usb_device);
    SetVersion(s.usb_file, tr("USB firmware new version"), changes.versions->usb_file);
    SetVersion(s.mcu_device, tr("MCU firmware current version"), changes.versions->mcu_device);
    SetVersion(s.mcu_file, tr("MCU firmware new version"), changes.versions->mcu_file);
  }
  if (changes.message_line) s.message->SetMessage(FromCore(*changes.message_line));
  if (changes.percentage) s.percentage->SetText(FromCore(*changes.percentage));
  if (changes.activity) s.activity->setText(FromCore(*changes.activity));
  ApplyPanelTexts(changes);
  ApplyPanelState(changes);
  ApplyHexFields(changes);
  ApplyEnabled(changes);
}

// Limits how often the pass's numbers are redrawn. Were the interval 100 ms, a report 30 ms after
// the last drawing would start the timer for the remaining 70; further reports until then only
// replace the waiting values, and the timer draws the latest ones.
void BurnboxWindow::ShowPassMeter(bool at_once) {
  if (!at_once && pass_meter_shown_.isValid() &&
      pass_meter_shown_.elapsed() < kPassMeterIntervalMs) {
    if (!pass_meter_timer_.isActive()) {
      pass_meter_timer_.start(static_cast<int>(kPassMeterIntervalMs - pass_meter_shown_.elapsed()));
    }
    return;
  }
  // A timer still running from an earlier report is stopped, since its values are shown now, and
  // the interval is counted anew from here.
  pass_meter_timer_.stop();
  pass_meter_shown_.start();
  const EngineeringControls& p = panel_->controls();
  // The waiting values are taken out as they are shown, so the next drawing touches only what has
  // been reported since.
  SetPassCounters(p, std::exchange(pass_meter_.done, std::nullopt),
                  std::exchange(pass_meter_.total, std::nullopt));
  // The bar counts in int, so a larger unsigned position is held at INT32_MAX instead of turning
  // negative.
  if (const std::optional<uint32_t> position = std::exchange(pass_meter_.position, std::nullopt))
    p.progress->setValue(static_cast<int>(std::min<uint32_t>(*position, INT32_MAX)));
}

// Sets the panel's plain texts directly. The byte counters and the bar's position go into
// pass_meter_ instead, and ShowPassMeter decides when they are drawn.
void BurnboxWindow::ApplyPanelTexts(const updater_core::ViewChanges& changes) {
  const EngineeringControls& p = panel_->controls();
  if (changes.burn_file) p.burn_file->setText(FromCore(*changes.burn_file));
  if (changes.status) p.status->setText(FromCore(*changes.status));
  if (changes.status_tip) p.status->setToolTip(FromCore(*changes.status_tip));
  if (changes.device_info) p.device_info->setText(FromCore(*changes.device_info));
  if (changes.hdmi_info) p.hdmi_info->setText(FromCore(*changes.hdmi_info));
  if (changes.dump_file) p.dump_file->setText(FromCore(*changes.dump_file));
  if (changes.total) {
    pass_meter_.total = changes.total;
    // Kept beyond this call, because later changes may bring a new `done` without the total it is
    // compared with below. It is set before that comparison, so a total and its first `done` can
    // arrive together.
    pass_total_ = *changes.total;
  }
  if (changes.done) pass_meter_.done = changes.done;
  if (changes.progress_position) pass_meter_.position = changes.progress_position;
  // A range of 0 (nothing to move) shows an empty bar, not the toolkit's "busy" bar.
  if (changes.progress_range)
    p.progress->setRange(
        0, static_cast<int>(std::clamp<uint32_t>(*changes.progress_range, 1, INT32_MAX)));
  if (changes.total || changes.done || changes.progress_position) {
    // A pass's first and last values show at once, so the meter never rests on a stale one.
    const bool edge = (changes.done && (*changes.done == 0 || *changes.done == pass_total_)) ||
                      (changes.progress_position && *changes.progress_position == 0) ||
                      changes.total.has_value();
    ShowPassMeter(edge);
  }
  if (changes.flash_identity) {
    const updater_texts::FlashIdentityTexts& t = *changes.flash_identity;
    // The order here decides which field shows which text, so it has to match the order of
    // flash_info. That array may have eight entries at most, as the loop runs by its size.
    const std::string* texts[8] = {&t.device_name,       &t.page_size, &t.sector_size,
                                   &t.total_blocks,      &t.flash_id,  &t.pages_per_sector,
                                   &t.sectors_per_block, &t.total_size};
    for (size_t i = 0; i < p.flash_info.size(); ++i) SetFlashInfo(p, i, FromCore(*texts[i]));
  }
}

// Brings the panel's switches and choices in line with the core, leaving out whatever the change
// does not mention.
void BurnboxWindow::ApplyPanelState(const updater_core::ViewChanges& changes) {
  const EngineeringControls& p = panel_->controls();
  if (changes.panel_enabled) p.commands->setEnabled(*changes.panel_enabled);
  if (changes.queries_enabled) {
    for (QWidget* query : {p.burn_browse, p.dump_browse, p.get_fw_version, p.get_hdmi_info})
      query->setEnabled(*changes.queries_enabled);
  }
  if (changes.device_open) {
    // The open button and the no-device notice are both the opposite of an open device, so they
    // are set from the same value.
    p.open_device->setEnabled(!*changes.device_open);
    p.no_device->setVisible(!*changes.device_open);
  }
  if (changes.access_kind) {
    using updater_core::engineering::AccessKind;
    const AccessKind kind = *changes.access_kind;
    (kind == AccessKind::kIic    ? p.kind_iic
     : kind == AccessKind::kGpio ? p.kind_gpio
                                 : p.kind_register)
        ->setChecked(true);
  }
  if (changes.gpio_pin) p.gpio_pin->setCurrentIndex(*changes.gpio_pin);
  if (changes.gpio_direction) p.gpio_direction->setCurrentIndex(*changes.gpio_direction);
  if (const auto& areas = changes.areas) {
    p.entire_flash->setChecked(areas->entire_flash);
    p.other_area->setChecked(areas->other_area);
    p.area_firmware->setChecked(areas->firmware);
    p.area_private->setChecked(areas->private_data);
    p.area_customized->setChecked(areas->customized_data);
    // Only the three single areas follow area_boxes_enabled; the boxes for the entire flash and
    // the other area stay usable.
    for (QWidget* box : {p.area_firmware, p.area_private, p.area_customized})
      box->setEnabled(areas->area_boxes_enabled);
  }
}

void BurnboxWindow::ApplyHexFields(const updater_core::ViewChanges& changes) {
  using updater_core::engineering::HexField;
  const EngineeringControls& p = panel_->controls();
  // Pairs each field of the core with its edit control; a new hex field needs a row here to be
  // shown.
  const std::pair<HexField, skin::CHexEdit*> fields[] = {
      {HexField::kVendorId, p.vendor_id},     {HexField::kProductId, p.product_id},
      {HexField::kIicAddress, p.iic_address}, {HexField::kIicStatus, p.iic_status},
      {HexField::kIicData, p.iic_data},       {HexField::kGpioValue, p.gpio_value},
      {HexField::kRegAddress, p.reg_address}, {HexField::kRegValue, p.reg_value},
  };
  for (const auto& [field, edit] : fields) {
    const std::optional<updater_core::HexFieldChange>& change = changes.Field(field);
    if (!change) continue;
    // A change carries either a number, formatted to the given width, or a text that is shown as
    // it stands.
    if (change->value) {
      edit->SetValue(*change->value, true, change->width);
    } else {
      edit->setText(FromCore(change->text));
    }
  }
}

// Commands bound to one widget go through the table. kClose is handled apart, since it governs the
// title menu and the window system's close as well as a button.
void BurnboxWindow::ApplyEnabled(const updater_core::ViewChanges& changes) {
  using firmware::Command;
  const EngineeringControls& p = panel_->controls();
  const std::pair<Command, QWidget*> commands[] = {
      {Command::kUpdate, screen_.update}, {Command::kExit, screen_.exit},
      {Command::kUsbBurn, p.usb_burn},    {Command::kMcuBurn, p.mcu_burn},
      {Command::kDump, p.dump},
  };
  for (const auto& [command, widget] : commands) {
    if (auto enabled = changes.Enabled(command)) widget->setEnabled(*enabled);
  }
  // Update takes the keyboard focus when it becomes usable and nothing else has it, so the
  // window opens with its one command under the focus mark.
  if (changes.Enabled(Command::kUpdate).value_or(false) && focusWidget() == nullptr)
    screen_.update->setFocus(Qt::OtherFocusReason);
  if (auto enabled = changes.Enabled(Command::kClose)) SetCloseEnabled(*enabled);
}

// The flag is kept beside the button's state because CreateTitleMenu, CloseAsCancel and closeEvent
// consult it without going through the button.
void BurnboxWindow::SetCloseEnabled(bool enabled) {
  close_enabled_ = enabled;
  screen_.close->setEnabled(enabled);
}

// The caller owns the menu, which is also a child of the window: it must be released before the
// window is destroyed, or both would delete it.
std::unique_ptr<QMenu> BurnboxWindow::CreateTitleMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setPalette(style::DarkPalette());
  QAction* close_action = menu->addAction(tr("Close"), this, &BurnboxWindow::CloseAsCancel);
  close_action->setObjectName(QStringLiteral("close"));
  // This is the state at the moment the menu is made; CloseAsCancel checks again when the entry is
  // chosen.
  close_action->setEnabled(close_enabled_ && !core_->busy());
  menu->addSeparator();
  QAction* about = menu->addAction(tr(kAboutMenuText), this, &BurnboxWindow::ShowAbout);
  about->setObjectName(QStringLiteral("about"));
  return menu;
}

void BurnboxWindow::ShowAbout() {
  presenter_->ShowAbout(
      tr("About burnbox"),
      tr("burnbox, Version %1").arg(QLatin1String(kProgramVersion)) + QLatin1Char('\n') +
          tr("Part of the capture tools %1").arg(QLatin1String(CAPTOOLS_VERSION)));
}

// Shared by the title button, the menu and the Exit button. The core may refuse the cancel, and
// the window then stays open.
void BurnboxWindow::CloseAsCancel() {
  if (!close_enabled_ || !core_->Cancel()) return;
  // Set before close(), so that closeEvent does not call Cancel a second time.
  closing_ = true;
  close();
}

// False means the core does not end yet and the window stays open; true means the window has been
// told to close.
bool BurnboxWindow::StopForSignal(const std::string& signal_name) {
  if (!core_->StopForSignal(signal_name)) return false;
  closing_ = true;
  close();
  return true;
}

// Ends the program at the core's request. Unlike the panel's Close, it closes the window whatever
// Ok answers.
void BurnboxWindow::EndProgram() {
  core_->Ok();
  closing_ = true;
  close();
}

void BurnboxWindow::closeEvent(QCloseEvent* event) {
  // The window system's close (Alt+F4, the task bar) is the close button's command.
  if (!closing_ && (!close_enabled_ || !core_->Cancel())) {
    // Ignoring the event keeps the window open, with the notifier and the core still at work.
    event->ignore();
    return;
  }
  // The notifier is stopped before the core, as in the destructor. Closed is emitted last, so its
  // receivers find the core already shut down.
  StopWatching();
  core_->Shutdown();
  event->accept();
  emit Closed();
}

}  // namespace updater_ui
