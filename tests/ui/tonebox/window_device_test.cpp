// The window driving the simulated device: slider moves, mute buttons, the monitor, a device that
// answers late, the settings kept between runs and the device shared with tonebox-cli.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "devsim/audio_state_file.h"
#include "tests/mixer_core/device_values.h"
#include "tests/ui/tonebox/window_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The register numbers the HID variant's MCU was written since `from`.
std::vector<uint8_t> WrittenSince(WindowRig& rig, size_t from) {
  const std::vector<uint8_t> written = rig.sim().mcu_audio->WrittenRegisters();
  return {written.begin() + static_cast<std::ptrdiff_t>(std::min(from, written.size())),
          written.end()};
}

// Turns the event loop until another thread made `condition` true; gives up after a generous
// bound (a failure, not a measurement) instead of hanging.
template <typename Condition>
bool TurnLoopUntil(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
  return true;
}

// A type-6 window with the headset channels sounding.
std::unique_ptr<WindowRig> SoundingHidWindow() {
  auto rig = std::make_unique<WindowRig>(6);
  auto& mcu = *rig->sim().machine->mcu;
  mcu.SetRegister(devsim::kMcuAudioEarphoneMute, 0);
  mcu.SetRegister(devsim::kMcuAudioEarphoneVolume, 10);
  rig->app().Start();
  rig->Settle();
  return rig;
}

TEST(ToneboxSliders, DragSendsNothingUntilReleased) {
  auto rig = SoundingHidWindow();
  skin::CCustomDrawSliderCtrl* slider = rig->Slider(kEarphone);
  ASSERT_TRUE(slider->isEnabled());
  ASSERT_EQ(slider->value(), 10);
  const size_t mark = rig->sim().mcu_audio->WrittenRegisters().size();

  const QPoint grip = slider->ThumbRect().center();
  SendMouse(slider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  for (int dx = 10; dx <= 60; dx += 10)
    SendMouse(slider, QEvent::MouseMove, grip + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  rig->Settle();
  EXPECT_GT(slider->value(), 10);
  EXPECT_TRUE(WrittenSince(*rig, mark).empty());
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 10);

  SendMouse(slider, QEvent::MouseButtonRelease, grip + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
  rig->Settle();
  EXPECT_EQ(WrittenSince(*rig, mark), std::vector<uint8_t>{devsim::kMcuAudioEarphoneVolume});
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), slider->value());
  EXPECT_EQ(rig->store().ReadValue("", "HeadPhone"), static_cast<uint32_t>(slider->value()));
}

TEST(ToneboxSliders, EachArrowKeyStepIsSentAtOnce) {
  auto rig = SoundingHidWindow();
  skin::CCustomDrawSliderCtrl* slider = rig->Slider(kEarphone);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  rig->Settle();
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 11);
  QTest::keyClick(slider, Qt::Key_Left);
  QTest::keyClick(slider, Qt::Key_Left);
  rig->Settle();
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 9);
  EXPECT_EQ(slider->value(), 9);
}

TEST(ToneboxMute, MutingTheEarphoneDisablesItsSliderAndStoresIt) {
  auto rig = SoundingHidWindow();
  ASSERT_EQ(rig->Button(kEarphone)->ShownImage(), 135);
  QTest::mouseClick(rig->Button(kEarphone), Qt::LeftButton);
  rig->Settle();
  EXPECT_FALSE(rig->Slider(kEarphone)->isEnabled());
  EXPECT_EQ(rig->Slider(kEarphone)->base_colour(), QColor(127, 127, 127));
  EXPECT_EQ(rig->Button(kEarphone)->ShownImage(), 136);
  EXPECT_EQ(rig->store().ReadValue("", "HeadPhonemute"), 1u);
  EXPECT_EQ(DeviceMute(rig->sim(), kEarphone), 1);
  rig->SaveScreenshot("earphone-muted");
}

TEST(ToneboxMonitor, HeadsetSetFromTheTerminalShowsUpAtTheNextCycle) {
  WindowRig rig(0);
  rig.sim().SetHeadset(0);
  rig.store().WriteValue("", "MICmute", 0);
  rig.app().Start();
  rig.Settle();
  rig.app().monitor().Initialize();
  ASSERT_FALSE(rig.Button(kMic)->isEnabled());

  // tonebox-cli --simulate=type0 --sim-headset=1 from a terminal, on the same state folder.
  const std::string command = std::string(TONEBOX_CLI_PATH) + " --simulate=type0 --sim-dir '" +
                              rig.sim_dir() + "' --sim-headset=1 status > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  rig.app().monitor().RunCycle();
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.Button(kMic)->isEnabled());
  EXPECT_TRUE(rig.Slider(kMic)->isEnabled());
  EXPECT_TRUE(rig.Button(kEarphone)->isEnabled());
}

TEST(ToneboxSharedDevice, TerminalToolReadsWhatTheWindowSet) {
  WindowRig rig(0);
  rig.store().WriteValue("", "MICmute", 0);
  rig.app().Start();
  rig.Settle();
  skin::CCustomDrawSliderCtrl* slider = rig.Slider(kMic);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_PageUp);
  rig.Settle();
  const int position = slider->value();

  const std::string command =
      std::string(TONEBOX_CLI_PATH) + " --simulate=type0 --sim-dir '" + rig.sim_dir() + "' get mic";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_NE(output.find("volume " + std::to_string(position)), std::string::npos) << output;
}

TEST(ToneboxResponsiveness, EventLoopTurnsWhileTheDeviceAnswersLate) {
  WindowRig rig(2);
  rig.store().WriteValue("", "HeadPhonemute", 0);
  rig.app().Start();
  rig.Settle();
  ASSERT_EQ(rig.Button(kEarphone)->ShownImage(), 135);

  devsim::SlowAnswers& slow = rig.sim().hid_chip->Slow();
  slow.Hold();
  QTest::mouseClick(rig.Button(kEarphone), Qt::LeftButton);
  ASSERT_TRUE(TurnLoopUntil([&slow] { return slow.Waiting() > 0; }));

  // The device thread is stuck in the exchange; the window still works.
  bool timer_fired = false;
  QTimer::singleShot(0, &rig.window(), [&timer_fired] { timer_fired = true; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(timer_fired);
  rig.window().move(rig.window().pos() + QPoint(5, 5));
  EXPECT_FALSE(rig.window().grab().isNull());
  QTest::keyClick(rig.Slider(kEarphone), Qt::Key_Right);  // queued behind the held exchange
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 135);

  slow.Release();
  rig.Settle();
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 136);
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 1);
}

TEST(ToneboxSettings, ValuesComeBackAtTheNextStart) {
  testing_support::TempDir sim;
  const QString ini =
      QSettings(QSettings::IniFormat, QSettings::UserScope, "SOFTWARE", "PeloAudio").fileName();
  QFile::remove(ini);
  int position = 0;
  {
    WindowRigOptions options;
    options.ini_store = true;
    options.sim_dir = sim.path();
    WindowRig rig(6, options);
    rig.app().Start();
    rig.Settle();
    skin::CCustomDrawSliderCtrl* slider = rig.Slider(kInput);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    rig.Settle();
    position = slider->value();
  }
  EXPECT_TRUE(ini.endsWith("/SOFTWARE/PeloAudio.ini")) << ini.toStdString();
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("AUX").toInt(), position);

  // The next run on another variant finds the stored value.
  WindowRigOptions options;
  options.ini_store = true;
  WindowRig next(0, options);
  next.app().Start();
  next.Settle();
  EXPECT_EQ(next.Slider(kInput)->value(), position);
  QFile::remove(ini);
}

}  // namespace
}  // namespace tonebox_test
