/*
 * Lays out the bench controls and hands them out through one struct of pointers, controls_, which
 * the Build functions fill while the constructor runs. The four command groups sit in one
 * container widget, and the pass row with progress, status and counters sits outside it, so
 * disabling the container leaves the pass row enabled. Qt's parent links own the widgets; the
 * struct only points at them. The Tab order is worked out from real positions at the first show.
 * SetPassCounters and SetFlashInfo change the shown text and the spoken name together, so new
 * values should go through them.
 */
#include "updater_ui/engineering_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "desktop/qt_language.h"
#include "updater_core/engineering.h"
#include "updater_texts/updater_texts.h"
#include "updater_ui/accessible_fields.h"

namespace updater_ui {
namespace {

// Without an id the label is a plain caption; the texts that the program changes later are made
// with their control id.
QLabel* Label(QWidget* parent, const QString& text, const char* id = nullptr) {
  return style::MakeText(parent, id, text, style::kTextColour, nullptr);
}

skin::CHexEdit* HexField(QWidget* parent, const char* id, int digits) {
  auto* field = new skin::CHexEdit(parent);
  field->setObjectName(QString::fromLatin1(id));
  field->SetDigitLimit(digits);
  // Room for the digit limit in the widget's own font, measured with a wide digit, plus 14 pixels
  // for the frame and margins. A limit of 4 gives the width of "DDDD" plus 14.
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('D'))) +
                       14);
  return field;
}

// A field the program fills. Texts wider than the field show from their start; file paths
// (`show_end`) show their end, where the file's name is.
QLineEdit* ReadOnlyField(QWidget* parent, const char* id, bool show_end = false) {
  auto* field = new QLineEdit(parent);
  if (!show_end) {
    // Setting a text leaves the cursor at its end, which scrolls a long text to its tail; moving
    // it back to 0 shows the beginning. The field is also the connection's context, so the
    // connection ends with it.
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field] { field->setCursorPosition(0); });
  }
  field->setObjectName(QString::fromLatin1(id));
  field->setReadOnly(true);
  // A click still gives focus, so the text can be selected and copied, but Tab passes the field
  // by: SetReadingTabOrder takes only widgets with the TabFocus bit.
  field->setFocusPolicy(Qt::ClickFocus);
  QPalette colours = field->palette();
  colours.setColor(QPalette::Text, style::kVersionColour);
  field->setPalette(colours);
  return field;
}

QGroupBox* Group(QWidget* parent, const QString& title) {
  auto* group = new QGroupBox(title, parent);
  group->setFlat(false);
  return group;
}

// A layout's margins inside a group: narrow, so the panel fits below the update screen.
template <typename Layout>
Layout* Tight(Layout* layout) {
  layout->setContentsMargins(6, 4, 6, 6);
  return layout;
}

// Like Named and Spoken, returns the widget it was given with its exact type, so the calls can be
// nested around a new expression and assigned straight to a field of the struct.
template <typename Button>
Button* Indicated(Button* button) {
  button->setStyleSheet(style::IndicatorStyleSheet());
  return button;
}

style::SkinButton* Button(QWidget* parent, const QString& text, const char* id) {
  auto* button = new style::SkinButton(text, id, parent);
  // Minimum sizes come from the button's font and its translated text, so a longer translation
  // widens the button instead of being cut.
  button->setMinimumHeight(button->fontMetrics().height() + 10);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(text) + 24);
  return button;
}

template <typename T>
T* Named(T* widget, const char* id) {
  widget->setObjectName(QString::fromLatin1(id));
  return widget;
}

// What a screen reader calls a field whose caption is a separate label (often ending in "0x").
template <typename T>
T* Spoken(T* widget, const QString& name) {
  widget->setAccessibleName(name);
  return widget;
}

// The caption of a choice list. On Linux a screen reader names a list by its choice and
// finds its caption through the label that has it as buddy, so the caption carries the name.
QLabel* CaptionOf(QComboBox* list, const QString& text) {
  // The list must already have its accessible name, because the name is copied here once.
  // BuildAccessGroup therefore calls Spoken on both lists before it makes their captions.
  QLabel* caption = Label(list->parentWidget(), text);
  caption->setBuddy(list);
  caption->setAccessibleName(list->accessibleName());
  return caption;
}

// The macro only marks the texts for translation; tr() looks them up when they are used. The
// position is the index into flash_info, and each text ends in a colon, which SetFlashInfo cuts
// off for the spoken name.
constexpr const char* kFlashInfoCaptions[8] = {
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Device Name:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Page Size:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Sector Size:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Total Blocks:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Flash ID:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Pages per Sector:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Sectors per Block:"),
    QT_TRANSLATE_NOOP("updater_ui::EngineeringPanel", "Total Size:")};

}  // namespace

EngineeringPanel::EngineeringPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("engineering_panel"));
  setPalette(style::DarkPalette());
  setAutoFillBackground(true);

  // The groups are created with the panel as parent and move under this container when the grid
  // takes them. Disabling it therefore disables each of their controls in one step, Close
  // included.
  controls_.commands = new QWidget(this);
  auto* grid = new QGridLayout(controls_.commands);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  // A braced list is evaluated from left to right, so the groups are built in this order. The same
  // order gives the grid cells below and the order in which Tab visits the groups.
  groups_ = {BuildDeviceGroup(), BuildAccessGroup(), BuildFlashGroup(), BuildBurnGroup()};
  grid->addWidget(groups_[0], 0, 0, 1, 2);
  grid->addWidget(groups_[1], 1, 0);
  grid->addWidget(groups_[2], 1, 1);
  grid->addWidget(groups_[3], 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 2, 4, 6);
  root->setSpacing(4);
  root->addWidget(controls_.commands);
  // Added to the panel's own layout, not to the container, so progress stays enabled while the
  // commands are disabled.
  root->addWidget(BuildPassRow());
}

void EngineeringPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The order is worked out once. Later shows keep it, so a control that is hidden at the first
  // show is not placed by this code afterwards.
  if (reading_order_set_) return;
  // Child positions are meaningful only after the layout has run, and the Tab order is computed
  // from them, so the layout is brought up to date first.
  if (layout() != nullptr) layout()->activate();
  SetReadingTabOrder();
  reading_order_set_ = true;
}

void EngineeringPanel::SetReadingTabOrder() {
  // Tab goes through the groups as they are read (device, access, flash, burn) and through
  // each group row by row, left to right, as the fields and their commands are laid out.
  std::vector<QWidget*> chain;
  for (QWidget* group : groups_) {
    std::vector<QWidget*> members;
    // The search goes through all levels of children and returns them in creation order, not by
    // position, hence the sorting further down.
    for (QWidget* child : group->findChildren<QWidget*>()) {
      // isVisibleTo asks whether the child would show if the panel did, so it leaves out only what
      // was hidden on purpose. A widget with a focus proxy hands its focus on to another one and
      // needs no place of its own.
      if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(this) &&
          child->focusProxy() == nullptr) {
        members.push_back(child);
      }
    }
    // Each control's row: controls whose middles lie within half a control's height of the
    // row's first middle share it.
    struct Placed {
      QWidget* widget;
      // The vertical middle is compared rather than the top edge, because controls of different
      // heights in one row, such as a radio button beside a field, have different tops but close
      // middles.
      int middle;
      int x;
      int row = 0;
    };
    std::vector<Placed> placed;
    for (QWidget* w : members) {
      // Positions are taken relative to the group, so that controls with different direct parents
      // can still be compared.
      const QPoint at = w->mapTo(group, QPoint(0, 0));
      placed.push_back({w, at.y() + w->height() / 2, at.x()});
    }
    // Sorting by height comes first because the row numbers below are given in one pass from top
    // to bottom. Being stable, it leaves equal middles in the order in which they were found.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.middle < b.middle; });
    int row = 0;
    // An empty group has no first element to read, so it gets 0, and the loops below then do
    // nothing.
    int row_middle = placed.empty() ? 0 : placed.front().middle;
    for (Placed& p : placed) {
      // The distance is measured from the middle that opened the row, not from the previous
      // control, so small offsets cannot add up and merge two rows. With a row middle of 100 and a
      // control 24 high, a middle of 112 stays in the row and 113 opens the next one.
      if (p.middle - row_middle > p.widget->height() / 2) {
        ++row;
        row_middle = p.middle;
      }
      p.row = row;
    }
    // With the rows known, small differences in height no longer count: the row decides first,
    // then the left edge.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return a.row != b.row ? a.row < b.row : a.x < b.x;
    });
    for (const Placed& p : placed) chain.push_back(p.widget);
  }
  // Each call places one widget right after its predecessor, so the pairs have to be linked from
  // first to last. The chain runs across groups, which joins the last control of one to the first
  // of the next. Starting at 1 makes an empty or single-entry chain a no-op.
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget* EngineeringPanel::BuildDeviceGroup() {
  QGroupBox* group = Group(this, tr("Device"));
  EngineeringControls& c = controls_;
  c.vendor_id = Spoken(HexField(group, "1025", 4), tr("Device vendor ID"));
  c.product_id = Spoken(HexField(group, "1026", 4), tr("Device product ID"));
  c.open_device = Button(group, tr("Open Device"), "1027");
  c.get_hdmi_info = Button(group, tr("Get HDMI Info."), "1043");
  c.no_device = style::MakeText(group, "1054", tr("Can't find any device !!"),
                                style::kVersionColour, nullptr);
  c.device_info = Spoken(ReadOnlyField(group, "1001"), tr("HID device info"));
  c.hdmi_info = Spoken(ReadOnlyField(group, "1052"), tr("HDMI info"));
  // The two long device texts in a size that lets them fit the panel's width whole.
  QFont compact = c.device_info->font();
  // One point smaller, but not below 6: a size of 9 becomes 8, and 6 stays 6. A font set in pixels
  // reports -1 as its point size, and the lower bound turns that into 6 as well.
  compact.setPointSize(std::max(6, compact.pointSize() - 1));
  c.device_info->setFont(compact);
  c.hdmi_info->setFont(compact);

  auto* grid = Tight(new QGridLayout(group));
  grid->setVerticalSpacing(4);
  auto* ids = new QHBoxLayout();
  ids->addWidget(Label(group, tr("Device VID : 0x")));
  ids->addWidget(c.vendor_id);
  ids->addSpacing(8);
  ids->addWidget(Label(group, tr("PID : 0x")));
  ids->addWidget(c.product_id);
  ids->addSpacing(8);
  ids->addWidget(c.open_device);
  ids->addStretch(1);
  ids->addWidget(c.get_hdmi_info);
  grid->addLayout(ids, 0, 0, 1, 2);
  auto* info = new QHBoxLayout();
  // The info field takes all the spare width, and the "no device" text sits after it in the same
  // row at its own width.
  info->addWidget(c.device_info, 1);
  info->addWidget(c.no_device);
  grid->addWidget(Label(group, tr("HID Device Info:")), 1, 0);
  grid->addLayout(info, 1, 1);
  grid->addWidget(Label(group, tr("HDMI Info:")), 2, 0);
  grid->addWidget(c.hdmi_info, 2, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* EngineeringPanel::BuildAccessGroup() {
  QGroupBox* group = Group(this, tr("Register / IIC / GPIO"));
  EngineeringControls& c = controls_;
  c.kind_register = Named(Indicated(new QRadioButton(tr("Register"), group)), "1044");
  c.kind_iic = Named(Indicated(new QRadioButton(tr("IIC"), group)), "1045");
  c.kind_gpio = Named(Indicated(new QRadioButton(tr("GPIO"), group)), "1046");
  // The button group makes the three kinds exclusive, so checking one clears the others. Register
  // is checked from the start, so there is a selected kind before the first click.
  auto* kinds = new QButtonGroup(group);
  kinds->addButton(c.kind_register);
  kinds->addButton(c.kind_iic);
  kinds->addButton(c.kind_gpio);
  c.kind_register->setChecked(true);
  c.write = Button(group, tr("Write"), "1003");
  c.read = Button(group, tr("Read"), "1006");
  // The digit limits follow the sizes that the functions in updater_ui::engineering take: eight
  // digits for a 32-bit address or value, two for a single byte, four for the 16-bit IIC word.
  c.reg_address = Spoken(HexField(group, "1004", 8), tr("Register address"));
  c.reg_value = Spoken(HexField(group, "1005", 8), tr("Register value"));
  c.iic_address = Spoken(HexField(group, "1022", 2), tr("IIC device address"));
  c.iic_status = Spoken(HexField(group, "1023", 2), tr("IIC return code"));
  c.iic_data = Spoken(HexField(group, "1024", 4), tr("IIC data"));
  c.gpio_pin = Spoken(Named(new QComboBox(group), "1048"), tr("GPIO number"));
  c.gpio_direction = Spoken(Named(new QComboBox(group), "1049"), tr("GPIO direction"));
  // The choices are there from the start, so the panel is made wide enough for them.
  for (const char* pin : updater_core::engineering::kGpioPins)
    c.gpio_pin->addItem(QString::fromLatin1(pin));
  for (const char* direction : updater_core::engineering::kGpioDirections) {
    // The directions are looked up in the "Engineering" translation context, not in the panel's
    // own, so their translations must be kept there. The pin names above are shown untranslated.
    c.gpio_direction->addItem(QCoreApplication::translate("Engineering", direction));
  }
  c.gpio_value = Spoken(HexField(group, "1050", 2), tr("GPIO value"));
  c.set_gpio = Button(group, tr("Set GPIO"), "1051");

  // Four columns, used as caption, field, caption, field. Only the last one stretches, so the
  // fields of the three kinds stay lined up under each other.
  auto* grid = Tight(new QGridLayout(group));
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  auto* kind_row = new QHBoxLayout();
  kind_row->setSpacing(14);
  kind_row->addWidget(c.kind_register);
  kind_row->addWidget(c.kind_iic);
  kind_row->addWidget(c.kind_gpio);
  kind_row->addStretch(1);
  grid->addLayout(kind_row, 0, 0, 1, 4);
  // Register: address and value.
  grid->addWidget(Label(group, tr("Addr : 0x")), 1, 0);
  grid->addWidget(c.reg_address, 1, 1);
  grid->addWidget(Label(group, tr("Value : 0x")), 1, 2);
  grid->addWidget(c.reg_value, 1, 3);
  // IIC: device address, return code, data.
  grid->addWidget(Label(group, tr("Addr : 0x")), 2, 0);
  grid->addWidget(c.iic_address, 2, 1);
  grid->addWidget(Label(group, tr("Ret cocde : 0x")), 2, 2);
  grid->addWidget(c.iic_status, 2, 3);
  // The data goes below the return code, in the right-hand pair of columns; the left pair of this
  // row stays empty.
  grid->addWidget(Label(group, tr("Data : 0x")), 3, 2);
  grid->addWidget(c.iic_data, 3, 3);
  // GPIO: pin, direction, level.
  grid->addWidget(CaptionOf(c.gpio_pin, tr("Number")), 4, 0);
  grid->addWidget(c.gpio_pin, 4, 1);
  grid->addWidget(CaptionOf(c.gpio_direction, tr("Direction")), 4, 2);
  grid->addWidget(c.gpio_direction, 4, 3);
  grid->addWidget(Label(group, tr("Value")), 5, 0);
  grid->addWidget(c.gpio_value, 5, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(c.set_gpio);
  buttons->addStretch(1);
  buttons->addWidget(c.write);
  buttons->addWidget(c.read);
  grid->addLayout(buttons, 6, 0, 1, 4);
  grid->setColumnStretch(3, 1);
  return group;
}

QWidget* EngineeringPanel::BuildFlashGroup() {
  QGroupBox* group = Group(this, tr("Flash Information"));
  EngineeringControls& c = controls_;
  c.get_id = Button(group, tr("Get ID"), "1014");
  c.get_fw_version = Button(group, tr("Get FW Ver."), "1042");
  // Object names by field index. The numbers jump from 1021 to 1028, so they are listed rather
  // than counted up.
  static constexpr const char* kIds[8] = {"1018", "1019", "1020", "1021",
                                          "1028", "1029", "1030", "1031"};
  auto* grid = Tight(new QGridLayout(group));
  grid->setVerticalSpacing(4);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(c.get_id);
  buttons->addWidget(c.get_fw_version);
  buttons->addStretch(1);
  grid->addLayout(buttons, 0, 0, 1, 2);
  for (int i = 0; i < 8; ++i) {
    c.flash_info[i] = style::MakeText(group, kIds[i], QString(), style::kVersionColour, nullptr);
    grid->addWidget(Label(group, tr(kFlashInfoCaptions[i])), i + 1, 0);
    // Called with an empty text so that the field has a spoken name from the start, for example
    // "Page Size: none". The pointer must be stored in flash_info before this, because
    // SetFlashInfo uses it; row 0 of the grid holds the buttons, hence i + 1.
    SetFlashInfo(c, i, QString());
    grid->addWidget(c.flash_info[i], i + 1, 1);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* EngineeringPanel::BuildBurnGroup() {
  QGroupBox* group = Group(this, tr("Burn"));
  EngineeringControls& c = controls_;
  // The last argument keeps the end of a long path in view.
  c.burn_file = Spoken(ReadOnlyField(group, "1007", true), tr("Burn file"));
  // "..." says nothing when read aloud, so both browse buttons get a spoken name that tells which
  // file they choose.
  c.burn_browse = Spoken(Button(group, tr("..."), "1008"), tr("Choose burn file"));
  c.dump_file = Spoken(ReadOnlyField(group, "1013", true), tr("Dump file"));
  c.dump_browse = Spoken(Button(group, tr("..."), "1015"), tr("Choose dump file"));
  c.usb_burn = Button(group, tr("USB Burn"), "1016");
  c.mcu_burn = Button(group, tr("MCU Burn"), "1053");
  c.dump = Button(group, tr("Dump"), "1017");
  c.close = Button(group, tr("Close"), "1");
  // Radio buttons with the same parent exclude each other by default, so this pair needs no
  // QButtonGroup. The three area boxes below are independent and may be checked in any
  // combination.
  c.entire_flash = Named(Indicated(new QRadioButton(tr("Entire Flash"), group)), "1032");
  c.other_area = Named(Indicated(new QRadioButton(tr("Other Area"), group)), "1033");
  c.entire_flash->setChecked(true);
  c.area_firmware = Named(Indicated(new QCheckBox(tr("Firmware"), group)), "1034");
  c.area_private = Named(Indicated(new QCheckBox(tr("Private Data"), group)), "1035");
  c.area_customized = Named(Indicated(new QCheckBox(tr("Customized Data"), group)), "1036");

  auto* grid = Tight(new QGridLayout(group));
  grid->setVerticalSpacing(4);
  grid->addWidget(Label(group, tr("Burn File:")), 0, 0);
  grid->addWidget(c.burn_file, 0, 1);
  grid->addWidget(c.burn_browse, 0, 2);
  grid->addWidget(Label(group, tr("Dump File:")), 1, 0);
  grid->addWidget(c.dump_file, 1, 1);
  grid->addWidget(c.dump_browse, 1, 2);

  auto* setting = new QHBoxLayout();
  setting->setSpacing(14);
  setting->addWidget(c.entire_flash);
  setting->addWidget(c.other_area);
  setting->addStretch(1);
  grid->addWidget(Label(group, tr("Device Setting:")), 2, 0);
  grid->addLayout(setting, 2, 1, 1, 2);
  auto* areas = new QHBoxLayout();
  areas->setSpacing(14);
  areas->addWidget(c.area_firmware);
  areas->addWidget(c.area_private);
  areas->addWidget(c.area_customized);
  areas->addStretch(1);
  grid->addWidget(Label(group, tr("Burn Area:")), 3, 0);
  grid->addLayout(areas, 3, 1, 1, 2);

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(c.usb_burn);
  buttons->addWidget(c.mcu_burn);
  buttons->addWidget(c.dump);
  buttons->addStretch(1);
  buttons->addWidget(c.close);
  grid->addLayout(buttons, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* EngineeringPanel::BuildPassRow() {
  auto* row_widget = new QWidget(this);
  EngineeringControls& c = controls_;
  c.progress = Spoken(Named(new QProgressBar(row_widget), "1009"), tr("Burn progress"));
  c.progress->setTextVisible(false);
  // The bar counts from 0 to 100, so a byte count has to be scaled before it is set here.
  c.progress->setRange(0, 100);
  c.progress->setValue(0);
  c.progress->setFixedHeight(c.progress->fontMetrics().height());
  const desktop::QtLanguage language;
  // The row starts in the waiting state, with its text taken from the same function and language
  // as the width measurement below.
  c.status = style::MakeText(
      row_widget, "1010",
      QString::fromStdString(updater_texts::StatusText(bridge::PassStatus::kWait, language)),
      style::kTextColour, nullptr);
  c.done = style::MakeText(row_widget, "1011", QStringLiteral("0"), style::kVersionColour, nullptr,
                           Qt::AlignRight | Qt::AlignVCenter);
  c.total =
      style::MakeText(row_widget, "1012", QStringLiteral("0"), style::kVersionColour, nullptr);
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(c.progress, 1);
  row->addSpacing(10);
  row->addWidget(c.status);
  row->addSpacing(10);
  row->addWidget(c.done);
  auto* slash = new CounterSlash(row_widget);
  QPalette colours = slash->palette();
  colours.setColor(QPalette::WindowText, style::kTextColour);
  slash->setPalette(colours);
  row->addWidget(slash);
  row->addWidget(c.total);
  // Sets the spoken names of both counters along with the zeros, so it has to come after done and
  // total are created.
  SetPassCounters(c, 0, 0);
  // Room for eight digits, so a count such as 16777216 fits and the row keeps still while the
  // numbers grow.
  const int counter_width = c.done->fontMetrics().horizontalAdvance(QStringLiteral("88888888"));
  c.done->setMinimumWidth(counter_width);
  c.total->setMinimumWidth(counter_width);
  // As wide as the widest status, so the row does not move as the passes go.
  int status_width = 0;
  for (bridge::PassStatus status : {bridge::PassStatus::kWrite, bridge::PassStatus::kCompare,
                                    bridge::PassStatus::kRead, bridge::PassStatus::kWait}) {
    const QString text = QString::fromStdString(updater_texts::StatusText(status, language));
    // Measured in the label's own font and in the current language, because the longest status can
    // be a different one in each translation.
    status_width = std::max(status_width, c.status->fontMetrics().horizontalAdvance(text));
  }
  c.status->setMinimumWidth(status_width + 4);
  return row_widget;
}

// An empty optional leaves that counter as it is, while 0 is a value and is shown. A caller can
// thus move the done count on without repeating the total.
void SetPassCounters(const EngineeringControls& controls, std::optional<uint32_t> done,
                     std::optional<uint32_t> total) {
  // A listener hears each counter by its caption.
  if (done) {
    controls.done->setText(QString::number(*done));
    controls.done->setAccessibleName(EngineeringPanel::tr("Bytes done: %1").arg(*done));
  }
  if (total) {
    controls.total->setText(QString::number(*total));
    controls.total->setAccessibleName(EngineeringPanel::tr("Bytes in all: %1").arg(*total));
  }
}

// The index has to be 0 to 7, as neither array access is checked. The labels can be changed
// through a const reference because the struct holds only pointers to them.
void SetFlashInfo(const EngineeringControls& controls, size_t index, const QString& text) {
  QLabel* field = controls.flash_info[index];
  field->setText(text);
  QString caption = EngineeringPanel::tr(kFlashInfoCaptions[index]);
  // The cut is made after translation, so each translated caption must also end in a single colon
  // character: "Page Size:" becomes "Page Size".
  caption.chop(1);  // the colon
  // Both values are passed to one arg call, which fills the places in a single pass, so a percent
  // sign in the text is not taken for another place marker.
  field->setAccessibleName(EngineeringPanel::tr("%1: %2").arg(
      caption, text.isEmpty() ? EngineeringPanel::tr("none") : text));
}

}  // namespace updater_ui
