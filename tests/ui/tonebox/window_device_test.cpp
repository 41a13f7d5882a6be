// The window driving the simulated device: slider moves, mute buttons, the monitor, a device that
// answers late, the settings kept between runs and the device shared with tonebox-cli.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "devsim/audio_state_file.h"
#include "devsim/sim_plug_state.h"
#include "mixer_core/mixer_layout.h"
#include "tests/mixer_core/device_values.h"
#include "tests/ui/tonebox/window_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

// Delivers one mouse event synchronously: the widget has handled it on return. `at` is in the
// widget's own coordinates. `button` is the one that changed and `held` the state after the event,
// so a press names the left button twice, a move passes NoButton with the left held, and a release
// passes the left button with none held.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The register numbers the HID variant's MCU was written since `from`.
std::vector<uint8_t> WrittenSince(WindowRig& rig, size_t from) {
  // A local copy, so that both iterators below come from the same vector. `from` is held to its
  // size: with 5 writes and a mark of 3 the last two come back, and a mark at or past the end
  // gives an empty list.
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
    // Results from the device thread reach the window only when the loop turns, so waiting without
    // this call could block the very change awaited.
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
  return true;
}

// `angle` is in eighths of a degree, as Qt counts it: 120 is one notch of a common wheel, positive
// for up and negative for down.
void Wheel(QWidget* widget, int angle) {
  const QPointF at = widget->rect().center();
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// Runs tonebox-cli on the window's simulated device (type 0), as a user in a terminal would.
void RunTerminalTool(WindowRig& rig, const std::string& command) {
  // The quotes keep a folder path with spaces in one argument; `command` stays unquoted so that
  // the shell splits it into words.
  const std::string line = std::string(TONEBOX_CLI_PATH) + " --simulate=type0 --sim-dir '" +
                           rig.sim_dir() + "' " + command + " > /dev/null";
  // A failed assertion returns from this helper only; the calling test is marked as failed but
  // runs on.
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// What tonebox-cli status says about the window's simulated device of `type`.
std::string TerminalStatus(WindowRig& rig, int type) {
  const std::string command = std::string(TONEBOX_CLI_PATH) + " --simulate=type" +
                              std::to_string(type) + " --sim-dir '" + rig.sim_dir() + "' status";
  FILE* pipe = ::popen(command.c_str(), "r");
  // This text lacks the word "sounding", so a caller that looks for it fails instead of comparing
  // two runs that never happened.
  if (pipe == nullptr) return "(not run)";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // The output is read to its end first, then pclose waits for the tool and gives its exit status.
  EXPECT_EQ(::pclose(pipe), 0) << output;
  return output;
}

QString TitleText(WindowRig& rig) {
  return qobject_cast<QLabel*>(rig.Control(mixer::kTitleTextId))->text();
}

// A type-6 window with the headset channels sounding.
std::unique_ptr<WindowRig> SoundingHidWindow() {
  // The registers are set before Start, so detection finds the earphone unmuted at volume 10 and
  // the slider opens there. Nothing is stored beforehand; the slider tests count from this 10.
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
  // Writes made during the start lie before this mark and are left out of the comparisons.
  const size_t mark = rig->sim().mcu_audio->WrittenRegisters().size();

  // The press has to land on the thumb for the moves to drag it.
  const QPoint grip = slider->ThumbRect().center();
  SendMouse(slider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  for (int dx = 10; dx <= 60; dx += 10)
    SendMouse(slider, QEvent::MouseMove, grip + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
  // Settling with the button still down gives a wrongly sent value time to reach the device, so
  // the empty list below means something.
  rig->Settle();
  EXPECT_GT(slider->value(), 10);
  EXPECT_TRUE(WrittenSince(*rig, mark).empty());
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 10);

  SendMouse(slider, QEvent::MouseButtonRelease, grip + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
  rig->Settle();
  // One write for the whole drag, not one for each of the six moves, and no mute register beside
  // it.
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
  // Two steps are queued before the window settles, and neither may be lost: 11 goes to 9.
  QTest::keyClick(slider, Qt::Key_Left);
  QTest::keyClick(slider, Qt::Key_Left);
  rig->Settle();
  EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 9);
  EXPECT_EQ(slider->value(), 9);
}

// Every way the user moves a slider, from the keyboard, the wheel or a screen reader, sends the
// new value to the device and stores it.
TEST(ToneboxSliders, EveryKeyWheelAndAccessibleStepIsSentAndStored) {
  struct Step {
    const char* name;
    std::function<void(skin::CCustomDrawSliderCtrl*)> move;
    int expected;
  };
  // The returned function holds the key by value, because it runs long after this call has ended.
  const auto key = [](Qt::Key k) {
    return [k](skin::CCustomDrawSliderCtrl* slider) { QTest::keyClick(slider, k); };
  };
  const auto accessible = [](int value) {
    return [value](skin::CCustomDrawSliderCtrl* slider) {
      // The interface a screen reader uses, so the value changes without any key or mouse event.
      QAccessibleInterface* control = QAccessible::queryAccessibleInterface(slider);
      ASSERT_NE(control, nullptr);
      ASSERT_NE(control->valueInterface(), nullptr);
      control->valueInterface()->setCurrentValue(value);
    };
  };
  // The order matters, as each expected value counts from the one before. End goes to the top, 27,
  // and Home to 0; PageUp, Right and Up climb to 3, so a page is one step like an arrow; PageDown,
  // Left and Down return to 0. A wheel notch gives 1, the accessible value jumps to 17, and a
  // notch down gives 16.
  const Step steps[] = {
      {"End", key(Qt::Key_End), 27},
      {"Home", key(Qt::Key_Home), 0},
      {"PageUp", key(Qt::Key_PageUp), 1},
      {"Right", key(Qt::Key_Right), 2},
      {"Up", key(Qt::Key_Up), 3},
      {"PageDown", key(Qt::Key_PageDown), 2},
      {"Left", key(Qt::Key_Left), 1},
      {"Down", key(Qt::Key_Down), 0},
      {"wheel up", [](skin::CCustomDrawSliderCtrl* slider) { Wheel(slider, 120); }, 1},
      {"accessible value", accessible(17), 17},
      {"wheel down", [](skin::CCustomDrawSliderCtrl* slider) { Wheel(slider, -120); }, 16},
  };
  auto rig = SoundingHidWindow();
  skin::CCustomDrawSliderCtrl* slider = rig->Slider(kEarphone);
  slider->setFocus();
  for (const Step& step : steps) {
    // Names the step in a failure message, since all steps share the same three checks.
    SCOPED_TRACE(step.name);
    step.move(slider);
    rig->Settle();
    EXPECT_EQ(slider->value(), step.expected);
    EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), step.expected);
    EXPECT_EQ(rig->store().ReadValue("", "HeadPhone"), static_cast<uint32_t>(step.expected));
  }
}

// A drag that the window ends before its release (the slider is disabled under it) sends
// nothing, and the slider shows again what the device holds.
TEST(ToneboxSliders, ADragCutShortShowsWhatTheDeviceHolds) {
  struct Cut {
    const char* name;
    std::function<void(WindowRig&)> cut;
  };
  const Cut cuts[] = {
      {"headset pulled",
       [](WindowRig& rig) {
         // Pulling the headset only changes the simulated device; the window learns of it through
         // the monitor cycle, which the test runs itself.
         rig.sim().SetHeadset(0);
         rig.app().monitor().RunCycle();
       }},
      {"device unplugged",
       [](WindowRig& rig) {
         std::string error;
         // The unplugged state is written before the application is told, so that it finds no
         // device when it looks.
         ASSERT_TRUE(devsim::WriteSimPlugged(rig.sim_dir(), false, error)) << error;
         rig.app().DeviceRemoved();
       }},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    auto rig = SoundingHidWindow();
    // Initialised while the headset is still in, so that the later cycle meets a change.
    rig->app().monitor().Initialize();
    skin::CCustomDrawSliderCtrl* slider = rig->Slider(kEarphone);
    const size_t mark = rig->sim().mcu_audio->WrittenRegisters().size();
    const QPoint grip = slider->ThumbRect().center();
    SendMouse(slider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    SendMouse(slider, QEvent::MouseMove, grip + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    // The drag must have moved the slider off 10, or its return to 10 below would prove nothing.
    ASSERT_GT(slider->value(), 10);

    cut.cut(*rig);
    rig->Settle();
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(slider->isSliderDown());
    EXPECT_EQ(slider->value(), 10);
    // The user lets go after the drag was already cancelled; this late release must neither move
    // the slider nor send a value.
    SendMouse(slider, QEvent::MouseButtonRelease, grip + QPoint(60, 0), Qt::LeftButton,
              Qt::NoButton);
    rig->Settle();
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 10);
    EXPECT_TRUE(WrittenSince(*rig, mark).empty());
    // No value at all is stored, so neither the start nor the abandoned drag left one behind.
    EXPECT_FALSE(rig->store().ReadValue("", "HeadPhone"));
  }
}

TEST(ToneboxStart, LooksNeutralWhileTheFirstDetectionRuns) {
  WindowRig rig(2);
  // Stored as unmuted, so that the earphone ends up sounding with its slider enabled once
  // detection is through.
  rig.store().WriteValue("", "HeadPhonemute", 0);
  devsim::SlowAnswers& slow = rig.sim().hid_chip->Slow();
  // Held before Start, so that the first detection itself stops at the chip and the window can be
  // examined in between.
  slow.Hold();
  rig.app().Start();
  ASSERT_TRUE(TurnLoopUntil([&slow] { return slow.Waiting() > 0; }));
  // One more turn lets the window take up events already posted to it before its looks are
  // checked.
  QCoreApplication::processEvents();

  EXPECT_EQ(TitleText(rig), "tonebox");
  EXPECT_FALSE(rig.Control(mixer::kSetAsDefaultId)->isEnabled());
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
    SCOPED_TRACE(traits.slider_id);
    EXPECT_FALSE(rig.Slider(traits.channel)->isEnabled());
    EXPECT_FALSE(rig.Slider(traits.channel)->thumb_shown());
    EXPECT_FALSE(rig.Button(traits.channel)->isEnabled());
    // Greyed out, not the red artwork of a missing device.
    EXPECT_EQ(rig.Button(traits.channel)->ShownImage(), traits.sounding_image);
  }
  rig.SaveScreenshot("detecting");

  slow.Release();
  rig.Settle();
  // The version joins the title only after detection has finished.
  EXPECT_EQ(TitleText(rig), "tonebox v1.165");
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits)
    EXPECT_TRUE(rig.Slider(traits.channel)->thumb_shown());
  EXPECT_TRUE(rig.Slider(kEarphone)->isEnabled());
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 135);
}

TEST(ToneboxMute, MutingTheEarphoneDisablesItsSliderAndStoresIt) {
  auto rig = SoundingHidWindow();
  // Image 135 is the sounding earphone and 136 the muted one, so the click must swap them.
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
  // The headset is out before the start, which is why the microphone button is disabled at first
  // although its stored mute is 0.
  rig.sim().SetHeadset(0);
  // With the microphone stored as unmuted, the missing headset is all that keeps its slider
  // disabled; a muted channel has a disabled slider as well.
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
  // The cycle ran on the test's own call; a turn of the event loop then delivers what it posted to
  // the window.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.Button(kMic)->isEnabled());
  EXPECT_TRUE(rig.Slider(kMic)->isEnabled());
  EXPECT_TRUE(rig.Button(kEarphone)->isEnabled());
}

TEST(ToneboxMonitor, ChannelsSetFromTheTerminalShowAtTheNextCycle) {
  WindowRig rig(0);
  for (const char* mute : {"MICmute", "HeadPhonemute"}) rig.store().WriteValue("", mute, 0);
  rig.app().Start();
  rig.Settle();
  rig.app().monitor().Initialize();
  // The slider must not start at 7, or the change made from the terminal could not be told from no
  // change.
  ASSERT_NE(rig.Slider(kEarphone)->value(), 7);
  ASSERT_TRUE(rig.Slider(kMic)->isEnabled());

  RunTerminalTool(rig, "set earphone 7");
  RunTerminalTool(rig, "mute mic on");
  rig.app().monitor().RunCycle();
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.Slider(kEarphone)->value(), 7);
  // Image 138 is the muted microphone, and muting also disables its slider.
  EXPECT_EQ(rig.Button(kMic)->ShownImage(), 138);
  EXPECT_FALSE(rig.Slider(kMic)->isEnabled());
}

TEST(ToneboxMonitor, AChangeFromTheTerminalLeavesTheSliderTheUserDrags) {
  WindowRig rig(0);
  rig.store().WriteValue("", "HeadPhonemute", 0);
  rig.app().Start();
  rig.Settle();
  rig.app().monitor().Initialize();
  skin::CCustomDrawSliderCtrl* slider = rig.Slider(kEarphone);
  const QPoint grip = slider->ThumbRect().center();
  SendMouse(slider, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  SendMouse(slider, QEvent::MouseMove, grip + QPoint(-40, 0), Qt::NoButton, Qt::LeftButton);
  const int dragged = slider->value();
  // If the drag happened to stop at 25, the checks could not tell the user's value from the
  // terminal's.
  ASSERT_NE(dragged, 25);

  RunTerminalTool(rig, "set earphone 25");
  rig.app().monitor().RunCycle();
  QCoreApplication::processEvents();
  // The cycle sees 25 on the device, yet the drag goes on and the thumb stays under the user's
  // hand.
  EXPECT_TRUE(slider->isSliderDown());
  EXPECT_EQ(slider->value(), dragged);

  SendMouse(slider, QEvent::MouseButtonRelease, grip + QPoint(-40, 0), Qt::LeftButton,
            Qt::NoButton);
  rig.Settle();
  EXPECT_EQ(slider->value(), dragged);
  // The release sends the dragged value, which replaces the 25 set from the terminal: the last
  // change stands.
  EXPECT_EQ(DeviceVolume(rig.sim(), kEarphone), dragged);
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
  // Taken from the slider after settling, so the test does not depend on the volume the device
  // started with.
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
  // Held only after the start has settled, so the exchange that gets stuck is the one the click
  // below causes.
  slow.Hold();
  QTest::mouseClick(rig.Button(kEarphone), Qt::LeftButton);
  ASSERT_TRUE(TurnLoopUntil([&slow] { return slow.Waiting() > 0; }));

  // The device thread is stuck in the exchange; the window still works.
  bool timer_fired = false;
  // A zero timer fires only when the event loop turns, so it shows that the UI thread is not
  // waiting for the device.
  QTimer::singleShot(0, &rig.window(), [&timer_fired] { timer_fired = true; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(timer_fired);
  rig.window().move(rig.window().pos() + QPoint(5, 5));
  EXPECT_FALSE(rig.window().grab().isNull());
  QTest::keyClick(rig.Slider(kEarphone), Qt::Key_Right);  // queued behind the held exchange
  // The picture still shows the sounding state: the button follows what the device has confirmed,
  // not the click.
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 135);

  slow.Release();
  rig.Settle();
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 136);
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 1);
}

// A new user (nothing stored) opens the window to look: the device sounds as it did, at the
// volumes another program left, and the window shows and keeps those.
TEST(ToneboxSettings, ANewUserOpeningTheWindowHearsWhatTheyHeardBefore) {
  for (int type : {0, 5}) {
    SCOPED_TRACE("type " + std::to_string(type));
    WindowRig rig(type);
    const std::string terminal = std::string(TONEBOX_CLI_PATH) + " --simulate=type" +
                                 std::to_string(type) + " --sim-dir '" + rig.sim_dir() + "' ";
    // The terminal tool sets up the device before the window starts, so these values exist on the
    // device and not in the window's settings.
    for (const char* command :
         {"set earphone 20", "mute earphone off", "mute mic off", "mute input off"}) {
      ASSERT_EQ(std::system((terminal + command + " > /dev/null").c_str()), 0) << command;
    }
    const std::string before = TerminalStatus(rig, type);
    // Makes sure that the status compared below describes a sounding device, not one that was
    // silent all along.
    ASSERT_NE(before.find("sounding"), std::string::npos) << before;
    rig.app().Start();
    rig.Settle();
    // The whole status text is compared, so opening the window may change nothing that the tool
    // reports.
    EXPECT_EQ(TerminalStatus(rig, type), before);
    EXPECT_EQ(rig.Slider(kEarphone)->value(), 20);
    EXPECT_EQ(rig.store().ReadValue("", "HeadPhone"), 20u);
    for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
      EXPECT_EQ(rig.Button(traits.channel)->ShownImage(), traits.sounding_image);
      // The mute state found on the device is stored too, as an explicit 0 and not as a missing
      // value.
      EXPECT_EQ(rig.store().ReadValue("", traits.mute_value), 0u);
    }
  }
}

TEST(ToneboxSettings, ValuesComeBackAtTheNextStart) {
  // Declared outside the block so that the folder outlives the first window.
  testing_support::TempDir sim;
  const QString ini =
      QSettings(QSettings::IniFormat, QSettings::UserScope, "SOFTWARE", "PeloAudio").fileName();
  // A file left by an earlier run would supply stored values and spoil the first start.
  QFile::remove(ini);
  int position = 0;
  {
    // The block ends the first run: its window and settings store are destroyed before the file is
    // read and the second window opens.
    WindowRigOptions options;
    options.ini_store = true;
    options.sim_dir = sim.path();
    WindowRig rig(6, options);
    rig.app().Start();
    rig.Settle();
    skin::CCustomDrawSliderCtrl* slider = rig.Slider(kInput);
    slider->setFocus();
    // One step is enough; the resulting position is read back, so the starting volume need not be
    // known.
    QTest::keyClick(slider, Qt::Key_Left);
    rig.Settle();
    position = slider->value();
  }
  EXPECT_TRUE(ini.endsWith("/SOFTWARE/PeloAudio.ini")) << ini.toStdString();
  // Read through a separate QSettings object, which shows that the value stands under the name AUX
  // in the expected file.
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("AUX").toInt(), position);

  // The next run on another variant finds the stored value.
  WindowRigOptions options;
  // This run is not given the first run's state folder, so the position can only come from the
  // settings file.
  options.ini_store = true;
  WindowRig next(0, options);
  next.app().Start();
  next.Settle();
  EXPECT_EQ(next.Slider(kInput)->value(), position);
  QFile::remove(ini);
}

}  // namespace
}  // namespace tonebox_test
