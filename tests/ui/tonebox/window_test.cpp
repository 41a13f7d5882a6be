// The mixer window: its controls, keys, exit, the start states and screenshots of them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "captools_version.h"
#include "desktop/bring_to_front.h"
#include "desktop/raise_channel.h"
#include "devsim/sim_plug_state.h"
#include "mixer_core/mixer_layout.h"
#include "platform/single_instance_lock.h"
#include "skin/dialog_units.h"
#include "tests/ui/tonebox/window_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

QString TitleText(WindowRig& rig) {
  return qobject_cast<QLabel*>(rig.Control(mixer::kTitleTextId))->text();
}

TEST(ToneboxWindow, HasEveryControlInPlaceWithItsTextAndHiddenOnesHidden) {
  WindowRig rig(0);
  rig.app().Start();
  rig.Settle();
  mixer::MixerWindow& window = rig.window();
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.windowTitle(), "tonebox");
  EXPECT_EQ(window.minimumSize(), window.maximumSize());

  // The expected sizes are worked out from the dialog font, as dialog units scale with it. Fixed
  // pixel numbers would hold for one font only.
  const skin::DialogUnits units(skin::DialogFont(mixer::kDialogFontPoints, true));
  EXPECT_EQ(window.size(), QSize(units.X(290), units.Y(165)));
  for (const mixer::ControlDef& def : mixer::kControls) {
    SCOPED_TRACE(def.id);
    QWidget* control = rig.Control(def.id);
    // Stops here on a missing control, since the next lines dereference it.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), units.Rect(def.x, def.y, def.width, def.height));
    EXPECT_EQ(control->isVisible(), !def.hidden);
    auto* button = qobject_cast<QAbstractButton*>(control);
    // Labels and other controls that are no buttons give a null cast and skip the text check. The
    // minimise button is left out too; its accessible name is checked in a later test.
    if (button != nullptr && def.id != mixer::kMinimiseId) {
      EXPECT_EQ(button->text().toStdString(), def.text);
    }
  }
  EXPECT_EQ(qobject_cast<QLabel*>(rig.Control(1020))->text(),
            "Velk Kyr Gaming Capture Box\nVX2R50");
  // The three ranges differ, so a slider wired to the wrong channel shows up here.
  EXPECT_EQ(rig.Slider(kInput)->maximum(), 6);
  EXPECT_EQ(rig.Slider(kEarphone)->maximum(), 27);
  EXPECT_EQ(rig.Slider(kMic)->maximum(), 14);
  EXPECT_EQ(rig.Slider(kMic)->pageStep(), 1);
}

TEST(ToneboxWindow, EscapeAndEnterDoNotCloseItButExitDoes) {
  WindowRig rig(0);
  rig.app().Start();
  rig.Settle();
  QSignalSpy exits(&rig.window(), &mixer::MixerWindow::exitRequested);
  // Each key goes to the window itself and to a slider inside it, because a key that a child
  // doesn't handle travels on to its parent.
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(&rig.window(), key);
    QTest::keyClick(rig.Slider(kInput), key);
  }
  EXPECT_TRUE(rig.window().isVisible());
  EXPECT_EQ(exits.count(), 0);

  QTest::mouseClick(rig.Control(mixer::kExitId), Qt::LeftButton);
  EXPECT_FALSE(rig.window().isVisible());
  // Exactly one: the count was 0 after the keys, and a click that both closes and exits must not
  // be reported twice.
  EXPECT_EQ(exits.count(), 1);
}

TEST(ToneboxWindow, CloseButtonEndsTheProgramToo) {
  WindowRig rig(6);
  rig.app().Start();
  rig.Settle();
  QSignalSpy exits(&rig.window(), &mixer::MixerWindow::exitRequested);
  QTest::mouseClick(rig.Control(mixer::kCloseId), Qt::LeftButton);
  EXPECT_EQ(exits.count(), 1);
  // Called by hand so the registers can be read while the rig still lives. The rig's destructor
  // calls it again, so Shutdown() has to bear a second call.
  rig.app().Shutdown();
  // The HID variant heard that the program ends.
  EXPECT_EQ(rig.sim().mcu_audio->WrittenRegisters().back(), devsim::kMcuAudioExitNotice);
}

TEST(ToneboxWindow, StartsWithoutADeviceThenFollowsItsArrival) {
  WindowRigOptions unplugged;
  unplugged.plugged = false;
  WindowRig rig(0, unplugged);
  rig.app().Start();
  rig.Settle();
  EXPECT_EQ(TitleText(rig), "tonebox v1.165 (No device connected)");
  // With no device to ask, the sliders still stand at fixed start positions: 6, 6 and 9.
  EXPECT_EQ(rig.Slider(kMic)->value(), 6);
  EXPECT_EQ(rig.Slider(kInput)->value(), 6);
  EXPECT_EQ(rig.Slider(kEarphone)->value(), 9);
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits)
    EXPECT_EQ(rig.Button(traits.channel)->ShownImage(), traits.disabled_image);
  EXPECT_FALSE(rig.Control(mixer::kSetAsDefaultId)->isEnabled());
  EXPECT_FALSE(rig.Slider(kInput)->isEnabled());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(rig.Control(1003))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(rig.Control(mixer::kLightingDefaultId))->isChecked());
  // The rig starts no monitor thread, so the test runs one cycle itself. A cycle without a device
  // must leave the buttons disabled.
  rig.app().monitor().Initialize();
  rig.app().monitor().RunCycle();
  QCoreApplication::processEvents();
  EXPECT_FALSE(rig.Button(kEarphone)->isEnabled());
  rig.SaveScreenshot("no-device");

  std::string error;
  // The state is written first and the notice given second: the rig has no notifier, so the write
  // alone tells the app nothing, and a notice given too early would find the device still
  // unplugged.
  ASSERT_TRUE(devsim::WriteSimPlugged(rig.sim_dir(), true, error));
  rig.app().DeviceArrived();
  rig.Settle();
  EXPECT_EQ(TitleText(rig), "tonebox v1.165");
  EXPECT_TRUE(rig.Control(mixer::kSetAsDefaultId)->isEnabled());
  EXPECT_TRUE(rig.Button(kInput)->isEnabled());
  EXPECT_TRUE(rig.Slider(kInput)->isEnabled());
  EXPECT_EQ(rig.Button(kInput)->ShownImage(), 133);  // first run: as the device holds it

  // The same order for removal: first the state, then the notice that makes the app look.
  ASSERT_TRUE(devsim::WriteSimPlugged(rig.sim_dir(), false, error));
  rig.app().DeviceRemoved();
  rig.Settle();
  EXPECT_EQ(TitleText(rig), "tonebox v1.165 (No device connected)");
  EXPECT_FALSE(rig.Button(kInput)->isEnabled());
}

// Every variant opens ready, with its own start values.
class ToneboxVariant : public testing::TestWithParam<int> {};

TEST_P(ToneboxVariant, OpensReady) {
  WindowRig rig(GetParam());
  // Written before Start() so that the start already finds them; the image and colour checked
  // below are those of a channel that sounds.
  rig.store().WriteValue("", "HeadPhonemute", 0);
  rig.store().WriteValue("", "AUXmute", 0);
  rig.app().Start();
  rig.Settle();
  EXPECT_EQ(TitleText(rig), "tonebox v1.165");
  EXPECT_TRUE(rig.Control(mixer::kSetAsDefaultId)->isEnabled());
  EXPECT_TRUE(rig.Button(kEarphone)->isEnabled());
  EXPECT_EQ(rig.Button(kEarphone)->ShownImage(), 135);
  EXPECT_TRUE(rig.Slider(kEarphone)->isEnabled());
  // The colour of a sounding channel; a muted one has the grey 127, 127, 127, checked in the test
  // of muted channels.
  EXPECT_EQ(rig.Slider(kEarphone)->base_colour(), QColor(255, 192, 46));
  // The type is part of the name so the runs don't overwrite each other: type 3 gives
  // tonebox-ready-type3.png.
  rig.SaveScreenshot(QStringLiteral("ready-type%1").arg(GetParam()));
}

// Range leaves out its end, so this runs types 0 to 6. A new variant needs a higher end.
INSTANTIATE_TEST_SUITE_P(Types, ToneboxVariant, testing::Range(0, 7));

// Focus tests need an active window, and activation arrives through the event loop, hence the wait
// of up to 60 seconds. The function returns void because ASSERT macros demand it.
void ShownAndActive(WindowRig& rig) {
  rig.window().show();
  QApplication::setActiveWindow(&rig.window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window(), 60000));
}

// The user muted every channel in an earlier run.
void StoreEveryChannelMuted(WindowRig& rig) {
  // Each channel's traits name the settings value that holds its mute. Call this before Start(),
  // so that the program starts with the channels muted.
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits)
    rig.store().WriteValue("", traits.mute_value, 1);
}

// What a screen reader and a keyboard user meet: named sliders, mute buttons that say whether
// the channel is muted, named title buttons outside the focus chain, a slider focused first.
TEST(ToneboxWindow, ControlsHaveNamesStatesAndASliderTakesTheFirstFocus) {
  WindowRig rig(0);
  rig.store().WriteValue("", "HeadPhonemute", 0);
  // Muting the microphone and the input audio leaves the earphone's slider as the one that can be
  // used, which decides the focus checked at the end.
  rig.store().WriteValue("", "MICmute", 1);
  rig.store().WriteValue("", "AUXmute", 1);
  ShownAndActive(rig);  // as the program shows it, before the device is detected
  rig.app().Start();
  rig.Settle();
  const auto name = [](QWidget* control) {
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(name(rig.Slider(kEarphone)), "Earphone volume");
  EXPECT_EQ(name(rig.Slider(kInput)), "Input audio volume");
  EXPECT_EQ(name(rig.Button(kEarphone)), "Mute earphone");
  EXPECT_EQ(name(rig.Button(audio::AudioChannel::kMic)), "Mute microphone");
  const QAccessible::State earphone =
      QAccessible::queryAccessibleInterface(rig.Button(kEarphone))->state();
  EXPECT_TRUE(earphone.checkable);
  // Checked means muted, so a sounding channel's button is unchecked.
  EXPECT_FALSE(earphone.checked) << "the earphone sounds";
  EXPECT_TRUE(
      QAccessible::queryAccessibleInterface(rig.Button(audio::AudioChannel::kMic))->state().checked)
      << "the microphone is muted";
  EXPECT_EQ(name(rig.Control(mixer::kMinimiseId)), "Minimise");
  EXPECT_EQ(name(rig.Control(mixer::kCloseId)), "Close");
  EXPECT_EQ(rig.Control(mixer::kMinimiseId)->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(rig.Control(mixer::kCloseId)->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(rig.window().focusWidget(), rig.Slider(kEarphone))
      << "the first usable slider has the first focus (the input audio's is muted)";
}

// A screen reader meets the window as a frame named by its title, and the hidden check boxes
// in states a check box can have: a checked box is checked, not also half checked. What the
// window tells the mixer of a clicked box is the mixer's 1 for checked.
TEST(ToneboxWindow, TheWindowIsAFrameAndCheckBoxesTellPossibleStates) {
  WindowRig rig(0);
  StoreEveryChannelMuted(rig);
  // Stored as 1 so the box starts checked; the two clicks below then take the value from 1 to 0
  // and back to 1.
  rig.store().WriteValue("", "HDCP", 1);
  rig.app().Start();
  rig.Settle();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&rig.window());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "tonebox");
  for (int id : {1003, 1004, 1005, mixer::kRecordDisableId}) {
    SCOPED_TRACE(id);
    const QAccessible::State state =
        QAccessible::queryAccessibleInterface(rig.Control(id))->state();
    EXPECT_TRUE(state.checked);
    EXPECT_FALSE(state.checkStateMixed);
  }
  auto* record_disable = qobject_cast<QCheckBox*>(rig.Control(mixer::kRecordDisableId));
  // click() acts as a user's click does and emits clicked(); setChecked() would change the box
  // without that signal.
  record_disable->click();
  // The change has to pass through the device thread's queue and the event loop before the result
  // is read.
  rig.Settle();
  EXPECT_EQ(rig.store().ReadValue("", "HDCP"), 0u);
  record_disable->click();
  rig.Settle();
  EXPECT_EQ(rig.store().ReadValue("", "HDCP"), 1u);
  EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegSwitch), 1);
}

// With every channel muted no slider can be used: the first mute button takes the focus, never
// Exit, which the toolkit focuses while nothing else can be used during the detection.
TEST(ToneboxWindow, WithEveryChannelMutedTheFirstMuteButtonTakesTheFocus) {
  WindowRig rig(0);
  StoreEveryChannelMuted(rig);
  ShownAndActive(rig);
  rig.app().Start();
  rig.Settle();
  // The focus check means something only if the slider really is disabled, so the test stops here
  // otherwise.
  ASSERT_FALSE(rig.Slider(kInput)->isEnabled());
  EXPECT_EQ(rig.window().focusWidget(), rig.Button(kInput));
}

// tonebox has an About box too: its version and the capture tools it belongs to.
TEST(ToneboxWindow, TheAboutBoxNamesTheVersionAndItsCaptureTools) {
  WindowRig rig(0);
  std::unique_ptr<QMenu> menu = rig.window().CreateTitleMenu();
  QAction* about = menu->findChild<QAction*>(QStringLiteral("about"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QStringLiteral("&About tonebox\u2026"));
  QString shown;
  // Queued before trigger(), which returns only when the box is closed. The box's own event loop
  // fires the timer, which reads the text and accepts the box. If no box comes up, the text stays
  // empty and the comparison fails.
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  about->trigger();
  EXPECT_EQ(shown, QStringLiteral("tonebox v1.165\nPart of the capture tools ") +
                       QStringLiteral(CAPTOOLS_VERSION));
}

// Alt+Space opens the title menu even while a button has the focus, which would otherwise take
// it for Space and press itself.
TEST(ToneboxWindow, AltSpaceOpensTheTitleMenuWhateverHasTheFocus) {
  WindowRig rig(0);
  rig.app().Start();
  rig.Settle();
  rig.window().show();
  QApplication::setActiveWindow(&rig.window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window(), 60000));
  auto* set_as_default = qobject_cast<QAbstractButton*>(rig.Control(mixer::kSetAsDefaultId));
  // Counts presses of the focused button, to show that the key did not reach it as a plain Space.
  QSignalSpy pressed(set_as_default, &QAbstractButton::clicked);
  set_as_default->setFocus(Qt::TabFocusReason);
  QStringList offered;
  // An open menu can hold up the key call below until it closes, so a repeating timer does the
  // reading and closing from within the event loop. Ticks before the menu is there do nothing.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) offered << action->objectName();
      menu->close();
    }
  });
  closer.start();
  // Sent to the native window, not to a widget, so that Qt itself finds the focused widget and
  // offers it the key, as with a real keyboard.
  QTest::keyClick(rig.window().windowHandle(), Qt::Key_Space, Qt::AltModifier);
  closer.stop();
  // Order counts as well as content; the third action has no object name.
  EXPECT_EQ(offered, (QStringList{QStringLiteral("minimise"), QStringLiteral("close"), QString(),
                                  QStringLiteral("about")}));
  EXPECT_EQ(pressed.count(), 0) << "\"Set as default\" was not pressed";
}

TEST(ToneboxWindow, ShowsMutedChannelsAndAMissingHeadset) {
  WindowRig muted(0);
  StoreEveryChannelMuted(muted);
  muted.app().Start();
  muted.Settle();
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
    EXPECT_EQ(muted.Button(traits.channel)->ShownImage(), traits.muted_image);
    EXPECT_EQ(muted.Slider(traits.channel)->base_colour(), QColor(127, 127, 127));
  }
  muted.SaveScreenshot("muted");

  // A second rig beside the first, which is still alive: each has its own folder, clock and memory
  // store, so the mutes stored above don't reach it.
  WindowRig no_headset(6);
  // Set before Start(), so the first detection already finds no headset. Earphone and microphone
  // depend on it and are disabled, while the input audio stays usable.
  no_headset.sim().SetHeadset(0);
  no_headset.app().Start();
  no_headset.Settle();
  EXPECT_FALSE(no_headset.Button(kEarphone)->isEnabled());
  EXPECT_FALSE(no_headset.Slider(kMic)->isEnabled());
  EXPECT_EQ(no_headset.Button(kMic)->ShownImage(), 157);
  EXPECT_TRUE(no_headset.Button(kInput)->isEnabled());
  no_headset.SaveScreenshot("headset-absent");
}

TEST(ToneboxProgram, SecondCopyEndsAtOnceWithoutAWindow) {
  // Held by this process for the whole test, so the program started below finds the name taken.
  const platform::SingleInstanceLock first("tonebox");
  ASSERT_TRUE(first.held());
  testing_support::TempDir sim;
  // A copy that opened its window would run until the time-out ends it (status 124).
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 120 ") + TONEBOX_PATH +
                              " --simulate=type0 --sim-dir '" + sim.path() + "'";
  // system() returns a wait status, not the plain exit code: on Linux a time-out's 124 would come
  // back as 124 * 256 = 31744. Only 0 can be compared directly.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// A second start while the window is minimised: the window comes back, active, and the second
// copy ends without a window of its own.
TEST(ToneboxProgram, SecondCopyBringsTheMinimisedWindowToTheFront) {
  testing_support::TempDir runtime;
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  // Set before anything below is made, and inherited by the second copy, so both processes work
  // with the same private folder.
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
  {
    // This block ends the lock, rig and server before the variable is put back and the folder is
    // removed.
    const platform::SingleInstanceLock first("tonebox");
    ASSERT_TRUE(first.held());
    WindowRig rig(0);
    rig.app().Start();
    rig.Settle();
    // The socket's path is derived from the lock's path, so both copies can arrive at the same
    // one. The callback refers to the rig, so the server is declared after it and destroyed before
    // it.
    const desktop::RaiseServer server(desktop::RaiseSocketPath(first.path()),
                                      [&rig](const desktop::RaiseRequest& request) {
                                        desktop::BringToFront(rig.window(), request);
                                      });
    ASSERT_TRUE(server.listening()) << server.problem().toStdString();
    QTest::mouseClick(rig.Control(mixer::kMinimiseId), Qt::LeftButton);
    // Another window takes the activation, so that the mixer window being active at the end can
    // only come from being raised.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.window().isMinimized() && other.isActiveWindow(); }, 60000));

    testing_support::TempDir sim;
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher_TIME42"));
    second.setProcessEnvironment(environment);
    // Connected before start(), so a copy that ends very quickly is not missed.
    QSignalSpy ended(&second, &QProcess::finished);
    second.start(QStringLiteral(TONEBOX_PATH),
                 {QStringLiteral("--simulate=type0"), QStringLiteral("--sim-dir"),
                  QString::fromStdString(sim.path())});
    // The event loop turns meanwhile, so the window answers; a copy with a window of its own
    // would not end.
    const bool second_ended = ended.wait(60000);
    // A copy that overran is killed and then waited for, so no running process is left behind when
    // the QProcess is destroyed. The check after it still reports the time-out as a failure.
    if (!second_ended) second.kill();
    ASSERT_TRUE(second_ended || second.waitForFinished(10000));
    EXPECT_TRUE(second_ended);
    // Checked along with the exit code, which means something only after a normal exit.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy may end before this process has finished raising the window, so the result
    // is waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&rig] { return !rig.window().isMinimized() && rig.window().isActiveWindow(); }, 60000));
    EXPECT_TRUE(rig.window().isVisible());
    rig.app().Shutdown();
  }
  // A null array means the variable was not set at all, while an empty one means set to nothing;
  // the two are restored differently.
  if (saved.isNull()) {
    qunsetenv("XDG_RUNTIME_DIR");
  } else {
    qputenv("XDG_RUNTIME_DIR", saved);
  }
}

}  // namespace
}  // namespace tonebox_test
