#include "updater_ui/engineering_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "updater_ui/engineering.h"

namespace updater_ui {
namespace {

QLabel* Label(QWidget* parent, const QString& text, const char* id = nullptr) {
  return style::MakeText(parent, id, text, style::kTextColour, nullptr);
}

skin::CHexEdit* HexField(QWidget* parent, const char* id, int digits) {
  auto* field = new skin::CHexEdit(parent);
  field->setObjectName(QString::fromLatin1(id));
  field->SetDigitLimit(digits);
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('D'))) +
                       14);
  return field;
}

// A field the program fills. Texts wider than the field show from their start; file paths
// (`show_end`) show their end, where the file's name is.
QLineEdit* ReadOnlyField(QWidget* parent, const char* id, bool show_end = false) {
  auto* field = new QLineEdit(parent);
  if (!show_end) {
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field] { field->setCursorPosition(0); });
  }
  field->setObjectName(QString::fromLatin1(id));
  field->setReadOnly(true);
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

template <typename Button>
Button* Indicated(Button* button) {
  button->setStyleSheet(style::IndicatorStyleSheet());
  return button;
}

style::SkinButton* Button(QWidget* parent, const char* text, const char* id) {
  auto* button = new style::SkinButton(QString::fromLatin1(text), id, parent);
  button->setMinimumHeight(button->fontMetrics().height() + 10);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 24);
  return button;
}

template <typename T>
T* Named(T* widget, const char* id) {
  widget->setObjectName(QString::fromLatin1(id));
  return widget;
}

// What a screen reader calls a field whose caption is a separate label (often ending in "0x").
template <typename T>
T* Spoken(T* widget, const char* name) {
  widget->setAccessibleName(QString::fromLatin1(name));
  return widget;
}

// The caption of a choice list. On Linux a screen reader names a list by its choice and
// finds its caption through the label that has it as buddy, so the caption carries the name.
QLabel* CaptionOf(QComboBox* list, const QString& text) {
  QLabel* caption = Label(list->parentWidget(), text);
  caption->setBuddy(list);
  caption->setAccessibleName(list->accessibleName());
  return caption;
}

constexpr const char* kFlashInfoCaptions[8] = {
    "Device Name:", "Page Size:",        "Sector Size:",       "Total Blocks:",
    "Flash ID:",    "Pages per Sector:", "Sectors per Block:", "Total Size:"};

}  // namespace

EngineeringPanel::EngineeringPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("engineering_panel"));
  setPalette(style::DarkPalette());
  setAutoFillBackground(true);

  controls_.commands = new QWidget(this);
  auto* grid = new QGridLayout(controls_.commands);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  grid->addWidget(BuildDeviceGroup(), 0, 0, 1, 2);
  grid->addWidget(BuildAccessGroup(), 1, 0);
  grid->addWidget(BuildFlashGroup(), 1, 1);
  grid->addWidget(BuildBurnGroup(), 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 2, 4, 6);
  root->setSpacing(4);
  root->addWidget(controls_.commands);
  root->addWidget(BuildPassRow());
}

QWidget* EngineeringPanel::BuildDeviceGroup() {
  QGroupBox* group = Group(this, QStringLiteral("Device"));
  EngineeringControls& c = controls_;
  c.vendor_id = Spoken(HexField(group, "1025", 4), "Device vendor ID");
  c.product_id = Spoken(HexField(group, "1026", 4), "Device product ID");
  c.open_device = Button(group, "Open Device", "1027");
  c.get_hdmi_info = Button(group, "Get HDMI Info.", "1043");
  c.no_device = style::MakeText(group, "1054", QStringLiteral("Can't find any device !!"),
                                style::kVersionColour, nullptr);
  c.device_info = Spoken(ReadOnlyField(group, "1001"), "HID device info");
  c.hdmi_info = Spoken(ReadOnlyField(group, "1052"), "HDMI info");
  // The two long device texts in a size that lets them fit the panel's width whole.
  QFont compact = c.device_info->font();
  compact.setPointSize(std::max(6, compact.pointSize() - 1));
  c.device_info->setFont(compact);
  c.hdmi_info->setFont(compact);

  auto* grid = Tight(new QGridLayout(group));
  grid->setVerticalSpacing(4);
  auto* ids = new QHBoxLayout();
  ids->addWidget(Label(group, QStringLiteral("Device VID : 0x")));
  ids->addWidget(c.vendor_id);
  ids->addSpacing(8);
  ids->addWidget(Label(group, QStringLiteral("PID : 0x")));
  ids->addWidget(c.product_id);
  ids->addSpacing(8);
  ids->addWidget(c.open_device);
  ids->addStretch(1);
  ids->addWidget(c.get_hdmi_info);
  grid->addLayout(ids, 0, 0, 1, 2);
  auto* info = new QHBoxLayout();
  info->addWidget(c.device_info, 1);
  info->addWidget(c.no_device);
  grid->addWidget(Label(group, QStringLiteral("HID Device Info:")), 1, 0);
  grid->addLayout(info, 1, 1);
  grid->addWidget(Label(group, QStringLiteral("HDMI Info:")), 2, 0);
  grid->addWidget(c.hdmi_info, 2, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* EngineeringPanel::BuildAccessGroup() {
  QGroupBox* group = Group(this, QStringLiteral("Register / IIC / GPIO"));
  EngineeringControls& c = controls_;
  c.kind_register = Named(Indicated(new QRadioButton(QStringLiteral("Register"), group)), "1044");
  c.kind_iic = Named(Indicated(new QRadioButton(QStringLiteral("IIC"), group)), "1045");
  c.kind_gpio = Named(Indicated(new QRadioButton(QStringLiteral("GPIO"), group)), "1046");
  auto* kinds = new QButtonGroup(group);
  kinds->addButton(c.kind_register);
  kinds->addButton(c.kind_iic);
  kinds->addButton(c.kind_gpio);
  c.kind_register->setChecked(true);
  c.write = Button(group, "Write", "1003");
  c.read = Button(group, "Read", "1006");
  c.reg_address = Spoken(HexField(group, "1004", 8), "Register address");
  c.reg_value = Spoken(HexField(group, "1005", 8), "Register value");
  c.iic_address = Spoken(HexField(group, "1022", 2), "IIC device address");
  c.iic_status = Spoken(HexField(group, "1023", 2), "IIC return code");
  c.iic_data = Spoken(HexField(group, "1024", 4), "IIC data");
  c.gpio_pin = Spoken(Named(new QComboBox(group), "1048"), "GPIO number");
  c.gpio_direction = Spoken(Named(new QComboBox(group), "1049"), "GPIO direction");
  c.gpio_value = Spoken(HexField(group, "1050", 2), "GPIO value");
  c.set_gpio = Button(group, "Set GPIO", "1051");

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
  grid->addWidget(Label(group, QStringLiteral("Addr : 0x")), 1, 0);
  grid->addWidget(c.reg_address, 1, 1);
  grid->addWidget(Label(group, QStringLiteral("Value : 0x")), 1, 2);
  grid->addWidget(c.reg_value, 1, 3);
  // IIC: device address, return code, data.
  grid->addWidget(Label(group, QStringLiteral("Addr : 0x")), 2, 0);
  grid->addWidget(c.iic_address, 2, 1);
  grid->addWidget(Label(group, QStringLiteral("Ret cocde : 0x")), 2, 2);
  grid->addWidget(c.iic_status, 2, 3);
  grid->addWidget(Label(group, QStringLiteral("Data : 0x")), 3, 2);
  grid->addWidget(c.iic_data, 3, 3);
  // GPIO: pin, direction, level.
  grid->addWidget(CaptionOf(c.gpio_pin, QStringLiteral("Number")), 4, 0);
  grid->addWidget(c.gpio_pin, 4, 1);
  grid->addWidget(CaptionOf(c.gpio_direction, QStringLiteral("Direction")), 4, 2);
  grid->addWidget(c.gpio_direction, 4, 3);
  grid->addWidget(Label(group, QStringLiteral("Value")), 5, 0);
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
  QGroupBox* group = Group(this, QStringLiteral("Flash Information"));
  EngineeringControls& c = controls_;
  c.get_id = Button(group, "Get ID", "1014");
  c.get_fw_version = Button(group, "Get FW Ver.", "1042");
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
    grid->addWidget(Label(group, QString::fromLatin1(kFlashInfoCaptions[i])), i + 1, 0);
    SetFlashInfo(c, i, QString());
    grid->addWidget(c.flash_info[i], i + 1, 1);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* EngineeringPanel::BuildBurnGroup() {
  QGroupBox* group = Group(this, QStringLiteral("Burn"));
  EngineeringControls& c = controls_;
  c.burn_file = Spoken(ReadOnlyField(group, "1007", true), "Burn file");
  c.burn_browse = Spoken(Button(group, "...", "1008"), "Choose burn file");
  c.dump_file = Spoken(ReadOnlyField(group, "1013", true), "Dump file");
  c.dump_browse = Spoken(Button(group, "...", "1015"), "Choose dump file");
  c.usb_burn = Button(group, "USB Burn", "1016");
  c.mcu_burn = Button(group, "MCU Burn", "1053");
  c.dump = Button(group, "Dump", "1017");
  c.close = Button(group, "Close", "1");
  c.entire_flash =
      Named(Indicated(new QRadioButton(QStringLiteral("Entire Flash"), group)), "1032");
  c.other_area = Named(Indicated(new QRadioButton(QStringLiteral("Other Area"), group)), "1033");
  c.entire_flash->setChecked(true);
  c.area_firmware = Named(Indicated(new QCheckBox(QStringLiteral("Firmware"), group)), "1034");
  c.area_private = Named(Indicated(new QCheckBox(QStringLiteral("Private Data"), group)), "1035");
  c.area_customized =
      Named(Indicated(new QCheckBox(QStringLiteral("Customized Data"), group)), "1036");

  auto* grid = Tight(new QGridLayout(group));
  grid->setVerticalSpacing(4);
  grid->addWidget(Label(group, QStringLiteral("Burn File:")), 0, 0);
  grid->addWidget(c.burn_file, 0, 1);
  grid->addWidget(c.burn_browse, 0, 2);
  grid->addWidget(Label(group, QStringLiteral("Dump File:")), 1, 0);
  grid->addWidget(c.dump_file, 1, 1);
  grid->addWidget(c.dump_browse, 1, 2);

  auto* setting = new QHBoxLayout();
  setting->setSpacing(14);
  setting->addWidget(c.entire_flash);
  setting->addWidget(c.other_area);
  setting->addStretch(1);
  grid->addWidget(Label(group, QStringLiteral("Device Setting:")), 2, 0);
  grid->addLayout(setting, 2, 1, 1, 2);
  auto* areas = new QHBoxLayout();
  areas->setSpacing(14);
  areas->addWidget(c.area_firmware);
  areas->addWidget(c.area_private);
  areas->addWidget(c.area_customized);
  areas->addStretch(1);
  grid->addWidget(Label(group, QStringLiteral("Burn Area:")), 3, 0);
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
  c.progress = Spoken(Named(new QProgressBar(row_widget), "1009"), "Burn progress");
  c.progress->setTextVisible(false);
  c.progress->setRange(0, 100);
  c.progress->setValue(0);
  c.progress->setFixedHeight(c.progress->fontMetrics().height());
  c.status = style::MakeText(row_widget, "1010", QStringLiteral("Status: Wait"), style::kTextColour,
                             nullptr);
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
  row->addWidget(Label(row_widget, QStringLiteral("/")));
  row->addWidget(c.total);
  const int counter_width = c.done->fontMetrics().horizontalAdvance(QStringLiteral("88888888"));
  c.done->setMinimumWidth(counter_width);
  c.total->setMinimumWidth(counter_width);
  c.status->setMinimumWidth(
      c.status->fontMetrics().horizontalAdvance(QStringLiteral("Status: Compare")) + 4);
  return row_widget;
}

void SetFlashInfo(const EngineeringControls& controls, size_t index, const QString& text) {
  QLabel* field = controls.flash_info[index];
  field->setText(text);
  QString caption = QString::fromLatin1(kFlashInfoCaptions[index]);
  caption.chop(1);  // the colon
  field->setAccessibleName(caption + QStringLiteral(": ") +
                           (text.isEmpty() ? QStringLiteral("none") : text));
}

void ShowAccessFailure(const EngineeringControls& controls,
                       const engineering::PanelAnswer& answer) {
  if (answer.ok()) return;
  const QString text = QString::fromStdString(engineering::StatusLineText(answer));
  controls.status->setText(text);
  controls.status->setToolTip(text);
}

}  // namespace updater_ui
