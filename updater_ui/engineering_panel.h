#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "skin/hex_edit.h"
#include "updater_core/engineering.h"
#include "updater_ui/skin_style.h"

namespace updater_ui {

// The engineering panel's controls, by their role; each carries its control id as object name.
struct EngineeringControls {
  // Device to open.
  skin::CHexEdit* vendor_id = nullptr;       // 1025
  skin::CHexEdit* product_id = nullptr;      // 1026
  style::SkinButton* open_device = nullptr;  // 1027
  QLineEdit* device_info = nullptr;          // 1001
  QLabel* no_device = nullptr;               // 1054
  // Write and Read.
  QRadioButton* kind_register = nullptr;  // 1044
  QRadioButton* kind_iic = nullptr;       // 1045
  QRadioButton* kind_gpio = nullptr;      // 1046
  skin::CHexEdit* iic_address = nullptr;  // 1022
  skin::CHexEdit* iic_status = nullptr;   // 1023
  skin::CHexEdit* iic_data = nullptr;     // 1024
  QComboBox* gpio_pin = nullptr;          // 1048
  QComboBox* gpio_direction = nullptr;    // 1049
  skin::CHexEdit* gpio_value = nullptr;   // 1050
  style::SkinButton* set_gpio = nullptr;  // 1051
  skin::CHexEdit* reg_address = nullptr;  // 1004
  skin::CHexEdit* reg_value = nullptr;    // 1005
  style::SkinButton* write = nullptr;     // 1003
  style::SkinButton* read = nullptr;      // 1006
  // Information.
  style::SkinButton* get_hdmi_info = nullptr;   // 1043
  QLineEdit* hdmi_info = nullptr;               // 1052
  style::SkinButton* get_fw_version = nullptr;  // 1042
  style::SkinButton* get_id = nullptr;          // 1014
  // Flash Information: 1018 to 1021 and 1028 to 1031.
  std::array<QLabel*, 8> flash_info{};
  // Files and burning.
  QLineEdit* burn_file = nullptr;            // 1007
  style::SkinButton* burn_browse = nullptr;  // 1008
  QLineEdit* dump_file = nullptr;            // 1013
  style::SkinButton* dump_browse = nullptr;  // 1015
  style::SkinButton* usb_burn = nullptr;     // 1016
  style::SkinButton* mcu_burn = nullptr;     // 1053
  style::SkinButton* dump = nullptr;         // 1017
  QRadioButton* entire_flash = nullptr;      // 1032
  QRadioButton* other_area = nullptr;        // 1033
  QCheckBox* area_firmware = nullptr;        // 1034
  QCheckBox* area_private = nullptr;         // 1035
  QCheckBox* area_customized = nullptr;      // 1036
  // The current pass.
  QProgressBar* progress = nullptr;    // 1009
  QLabel* status = nullptr;            // 1010
  QLabel* done = nullptr;              // 1011
  QLabel* total = nullptr;             // 1012
  style::SkinButton* close = nullptr;  // 1, the "Close" that stores the area choice
  // Everything that talks to the device or starts a worker; disabled while a worker runs.
  QWidget* commands = nullptr;
};

// The engineering panel: bench access to the bridge's registers, IIC and GPIO, the HDMI
// information, the flash identity, writing a chosen image and dumping the flash, in the same
// dark skin as the update screen. It only holds the controls; the updater's core runs
// their commands.
class EngineeringPanel : public QWidget {
  Q_OBJECT

 public:
  explicit EngineeringPanel(QWidget* parent = nullptr);

  const EngineeringControls& controls() const { return controls_; }

 private:
  QWidget* BuildDeviceGroup();
  QWidget* BuildAccessGroup();
  QWidget* BuildFlashGroup();
  QWidget* BuildBurnGroup();
  QWidget* BuildPassRow();
  void showEvent(QShowEvent* event) override;
  // Sets the Tab order to the order the panel is read in.
  void SetReadingTabOrder();

  EngineeringControls controls_;
  std::array<QWidget*, 4> groups_{};
  bool reading_order_set_ = false;
};

// Shows the pass's byte counters that are given ("1234 / 5678"); a screen reader hears each
// with its caption.
void SetPassCounters(const EngineeringControls& controls, std::optional<uint32_t> done,
                     std::optional<uint32_t> total);

// Shows `text` in flash information field `index` (0 to 7); a screen reader hears it with its
// caption.
void SetFlashInfo(const EngineeringControls& controls, size_t index, const QString& text);

}  // namespace updater_ui
