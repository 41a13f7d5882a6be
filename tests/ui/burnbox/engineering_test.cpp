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
  bool Write(const uint8_t* data, size_t n) override {
    std::lock_guard lock(mutex);
    writes.emplace_back(data, data + n);
    return true;
  }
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
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> writes;
  std::vector<ReadCall> reads;
  uint8_t answer = 0xAB;
};

const QString kNoDevice = QStringLiteral("HID Device no found !");

class EngineeringTest : public BurnboxTest {
 protected:
  void OpenPanel(const std::string& profile = "usb3") {
    Open(profile, true);
    iic = std::make_shared<RecordingIicDevice>();
    machine().bridge->Iic().Attach(0x90, iic);
  }
  skin::CHexEdit* Hex(const char* id) { return Find<skin::CHexEdit>(id); }
  void Check(const char* id) { Find<QRadioButton>(id)->click(); }

  std::shared_ptr<RecordingIicDevice> iic;
};

TEST_F(EngineeringTest, TheRefreshSetsUpThePanel) {
  WriteUsbImage("1.0.3.0");
  OpenPanel();
  EXPECT_TRUE(Find<QRadioButton>("1044")->isChecked());
  EXPECT_EQ(Hex("1022")->text(), QStringLiteral("90"));
  EXPECT_EQ(Hex("1023")->text(), QStringLiteral("00"));
  EXPECT_EQ(Hex("1024")->text(), QStringLiteral("0F00"));
  EXPECT_EQ(Hex("1050")->text(), QStringLiteral("00"));
  EXPECT_EQ(Hex("1004")->text(), QStringLiteral("D8000004"));
  EXPECT_EQ(Hex("1005")->text(), QStringLiteral("12345678"));
  EXPECT_EQ(Hex("1025")->text(), QStringLiteral("1E4E"));
  EXPECT_EQ(Hex("1026")->text(), QStringLiteral("7101"));
  EXPECT_EQ(Hex("1024")->digit_limit(), 4);
  EXPECT_EQ(Hex("1004")->digit_limit(), 8);
  EXPECT_EQ(Text("1001"),
            QStringLiteral("Device #2: VID: 0x1E4E  PID: 0x7101  UsagePage: 0xFF00  Usage: 0x1"));
  EXPECT_EQ(Text("1010"), QStringLiteral("Status: Wait"));
  EXPECT_EQ(Text("1011"), QStringLiteral("0"));
  EXPECT_EQ(Text("1012"), QStringLiteral("0"));
  EXPECT_EQ(Text("1007"), QStringLiteral("firmware.hex"));
  EXPECT_FALSE(Enabled("1027")) << "Open Device, once a device is open";
  for (const char* enabled : {"1008", "1015", "1042", "1043", "1053"})
    EXPECT_TRUE(Enabled(enabled)) << enabled;
  for (const char* disabled : {"1016", "1017"}) EXPECT_FALSE(Enabled(disabled)) << disabled;
  EXPECT_TRUE(Find<QRadioButton>("1032")->isChecked()) << "Entire Flash without USB_Burn_Area";
  EXPECT_FALSE(Enabled("1034"));
}

TEST_F(EngineeringTest, FindingTheDeviceThreeTimesKeepsFourPinsAndTheChosenOnes) {
  OpenPanel();
  Find<QComboBox>("1048")->setCurrentIndex(2);
  Find<QComboBox>("1049")->setCurrentIndex(1);
  Check("1046");
  Click("1051");  // Set GPIO keeps the chosen indices
  RefreshAndWait();
  RefreshAndWait();
  EXPECT_EQ(Find<QComboBox>("1048")->count(), 4);
  EXPECT_EQ(Find<QComboBox>("1049")->count(), 2);
  EXPECT_EQ(Find<QComboBox>("1048")->itemText(3), QStringLiteral("GPIO_3"));
  EXPECT_EQ(Find<QComboBox>("1049")->itemText(1), QStringLiteral("OUTPUT"));
  EXPECT_EQ(Find<QComboBox>("1048")->currentIndex(), 2);
  EXPECT_EQ(Find<QComboBox>("1049")->currentIndex(), 1);
  EXPECT_TRUE(Find<QRadioButton>("1044")->isChecked()) << "each refresh checks Register again";
  EXPECT_EQ(machine().bridge->Gpio(2).direction, 1) << "Set GPIO made pin 2 an output";
}

TEST_F(EngineeringTest, IicReadAt90WithData0F00ReadsRegisterZeroAndShowsStatusAndData) {
  OpenPanel();
  Check("1045");
  Click("1006");
  ASSERT_EQ(iic->reads.size(), 1u);
  EXPECT_EQ(iic->reads[0].address, std::vector<uint8_t>{0x00});
  EXPECT_EQ(iic->reads[0].count, 1u);
  EXPECT_EQ(Hex("1023")->text(), QStringLiteral("00"));
  EXPECT_EQ(Hex("1024")->text(), QStringLiteral("ab"));
}

TEST_F(EngineeringTest, IicWriteSendsTheDataHighByteFirst) {
  OpenPanel();
  Check("1045");
  Hex("1024")->setText(QStringLiteral("1234"));
  Click("1003");
  ASSERT_EQ(iic->writes.size(), 1u);
  EXPECT_EQ(iic->writes[0], (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(Hex("1023")->text(), QStringLiteral("00"));
}

TEST_F(EngineeringTest, RegisterReadShowsEightLowerCaseDigitsAndWriteWrites) {
  OpenPanel();
  machine().bridge->SetRegister(0xD8000004, 0xBEEF01);
  Click("1006");
  EXPECT_EQ(Hex("1005")->text(), QStringLiteral("00beef01"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(Hex("1005")->text()).hasMatch());

  Hex("1004")->setText(QStringLiteral("03FF0000"));
  Hex("1005")->setText(QStringLiteral("80000001"));
  Click("1003");
  EXPECT_EQ(machine().bridge->Register(0x03FF0000), 0x80000001u);
}

TEST_F(EngineeringTest, GpioWriteReadAndSetGpioNeedTheGpioMode) {
  OpenPanel();
  Click("1051");
  ASSERT_EQ(presenter.boxes.size(), 2u) << "the standby note, then the GPIO mode error";
  EXPECT_EQ(presenter.boxes[1].title, QStringLiteral("Error"));
  EXPECT_EQ(presenter.boxes[1].text, QStringLiteral("Please select GPIO mode !"));

  Check("1046");
  Find<QComboBox>("1048")->setCurrentIndex(3);
  machine().bridge->SetGpioInput(3, 1);
  Click("1006");
  EXPECT_EQ(Hex("1050")->text(), QStringLiteral("01"));
}

// A report the device refuses or loses, or a device that is gone, is said in the status line
// with its cause; the fields keep what they showed and no message box comes up.
TEST_F(EngineeringTest, AFailedWriteReadOrSetGpioShowsItsCauseInTheStatusLine) {
  OpenPanel();
  const size_t boxes = presenter.boxes.size();
  Hex("1004")->setText(QStringLiteral("03FF0000"));
  Hex("1005")->setText(QStringLiteral("80000001"));
  machine().faults->SetPlan({.fail_at = 1});
  Click("1003");
  EXPECT_EQ(Text("1010"),
            QStringLiteral("Status: The register write failed: refused by the device."));
  EXPECT_EQ(machine().bridge->Register(0x03FF0000), 0u);

  machine().faults->SetPlan({.drop_at = 1});
  Click("1003");
  EXPECT_EQ(
      Text("1010"),
      QStringLiteral("Status: Register 03ff0000 holds 00000000 after the write of 80000001."));

  machine().faults->SetPlan({.fail_at = 2});
  Click("1006");
  EXPECT_EQ(Text("1010"),
            QStringLiteral("Status: The register read failed: refused by the device."));
  EXPECT_EQ(Hex("1005")->text(), QStringLiteral("80000001")) << "no stale value shown";

  Check("1045");
  Hex("1023")->setText(QStringLiteral("5a"));
  machine().faults->SetPlan({.fail_at = 2});
  Click("1003");
  EXPECT_EQ(Text("1010"), QStringLiteral("Status: The IIC write failed: refused by the device."));
  EXPECT_EQ(Hex("1023")->text(), QStringLiteral("5a"));

  Check("1046");
  machine().faults->SetPlan({.disconnect_at = 1});
  Click("1051");
  EXPECT_EQ(Text("1010"),
            QStringLiteral("Status: The GPIO direction setting failed: the device is gone."));
  EXPECT_EQ(presenter.boxes.size(), boxes) << "the status line, not a message box";
  Screenshot(QStringLiteral("engineering-access-failed"));
}

TEST_F(EngineeringTest, HandlersWithoutADeviceSayNoDeviceFound) {
  OpenPanel("unplugged");
  EXPECT_TRUE(Enabled("1027")) << "Open Device looks for it again";
  EXPECT_TRUE(Find<QLabel>("1054")->isVisible());
  for (const char* id : {"1003", "1006", "1014"}) {
    presenter.boxes.clear();
    Find<QAbstractButton>(id)->click();
    ASSERT_EQ(presenter.boxes.size(), 1u) << id;
    EXPECT_EQ(presenter.boxes[0].text, kNoDevice) << id;
    EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Error")) << id;
  }
}

TEST_F(EngineeringTest, HdmiInfoFirmwareVersionAndFlashIdentity) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  OpenPanel();
  Click("1043");
  const QString info = Text("1052");
  EXPECT_EQ(info.size(), 24 * 3 - 1);
  EXPECT_TRUE(info.startsWith(QStringLiteral("00 1f a0"))) << info.toStdString();
  Click("1014");
  EXPECT_EQ(Text("1018"), QStringLiteral("MX_25L6445E"));
  EXPECT_EQ(Text("1031"), QStringLiteral("8192 KB"));
  EXPECT_EQ(Text("1019"), QStringLiteral("256 bytes"));
  Find<QLabel>("1041")->clear();
  ClickAndWaitForWorker("1042");
  EXPECT_EQ(Text("1041"), QString::fromLatin1(kDeviceUsbVersion));
  Check("1045");
  Click("1006");
  Screenshot(QStringLiteral("engineering-panel"));
}

TEST_F(EngineeringTest, ABurnFileNamedHexBinEnablesUsbBurn) {
  OpenPanel();
  const std::filesystem::path file = dir / "image.hex.bin";
  WriteUsbImage("1.0.3.0", "../image.hex.bin");
  presenter.burn_file = QString::fromStdString(file.string());
  Click("1008");
  EXPECT_EQ(Text("1007"), QString::fromStdString(file.string()));
  EXPECT_TRUE(Enabled("1016"));
  EXPECT_FALSE(Enabled("1053"));
  EXPECT_FALSE(Enabled("1017"));
  EXPECT_EQ(ctx().file.length, 0x800000u);

  presenter.burn_file = QString::fromStdString((images / "mcu.bin").string());
  WriteMcuImage(0x01, 0x07);
  Click("1008");
  EXPECT_FALSE(Enabled("1016"));
  EXPECT_TRUE(Enabled("1053"));
}

TEST_F(EngineeringTest, UsbBurnWritesTheChosenImageAfterGetId) {
  OpenPanel();
  WriteUsbImage("1.0.3.7", "../bench.hex");
  presenter.burn_file = QString::fromStdString((dir / "bench.hex").string());
  Click("1008");
  EXPECT_EQ(ClickAndWaitForWorker("1016"), firmware::UpdateOutcome::kNotStarted);
  EXPECT_EQ(presenter.boxes.back().text, QStringLiteral("Please execute Get ID function !"));
  presenter.boxes.clear();

  Click("1008");
  Click("1014");
  EXPECT_EQ(ClickAndWaitForWorker("1016"), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Text("1059"),
            QStringLiteral("The entire flash has been updated, please re-plug the device."));
  EXPECT_EQ(Text("1010"), QStringLiteral("Status: Wait"));
  EXPECT_FALSE(Enabled("1016"));
  const std::vector<uint8_t> flash = machine().flash->Contents();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&flash[0x4F0000]), 7), "1.0.3.7");
}

TEST_F(EngineeringTest, DumpWritesTheWholeFlashAndHoldsTheWorkerUntilTheBoxIsClosed) {
  OpenPanel();
  const std::filesystem::path file = dir / "dump.bin";
  { std::ofstream(file) << "an earlier backup"; }
  presenter.dump_file = QString::fromStdString(file.string());
  Click("1015");
  EXPECT_EQ(Text("1013"), QString::fromStdString(file.string()));
  EXPECT_TRUE(Enabled("1017"));
  EXPECT_FALSE(Enabled("1016"));
  EXPECT_EQ(std::filesystem::file_size(file), 17u) << "choosing the file leaves it as it is";
  Click("1014");
  bool worker_waited = false;
  presenter.on_message = [&](const RecordingPresenter::Box& box) {
    if (box.text == QStringLiteral("Dump firmware has finished!"))
      worker_waited = ctx().worker.Running();
  };
  EXPECT_EQ(ClickAndWaitForWorker("1017"), firmware::UpdateOutcome::kDumpPassed);
  EXPECT_TRUE(worker_waited) << "the worker waits for the box to be closed";
  ASSERT_FALSE(presenter.boxes.empty());
  EXPECT_EQ(presenter.boxes.back().title, QStringLiteral("Info"));
  EXPECT_EQ(std::filesystem::file_size(file), 0x800000u);
  EXPECT_FALSE(Enabled("1017"));
}

// A dump that fails (the cable pulled half-way) leaves the chosen file as it was, and no new
// file beside it.
TEST_F(EngineeringTest, AFailedDumpLeavesTheChosenBackupAsItWas) {
  OpenPanel();
  const std::filesystem::path file = dir / "backup.bin";
  { std::ofstream(file) << "an earlier backup"; }
  presenter.dump_file = QString::fromStdString(file.string());
  Click("1015");
  Click("1014");
  machine().faults->SetPlan({.at_exchange = {{devsim::FaultKind::kDisconnect, 200}}});
  EXPECT_EQ(ClickAndWaitForWorker("1017"), firmware::UpdateOutcome::kDumpFailed);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier backup");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3) << "images, sim and the backup only";
}

TEST_F(EngineeringTest, AreaControlsFollowTheSettingAndTheHiddenCloseStoresTheChoice) {
  WriteSettings("USB_Burn_Area=2\n");
  OpenPanel();
  EXPECT_TRUE(Find<QRadioButton>("1033")->isChecked());
  EXPECT_TRUE(Enabled("1034"));
  EXPECT_TRUE(ctx().areas.other_area && ctx().areas.firmware && ctx().areas.customized_data);
  Find<QRadioButton>("1032")->click();
  EXPECT_FALSE(Enabled("1035"));
  EXPECT_TRUE(ctx().areas.entire_flash);
  Find<QRadioButton>("1033")->click();
  QSignalSpy closed(window.get(), &updater_ui::BurnboxWindow::Closed);
  Click("1");
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(store.ReadValue("Settings", "IsAccessAll"), 0u);
}

}  // namespace
}  // namespace burnbox_test
