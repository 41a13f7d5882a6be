// The engineering panel, shown with --engineering: its handlers against the simulated bridge,
// their texts and formats, the file choosers and the panel's set-up by the refresh.
#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "burnbox_fixture.h"
#include "devsim/iic_bus.h"
#include "skin/hex_edit.h"

namespace burnbox_test {
namespace {

// An IIC device that records what it is sent and answers reads with one fixed byte.
class RecordingIicDevice final : public devsim::IicDevice {
 public:
  // Each call adds one entry, so the size of writes is the number of transfers and an entry keeps
  // its bytes in the order they were sent. The bytes are copied, so the record doesn't depend on
  // the caller's buffer. Returning true reports success, so this device never causes a failed
  // write itself.
  bool Write(const uint8_t* data, size_t n) override {
    std::lock_guard lock(mutex);
    writes.emplace_back(data, data + n);
    return true;
  }
  // Notes the address bytes and the count asked for, then fills all c bytes with answer. A
  // one-byte read thus yields AB whatever register is addressed, and a test checks the address
  // through reads, not through the data.
  bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) override {
    std::lock_guard lock(mutex);
    reads.push_back({std::vector<uint8_t>(address, address + n), c});
    for (size_t i = 0; i < c; ++i) out[i] = answer;
    return true;
  }

  struct ReadCall {
    std::vector<uint8_t> address;
    size_t count;
  };
  // Held by Write and Read while they touch the vectors. The tests look at the vectors without it,
  // after the click that caused the transfer has returned.
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> writes;
  std::vector<ReadCall> reads;
  // Differs from both bytes of the preset data 0F00, so a data field showing "ab" must have been
  // filled from the device.
  uint8_t answer = 0xAB;
};

// Compared as a whole with the box's text, so the wording and the space before the exclamation
// mark count.
const QString kNoDevice = QStringLiteral("HID Device no found !");

// Opens the window with the engineering panel and puts a recording device on the simulated IIC
// bus, so that a test can compare what the panel shows with what reached the device.
class EngineeringTest : public BurnboxTest {
 protected:
  // The device is attached at 0x90, the address the panel presets, so IIC tests need not type one.
  // Attaching comes after Open, which leaves the record empty until the test's own first access.
  void OpenPanel(const std::string& profile = "usb3") {
    Open(profile, true);
    iic = std::make_shared<RecordingIicDevice>();
    machine().bridge->Iic().Attach(0x90, iic);
  }
  // Shared with the bus: the test keeps this handle to inspect the record. Each OpenPanel call
  // makes a new device.
  std::shared_ptr<RecordingIicDevice> iic;
};

TEST_F(EngineeringTest, TheRefreshSetsUpThePanel) {
  WriteUsbImage("1.0.3.0");
  OpenPanel();
  EXPECT_TRUE(panel().kind_register->isChecked());
  EXPECT_EQ(panel().iic_address->text(), QStringLiteral("90"));
  EXPECT_EQ(panel().iic_status->text(), QStringLiteral("00"));
  EXPECT_EQ(panel().iic_data->text(), QStringLiteral("0F00"));
  EXPECT_EQ(panel().gpio_value->text(), QStringLiteral("00"));
  EXPECT_EQ(panel().reg_address->text(), QStringLiteral("D8000004"));
  EXPECT_EQ(panel().reg_value->text(), QStringLiteral("12345678"));
  EXPECT_EQ(panel().vendor_id->text(), QStringLiteral("1E4E"));
  EXPECT_EQ(panel().product_id->text(), QStringLiteral("7101"));
  // Four digits are two bytes, as in 0F00; eight digits are one 32-bit register address, as in
  // D8000004.
  EXPECT_EQ(panel().iic_data->digit_limit(), 4);
  EXPECT_EQ(panel().reg_address->digit_limit(), 8);
  EXPECT_EQ(Text(panel().device_info),
            QStringLiteral("Device #2: VID: 0x1E4E  PID: 0x7101  UsagePage: 0xFF00  Usage: 0x1"));
  EXPECT_EQ(Text(panel().status), QStringLiteral("Status: Wait"));
  EXPECT_EQ(Text(panel().done), QStringLiteral("0"));
  EXPECT_EQ(Text(panel().total), QStringLiteral("0"));
  EXPECT_EQ(Text(panel().burn_file), QStringLiteral("firmware.hex"));
  EXPECT_FALSE(Enabled(panel().open_device)) << "Open Device, once a device is open";
  for (QWidget* enabled : Controls{panel().burn_browse, panel().dump_browse, panel().get_fw_version,
                                   panel().get_hdmi_info, panel().mcu_burn})
    EXPECT_TRUE(Enabled(enabled)) << IdOf(enabled);
  // These two wait for a file: choosing one with the burn or dump chooser enables them, as the
  // tests further down show.
  for (QWidget* disabled : Controls{panel().usb_burn, panel().dump})
    EXPECT_FALSE(Enabled(disabled)) << IdOf(disabled);
  EXPECT_TRUE(panel().entire_flash->isChecked()) << "Entire Flash without USB_Burn_Area";
  EXPECT_FALSE(Enabled(panel().area_firmware));
}

// Opening the panel finds the device once and the two refreshes make three. A refresh that
// appended its entries without emptying the lists would leave 12 pins instead of 4 and 6
// directions instead of 2.
TEST_F(EngineeringTest, FindingTheDeviceThreeTimesKeepsFourPinsAndTheChosenOnes) {
  OpenPanel();
  panel().gpio_pin->setCurrentIndex(2);
  panel().gpio_direction->setCurrentIndex(1);
  // GPIO mode has to be checked first, or Set GPIO answers with an error box and changes no pin.
  panel().kind_gpio->click();
  Click(panel().set_gpio);  // Set GPIO keeps the chosen indices
  RefreshAndWait();
  RefreshAndWait();
  EXPECT_EQ(panel().gpio_pin->count(), 4);
  EXPECT_EQ(panel().gpio_direction->count(), 2);
  EXPECT_EQ(panel().gpio_pin->itemText(3), QStringLiteral("GPIO_3"));
  EXPECT_EQ(panel().gpio_direction->itemText(1), QStringLiteral("OUTPUT"));
  EXPECT_EQ(panel().gpio_pin->currentIndex(), 2);
  EXPECT_EQ(panel().gpio_direction->currentIndex(), 1);
  EXPECT_TRUE(panel().kind_register->isChecked()) << "each refresh checks Register again";
  EXPECT_EQ(machine().bridge->Gpio(2).direction, 1) << "Set GPIO made pin 2 an output";
}

// A developer types other device IDs: the next refresh (a notice's, or Open Device) looks for
// those; the IDs of the device found again open it again.
TEST_F(EngineeringTest, TypedDeviceIdsAreWhatTheNextRefreshLooksFor) {
  OpenPanel();
  // Ctrl+A selects the digits already there, so the typed ones replace them. Key events take the
  // path a user's typing takes through the field, which setText would bypass.
  const auto type_id = [&](skin::CHexEdit* field, const QString& digits) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, digits);
  };
  // The simulated device has product ID 7101, so 7102 matches nothing and the refresh ends without
  // a device.
  type_id(panel().product_id, QStringLiteral("7102"));
  EXPECT_EQ(RefreshAndWait(), firmware::RefreshOutcome::kNoDevice);
  EXPECT_TRUE(Enabled(panel().open_device));
  EXPECT_TRUE(Text(panel().device_info).isEmpty());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox (No device connected)"));

  type_id(panel().product_id, QStringLiteral("7101"));
  // Set up before the click, so that a refresh finishing inside the click is counted too.
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  Click(panel().open_device);
  // The count is checked first because wait() looks for a new signal: had the refresh already
  // finished, it would sit out the full 60 seconds and fail.
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(60000));
  EXPECT_EQ(refreshed.front().front().value<firmware::RefreshOutcome>(),
            firmware::RefreshOutcome::kDeviceReady);
  EXPECT_FALSE(Enabled(panel().open_device));
  EXPECT_TRUE(Text(panel().device_info).contains(QStringLiteral("PID: 0x7101")));
}

// Uses the preset address and data unchanged. One read must arrive, with the single address byte
// 0x00 and a count of one.
TEST_F(EngineeringTest, IicReadAt90WithData0F00ReadsRegisterZeroAndShowsStatusAndData) {
  OpenPanel();
  panel().kind_iic->click();
  Click(panel().read);
  ASSERT_EQ(iic->reads.size(), 1u);
  EXPECT_EQ(iic->reads[0].address, std::vector<uint8_t>{0x00});
  EXPECT_EQ(iic->reads[0].count, 1u);
  EXPECT_EQ(panel().iic_status->text(), QStringLiteral("00"));
  // One byte came back, so two lower-case digits replace the four preset ones.
  EXPECT_EQ(panel().iic_data->text(), QStringLiteral("ab"));
}

TEST_F(EngineeringTest, IicWriteSendsTheDataHighByteFirst) {
  OpenPanel();
  panel().kind_iic->click();
  panel().iic_data->setText(QStringLiteral("1234"));
  Click(panel().write);
  // Both bytes must travel in one transfer; two one-byte writes would fail here before the order
  // is looked at.
  ASSERT_EQ(iic->writes.size(), 1u);
  EXPECT_EQ(iic->writes[0], (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(panel().iic_status->text(), QStringLiteral("00"));
}

TEST_F(EngineeringTest, RegisterReadShowsEightLowerCaseDigitsAndWriteWrites) {
  OpenPanel();
  // The value has six significant digits, so the expected 00beef01 also shows the padding to
  // eight. The address is the panel's preset one, and Register mode is checked from the start.
  machine().bridge->SetRegister(0xD8000004, 0xBEEF01);
  Click(panel().read);
  EXPECT_EQ(panel().reg_value->text(), QStringLiteral("00beef01"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$"))
                  .match(panel().reg_value->text())
                  .hasMatch());

  // An address other than the preset one shows that Write uses the field's content. The value
  // 80000001 has the highest and lowest bits set, so a loss at either end of the 32 bits would
  // show.
  panel().reg_address->setText(QStringLiteral("03FF0000"));
  panel().reg_value->setText(QStringLiteral("80000001"));
  Click(panel().write);
  EXPECT_EQ(machine().bridge->Register(0x03FF0000), 0x80000001u);
}

TEST_F(EngineeringTest, GpioWriteReadAndSetGpioNeedTheGpioMode) {
  OpenPanel();
  Click(panel().set_gpio);
  // An ASSERT, because the next lines index the second box and must not run if it is missing.
  ASSERT_EQ(presenter.boxes.size(), 2u) << "the standby note, then the GPIO mode error";
  EXPECT_EQ(presenter.boxes[1].title, QStringLiteral("Error"));
  EXPECT_EQ(presenter.boxes[1].text, QStringLiteral("Please select GPIO mode !"));

  panel().kind_gpio->click();
  panel().gpio_pin->setCurrentIndex(3);
  // The level is set on the pin chosen above, so a Read of another pin would not be answered by
  // it.
  machine().bridge->SetGpioInput(3, 1);
  Click(panel().read);
  EXPECT_EQ(panel().gpio_value->text(), QStringLiteral("01"));
}

// A report the device refuses or loses, or a device that is gone, is said in the status line
// with its cause; the fields keep what they showed and no message box comes up.
TEST_F(EngineeringTest, AFailedWriteReadOrSetGpioShowsItsCauseInTheStatusLine) {
  OpenPanel();
  // Counted after opening, which already brings up the standby note; the end of the test compares
  // against this number.
  const size_t boxes = presenter.boxes.size();
  panel().reg_address->setText(QStringLiteral("03FF0000"));
  panel().reg_value->setText(QStringLiteral("80000001"));
  // The number in a plan has to count from SetPlan, since opening the panel has already made
  // exchanges with the device. Here the first report of the write is refused, and the register
  // stays 0.
  machine().faults->SetPlan({.fail_at = 1});
  Click(panel().write);
  EXPECT_EQ(Text(panel().status),
            QStringLiteral("Status: The register write failed: refused by the device."));
  EXPECT_EQ(machine().bridge->Register(0x03FF0000), 0u);

  // A dropped report brings no refusal, so the loss shows by comparing the register with what was
  // written: it holds 00000000, not 80000001.
  machine().faults->SetPlan({.drop_at = 1});
  Click(panel().write);
  EXPECT_EQ(
      Text(panel().status),
      QStringLiteral("Status: Register 03ff0000 holds 00000000 after the write of 80000001."));

  // The read's first exchange passes and its second is refused, so the failure comes when the
  // access is already under way.
  machine().faults->SetPlan({.fail_at = 2});
  Click(panel().read);
  EXPECT_EQ(Text(panel().status),
            QStringLiteral("Status: The register read failed: refused by the device."));
  EXPECT_EQ(panel().reg_value->text(), QStringLiteral("80000001")) << "no stale value shown";

  panel().kind_iic->click();
  // A marker that differs from the 00 of a successful access: if the failed write touched the
  // status field, the 5a would be gone.
  panel().iic_status->setText(QStringLiteral("5a"));
  machine().faults->SetPlan({.fail_at = 2});
  Click(panel().write);
  EXPECT_EQ(Text(panel().status),
            QStringLiteral("Status: The IIC write failed: refused by the device."));
  EXPECT_EQ(panel().iic_status->text(), QStringLiteral("5a"));

  panel().kind_gpio->click();
  // Kept for the end, as the cases before it need a device that still answers.
  machine().faults->SetPlan({.disconnect_at = 1});
  Click(panel().set_gpio);
  EXPECT_EQ(Text(panel().status),
            QStringLiteral("Status: The GPIO direction setting failed: the device is gone."));
  EXPECT_EQ(presenter.boxes.size(), boxes) << "the status line, not a message box";
  Screenshot(QStringLiteral("engineering-access-failed"));
}

TEST_F(EngineeringTest, HandlersWithoutADeviceSayNoDeviceFound) {
  OpenPanel("unplugged");
  EXPECT_TRUE(Enabled(panel().open_device)) << "Open Device looks for it again";
  EXPECT_TRUE(panel().no_device->isVisible());
  for (QAbstractButton* command : {panel().write, panel().read, panel().get_id}) {
    // Drops the boxes of the opening and of the previous command, so exactly one box must come
    // from this click.
    presenter.boxes.clear();
    command->click();
    ASSERT_EQ(presenter.boxes.size(), 1u) << IdOf(command);
    EXPECT_EQ(presenter.boxes[0].text, kNoDevice) << IdOf(command);
    EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Error")) << IdOf(command);
  }
}

TEST_F(EngineeringTest, HdmiInfoFirmwareVersionAndFlashIdentity) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  OpenPanel();
  Click(panel().get_hdmi_info);
  const QString info = Text(panel().hdmi_info);
  // 24 bytes of two digits and a space each, less the space after the last: 24 * 3 - 1 = 71
  // characters.
  EXPECT_EQ(info.size(), 24 * 3 - 1);
  EXPECT_TRUE(info.startsWith(QStringLiteral("00 1f a0"))) << info.toStdString();
  Click(panel().get_id);
  EXPECT_EQ(Text(panel().flash_info[0]), QStringLiteral("MX_25L6445E"));
  // 8192 KB is 0x800000 bytes, the same size the tests below expect of a burn image and a dump.
  EXPECT_EQ(Text(panel().flash_info[7]), QStringLiteral("8192 KB"));
  EXPECT_EQ(Text(panel().flash_info[1]), QStringLiteral("256 bytes"));
  // The refresh has already filled in the version; emptying the field makes sure that the text
  // checked next comes from Get FW Version.
  screen().usb_device->clear();
  ClickAndWaitForWorker(panel().get_fw_version);
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
  panel().kind_iic->click();
  Click(panel().read);
  Screenshot(QStringLiteral("engineering-panel"));
}

TEST_F(EngineeringTest, ABurnFileNamedHexBinEnablesUsbBurn) {
  OpenPanel();
  const std::filesystem::path file = dir / "image.hex.bin";
  // The name is relative to the images folder, so the image lands in dir, at the path held in
  // file.
  WriteUsbImage("1.0.3.0", "../image.hex.bin");
  presenter.burn_file = QString::fromStdString(file.string());
  Click(panel().burn_browse);
  EXPECT_EQ(Text(panel().burn_file), QString::fromStdString(file.string()));
  EXPECT_TRUE(Enabled(panel().usb_burn));
  EXPECT_FALSE(Enabled(panel().mcu_burn));
  EXPECT_FALSE(Enabled(panel().dump));
  // The chosen file is loaded at once: 0x800000 bytes, as much as the whole flash.
  EXPECT_EQ(ctx().file.length, 0x800000u);

  // Choosing a second file must switch the commands over, not add to them: USB burn goes off as
  // MCU burn comes on.
  presenter.burn_file = QString::fromStdString((images / "mcu.bin").string());
  WriteMcuImage(0x01, 0x07);
  Click(panel().burn_browse);
  EXPECT_FALSE(Enabled(panel().usb_burn));
  EXPECT_TRUE(Enabled(panel().mcu_burn));
}

TEST_F(EngineeringTest, UsbBurnWritesTheChosenImageAfterGetId) {
  OpenPanel();
  WriteUsbImage("1.0.3.7", "../bench.hex");
  presenter.burn_file = QString::fromStdString((dir / "bench.hex").string());
  Click(panel().burn_browse);
  // The file is chosen but Get ID has not run, so the worker ends without starting the burn and a
  // box names the missing step.
  EXPECT_EQ(ClickAndWaitForWorker(panel().usb_burn), firmware::UpdateOutcome::kNotStarted);
  EXPECT_EQ(presenter.boxes.back().text, QStringLiteral("Please execute Get ID function !"));
  presenter.boxes.clear();

  // The second try goes through the full order: choose the file, Get ID, then burn.
  Click(panel().burn_browse);
  Click(panel().get_id);
  EXPECT_EQ(ClickAndWaitForWorker(panel().usb_burn), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Text(screen().message),
            QStringLiteral("The entire flash has been updated, please re-plug the device."));
  EXPECT_EQ(Text(panel().status), QStringLiteral("Status: Wait"));
  EXPECT_FALSE(Enabled(panel().usb_burn));
  const std::vector<uint8_t> flash = machine().flash->Contents();
  // Looks into the simulated flash itself, not at the window: the seven characters of the image's
  // version must stand at 0x4F0000.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&flash[0x4F0000]), 7), "1.0.3.7");
}

TEST_F(EngineeringTest, DumpWritesTheWholeFlashAndTellsSoInABox) {
  OpenPanel();
  const std::filesystem::path file = dir / "dump.bin";
  { std::ofstream(file) << "an earlier backup"; }
  presenter.dump_file = QString::fromStdString(file.string());
  Click(panel().dump_browse);
  EXPECT_EQ(Text(panel().dump_file), QString::fromStdString(file.string()));
  EXPECT_TRUE(Enabled(panel().dump));
  EXPECT_FALSE(Enabled(panel().usb_burn));
  // "an earlier backup" is 17 characters, so an unchanged size means that choosing the file has
  // not emptied it.
  EXPECT_EQ(std::filesystem::file_size(file), 17u) << "choosing the file leaves it as it is";
  Click(panel().get_id);
  EXPECT_EQ(ClickAndWaitForWorker(panel().dump), firmware::UpdateOutcome::kDumpPassed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.boxes.empty(); }, 60000));
  EXPECT_EQ(presenter.boxes.back().title, QStringLiteral("Info"));
  // The dump replaces the 17 old bytes with the full 0x800000 of the flash.
  EXPECT_EQ(std::filesystem::file_size(file), 0x800000u);
  EXPECT_FALSE(Enabled(panel().dump));
}

// A dump that fails (the cable pulled half-way) leaves the chosen file as it was, and no new
// file beside it.
TEST_F(EngineeringTest, AFailedDumpLeavesTheChosenBackupAsItWas) {
  OpenPanel();
  const std::filesystem::path file = dir / "backup.bin";
  { std::ofstream(file) << "an earlier backup"; }
  presenter.dump_file = QString::fromStdString(file.string());
  Click(panel().dump_browse);
  Click(panel().get_id);
  // Set after Get ID, so the disconnect falls into the dump: its exchange 200 is far enough in for
  // reading to have begun.
  machine().faults->SetPlan({.at_exchange = {{devsim::FaultKind::kDisconnect, 200}}});
  EXPECT_EQ(ClickAndWaitForWorker(panel().dump), firmware::UpdateOutcome::kDumpFailed);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier backup");
  int files = 0;
  // The iterator doesn't descend into folders, so images and sim count as one entry each. A partly
  // written file left beside the backup would make four.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3) << "images, sim and the backup only";
}

TEST_F(EngineeringTest, AreaControlsFollowTheSettingAndTheHiddenCloseStoresTheChoice) {
  // Written before the window opens, so that the setting is there for the panel's set-up. The
  // value 2 selects the other area with its firmware and customized data parts.
  WriteSettings("USB_Burn_Area=2\n");
  OpenPanel();
  EXPECT_TRUE(panel().other_area->isChecked());
  EXPECT_TRUE(Enabled(panel().area_firmware));
  EXPECT_TRUE(ctx().areas.other_area && ctx().areas.firmware && ctx().areas.customized_data);
  panel().entire_flash->click();
  EXPECT_FALSE(Enabled(panel().area_private));
  EXPECT_TRUE(ctx().areas.entire_flash);
  // Goes back from the entire flash to the other area, so the value stored on closing reflects the
  // last choice: IsAccessAll is 0.
  panel().other_area->click();
  QSignalSpy closed(window.get(), &updater_ui::BurnboxWindow::Closed);
  Click(panel().close);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(store.ReadValue("Settings", "IsAccessAll"), 0u);
}

}  // namespace
}  // namespace burnbox_test
