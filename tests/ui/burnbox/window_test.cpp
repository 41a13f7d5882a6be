// The window itself: one program per user, the title strip and its menu, the keys it swallows,
// and the close commands while an update runs.
#include <sys/wait.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "burnbox_fixture.h"
#include "captools_version.h"
#include "platform/single_instance_lock.h"
#include "skin/title_strip.h"
#include "updater_ui/skin_style.h"

namespace burnbox_test {
namespace {

using WindowTest = BurnboxTest;

TEST(CaptionHeight, FollowsTheScreensDotsPerInch) {
  const std::pair<int, int> rows[] = {{96, 32},  {120, 40}, {144, 48}, {168, 56},
                                      {192, 64}, {110, 32}, {288, 32}};
  for (const auto& [dpi, height] : rows)
    EXPECT_EQ(updater_ui::CaptionHeightForDpi(dpi), height) << dpi;
}

TEST_F(WindowTest, AtOneHundredFortyFourDotsPerInchTheTitleStripIs48PixelsHigh) {
  dots_per_inch = 144;
  Open();
  EXPECT_EQ(window->title_strip_height(), 48);
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed size";
  const QRect client = window->rect();
  EXPECT_TRUE(
      skin::InTitleStrip(client, 0, window->title_strip_height(), QPoint(client.width() - 1, 47)));
  EXPECT_FALSE(skin::InTitleStrip(client, 0, window->title_strip_height(), QPoint(10, 48)));
  // The strip is painted in its colour where no control lies.
  const QImage image = window->grab().toImage();
  EXPECT_EQ(image.pixelColor(2, 1), QColor(35, 42, 50));
}

// A control and the id it carries as object name.
struct ControlId {
  const QWidget* control;
  const char* id;
};

std::vector<ControlId> UpdateScreenIds(const updater_ui::UpdateScreen& s) {
  return {{s.title, "1066"},
          {s.logo, "1075"},
          {s.minimise, "1079"},
          {s.close, "1074"},
          {s.background, "1073"},
          {s.usb_device, "1041"},
          {s.usb_file, "1040"},
          {s.mcu_device, "1056"},
          {s.mcu_file, "1057"},
          {s.percentage, "1076"},
          {s.message, "1059"},
          {s.activity, "1077"},
          {s.update, "1058"},
          {s.exit, "1065"},
          {s.captions[0], "1067"},
          {s.captions[1], "1070"},
          {s.version_captions[0], "1068"},
          {s.version_captions[1], "1069"},
          {s.version_captions[2], "1071"},
          {s.version_captions[3], "1072"}};
}

std::vector<ControlId> PanelIds(const updater_ui::EngineeringControls& c) {
  return {{c.vendor_id, "1025"},
          {c.product_id, "1026"},
          {c.open_device, "1027"},
          {c.device_info, "1001"},
          {c.no_device, "1054"},
          {c.kind_register, "1044"},
          {c.kind_iic, "1045"},
          {c.kind_gpio, "1046"},
          {c.iic_address, "1022"},
          {c.iic_status, "1023"},
          {c.iic_data, "1024"},
          {c.gpio_pin, "1048"},
          {c.gpio_direction, "1049"},
          {c.gpio_value, "1050"},
          {c.set_gpio, "1051"},
          {c.reg_address, "1004"},
          {c.reg_value, "1005"},
          {c.write, "1003"},
          {c.read, "1006"},
          {c.get_hdmi_info, "1043"},
          {c.hdmi_info, "1052"},
          {c.get_fw_version, "1042"},
          {c.get_id, "1014"},
          {c.flash_info[0], "1018"},
          {c.flash_info[1], "1019"},
          {c.flash_info[2], "1020"},
          {c.flash_info[3], "1021"},
          {c.flash_info[4], "1028"},
          {c.flash_info[5], "1029"},
          {c.flash_info[6], "1030"},
          {c.flash_info[7], "1031"},
          {c.burn_file, "1007"},
          {c.burn_browse, "1008"},
          {c.dump_file, "1013"},
          {c.dump_browse, "1015"},
          {c.usb_burn, "1016"},
          {c.mcu_burn, "1053"},
          {c.dump, "1017"},
          {c.entire_flash, "1032"},
          {c.other_area, "1033"},
          {c.area_firmware, "1034"},
          {c.area_private, "1035"},
          {c.area_customized, "1036"},
          {c.progress, "1009"},
          {c.status, "1010"},
          {c.done, "1011"},
          {c.total, "1012"},
          {c.close, "1"}};
}

// Each named control carries its control id as object name, and is the only control of the
// window with that name: the panel's defaults are found by it.
// Tab goes through the engineering panel in reading order: within each group row by row, left
// to right, so a command comes after the fields it uses and "Close" comes last.
TEST_F(WindowTest, TabGoesThroughThePanelInReadingOrder) {
  Open("usb3", true);
  const auto& c = window->panel().controls();
  std::vector<QWidget*> chain;
  QWidget* start = c.vendor_id;
  for (QWidget* w = start; w != nullptr && chain.size() < 200; w = w->nextInFocusChain()) {
    if (w != start && w == chain.front()) break;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && window->panel().isAncestorOf(w))
      chain.push_back(w);
  }
  const auto index = [&chain](const QWidget* w) {
    return std::find(chain.begin(), chain.end(), w) - chain.begin();
  };
  EXPECT_LT(index(c.reg_address), index(c.write)) << "a field comes before its command";
  EXPECT_LT(index(c.reg_value), index(c.read));
  EXPECT_LT(index(c.entire_flash), index(c.close)) << "Close comes after the area choices";
  EXPECT_LT(index(c.vendor_id), index(c.reg_address)) << "groups in reading order";
}

// "100.0%" and the activity beside it keep a space between them, at 1x and 2x.
TEST_F(WindowTest, TheFullPercentageKeepsClearOfTheActivity) {
  for (const std::optional<int> dpi : {std::optional<int>(), std::optional<int>(192)}) {
    SCOPED_TRACE(dpi.value_or(96));
    dots_per_inch = dpi;
    window.reset();
    session.reset();
    Open();
    updater_ui::PercentageField* percentage = screen().percentage;
    percentage->SetText(QStringLiteral("100.0%"));
    const QFontMetrics metrics(percentage->font());
    const int text_right = percentage->geometry().center().x() +
                           metrics.horizontalAdvance(QStringLiteral("100.0%")) / 2;
    EXPECT_LT(text_right + metrics.horizontalAdvance(QLatin1Char(' ')) / 2,
              screen().activity->geometry().left());
  }
}

TEST_F(WindowTest, EveryNamedControlCarriesItsOwnId) {
  Open("usb3", /*engineering=*/true);
  std::vector<ControlId> rows = UpdateScreenIds(screen());
  for (const ControlId& row : PanelIds(panel())) rows.push_back(row);
  for (const auto& [control, id] : rows) {
    ASSERT_NE(control, nullptr) << id;
    EXPECT_EQ(control->objectName().toStdString(), id);
    const QList<QWidget*> named = window->findChildren<QWidget*>(QString::fromLatin1(id));
    EXPECT_EQ(named.size(), 1) << id;
    EXPECT_EQ(named.value(0), control) << id;
  }
}

TEST_F(WindowTest, TheTitleMenuOffersCloseAndTheAboutBox) {
  Open();
  std::unique_ptr<QMenu> menu = window->CreateTitleMenu();
  QAction* about = menu->findChild<QAction*>(QStringLiteral("about"));
  QAction* close = menu->findChild<QAction*>(QStringLiteral("close"));
  ASSERT_NE(about, nullptr);
  ASSERT_NE(close, nullptr);
  // One name for the program, in the menu and in the box; the box says which capture tools
  // the window's own version belongs to.
  EXPECT_EQ(about->text(), QStringLiteral("&About burnbox\u2026"));
  EXPECT_EQ(close->text(), QStringLiteral("Close"));
  about->trigger();
  ASSERT_EQ(presenter.abouts.size(), 1u);
  EXPECT_EQ(presenter.abouts[0], QStringLiteral("burnbox, Version 1.0.4.0\nPart of the capture "
                                                "tools ") +
                                     QStringLiteral(CAPTOOLS_VERSION));
  QSignalSpy closed(window.get(), &updater_ui::BurnboxWindow::Closed);
  close->trigger();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(store.ReadValue("Settings", "IsAccessAll").has_value())
      << "Close does not store the area choice";
}

TEST_F(WindowTest, EnterPressesTheFocusedButtonAndNeitherEnterNorEscapeClosesTheWindow) {
  WriteUsbImage("1.0.3.0");
  Open();
  QApplication::setActiveWindow(window.get());
  screen().close->setFocus();  // not in the focus chain, but focused it must not close either
  QTest::keyClick(window.get(), Qt::Key_Escape);
  QTest::keyClick(screen().update, Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(ctx().outcome.load(), firmware::UpdateOutcome::kNone) << "Escape presses nothing";
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
    if (key == Qt::Key_Enter) {  // after a passed update Update rests disabled: a new window
      window.reset();
      session.reset();
      std::filesystem::remove_all(sim);
      Open();
    }
    screen().update->setFocus();
    QTest::keyClick(screen().update, key);
    EXPECT_TRUE(core().busy()) << "the focused Update is pressed";
    ASSERT_TRUE(WaitUntil([&] {
      return !core().busy() && ctx().outcome.load() == firmware::UpdateOutcome::kPassed;
    }));
    EXPECT_TRUE(window->isVisible());
  }
}

// The keyboard's ways to the title menu (and its About), and the tool tips of the buttons drawn
// as signs.
TEST_F(WindowTest, TheMenuKeyAndShiftF10OpenTheTitleMenuAndSignButtonsHaveToolTips) {
  Open("usb3", true);
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
  for (const QKeyCombination keys :
       {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::SHIFT, Qt::Key_F10)}) {
    QStringList offered;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions()) offered << action->text();
        menu->close();
      }
    });
    closer.start();
    QTest::keyClick(window->windowHandle(), keys.key(), keys.keyboardModifiers());
    closer.stop();
    EXPECT_TRUE(offered.contains(QStringLiteral("&About burnbox\u2026")))
        << offered.join(QLatin1Char(',')).toStdString();
  }
  EXPECT_EQ(screen().minimise->toolTip(), QStringLiteral("Minimise"));
  EXPECT_EQ(screen().close->toolTip(), QStringLiteral("Close"));
  EXPECT_EQ(window->panel().controls().burn_browse->toolTip(), QStringLiteral("Choose burn file"));
}

TEST_F(WindowTest, TheWindowCannotBeClosedWhileAnUpdateRuns) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  timings.update_wait_ms = 200;
  Open();
  QSignalSpy finished(window.get(), &updater_ui::BurnboxWindow::WorkerFinished);
  Click(screen().update);
  EXPECT_FALSE(Enabled(screen().update));
  EXPECT_FALSE(Enabled(screen().close));
  EXPECT_FALSE(window->close()) << "the window system's close is refused too";
  EXPECT_FALSE(
      window->CreateTitleMenu()->findChild<QAction*>(QStringLiteral("close"))->isEnabled());
  ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
  EXPECT_TRUE(window->close());
}

// The first refresh waits for the window to be on the screen, so that its messages (the
// standby note of every start with a device) open over the window, modal to it.
TEST_F(WindowTest, TheStartWaitsForTheWindowAndItsBoxesOpenOverIt) {
  Open("usb3", false, false, false);
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  QCoreApplication::processEvents();
  EXPECT_FALSE(core().busy()) << "no refresh before the window is shown";
  EXPECT_EQ(refreshed.count(), 0);
  EXPECT_TRUE(presenter.boxes.empty());
  window->move(300, 200);
  window->show();
  ASSERT_TRUE(refreshed.wait(60000));
  EXPECT_EQ(
      presenter.Count(QStringLiteral("Don't run any preview software during updating firmware.")),
      1);

  // The desktop's own box: modal to the window and placed over it.
  updater_ui::DialogPresenter dialogs(window.get());
  Qt::WindowModality modality = Qt::NonModal;
  bool over_window = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    modality = box->windowModality();
    over_window = window->frameGeometry().contains(box->frameGeometry().center());
    box->accept();
  });
  dialogs.ShowMessage(updater_texts::MessageKind::kWarning, QStringLiteral("burnbox"),
                      QStringLiteral("Note"));
  EXPECT_EQ(modality, Qt::WindowModal);
  EXPECT_TRUE(over_window);
}

// The program itself: a second start while one runs ends at once and silently.
TEST(SingleInstance, ASecondBurnboxEndsAtOnceWithStatusZero) {
  const std::string runtime =
      std::filesystem::temp_directory_path() / ("burnbox-instance-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
  {
    const platform::SingleInstanceLock first("burnbox");
    ASSERT_TRUE(first.held());
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(
        (std::string("QT_QPA_PLATFORM=offscreen ") + BURNBOX_PROGRAM + " --simulate 2>&1").c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(output, "") << "silently";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "it must not open a window";
  }
  qputenv("XDG_RUNTIME_DIR", saved);
  std::filesystem::remove_all(runtime);
}

// A second start under another runtime folder (another session, su) still meets the running
// copy: the per-user lock does not depend on $XDG_RUNTIME_DIR, and it names the running copy's
// lock, so the second start finds where to ask for the window.
TEST(SingleInstance, ASecondBurnboxUnderAnotherRuntimeFolderEndsToo) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                     ("burnbox-tworuntimes-" + std::to_string(::getpid()));
  for (const char* folder : {"first", "second"}) {
    std::filesystem::create_directories(base / folder);
    std::filesystem::permissions(base / folder, std::filesystem::perms::owner_all);
  }
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((base / "first").string()));
  {
    const platform::SingleInstanceLock first("burnbox");
    ASSERT_TRUE(first.held()) << first.problem();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((base / "second").string()));
    {
      const platform::SingleInstanceLock second("burnbox");
      EXPECT_TRUE(second.already_running());
      EXPECT_FALSE(second.held());
      EXPECT_EQ(second.path(), first.path()) << "the running copy's lock, beside its socket";
    }
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 120 ") +
                                BURNBOX_PROGRAM + " --simulate=unplugged --sim-dir '" +
                                (base / "sim").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "a copy that opened its window runs on";
  }
  qputenv("XDG_RUNTIME_DIR", saved);
  std::filesystem::remove_all(base);
}

// Without a usable runtime folder (missing, a file, not writable) the guard still holds: in
// the user's cache folder, else the state folder; the program says so when it cannot.
TEST(SingleInstance, TheGuardHoldsWithoutAUsableRuntimeFolder) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("burnbox-noruntime-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "cache");
  { std::ofstream(base / "a-file") << "x"; }
  const char* keys[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_STATE_HOME", "HOME"};
  std::vector<QByteArray> saved;
  for (const char* key : keys) saved.push_back(qgetenv(key));
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((base / "cache").string()));
  qputenv("XDG_STATE_HOME", QByteArray::fromStdString((base / "state").string()));
  for (const std::string& runtime : {base.string() + "/missing", base.string() + "/a-file"}) {
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
    const platform::SingleInstanceLock first("burnbox");
    ASSERT_TRUE(first.held()) << first.problem();
    EXPECT_EQ(first.path(), (base / "cache" / "burnbox.lock").string());
    const platform::SingleInstanceLock second("burnbox");
    EXPECT_TRUE(second.already_running()) << runtime;
    // The real program meets it too, and ends at once.
    FILE* pipe = popen(
        (std::string("QT_QPA_PLATFORM=offscreen ") + BURNBOX_PROGRAM + " --simulate 2>&1").c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << runtime;
  }
  // No folder at all: the program runs without the guard and says why.
  qunsetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_CACHE_HOME");
  qunsetenv("XDG_STATE_HOME");
  qunsetenv("HOME");
  const platform::SingleInstanceLock unguarded("burnbox");
  EXPECT_FALSE(unguarded.held());
  EXPECT_FALSE(unguarded.already_running());
  EXPECT_NE(unguarded.problem().find("a second burnbox"), std::string::npos) << unguarded.problem();
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].isNull()) {
      qunsetenv(keys[i]);
    } else {
      qputenv(keys[i], saved[i]);
    }
  }
  std::filesystem::remove_all(base);
}

TEST(ProgramOptions, HelpAndVersionAnswerWithoutAWindowAndBadOptionsAreRefused) {
  // Its own runtime folder, so that no other burnbox's lock answers for it.
  const std::string runtime =
      std::filesystem::temp_directory_path() / ("burnbox-options-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  const auto run = [&runtime](const std::string& arguments) {
    const std::string command = "XDG_RUNTIME_DIR=" + runtime + " QT_QPA_PLATFORM=offscreen " +
                                BURNBOX_PROGRAM + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      output.append(buffer, n);
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
  };
  const auto help = run("--help");
  EXPECT_EQ(help.first, 0);
  EXPECT_NE(help.second.find("--simulate[=PROFILE]"), std::string::npos);
  EXPECT_NE(help.second.find("--engineering"), std::string::npos);
  EXPECT_EQ(help.second.find("--wait"), std::string::npos) << "the window never waits";
  const auto version = run("--version");
  EXPECT_EQ(version.first, 0);
  EXPECT_EQ(version.second.rfind("burnbox, Version 1.0.4.0", 0), 0u) << version.second;
  EXPECT_EQ(run("--frobnicate").first, 64);
  EXPECT_EQ(run("--sim-dir /tmp").first, 64) << "--sim-dir needs --simulate";
  EXPECT_EQ(run("--trace /tmp/t").first, 64) << "--trace needs --simulate";
  EXPECT_EQ(run("--simulate --sim-fault sometimes@3").first, 64) << "an unknown fault";
  EXPECT_EQ(run("--simulate --wait").first, 64) << "--wait is the terminal tools' option";
  EXPECT_EQ(run("--simulate --sim-dir /dev/null").first, 1) << "a state folder that is a file";
  EXPECT_EQ(run("--simulate=nonsense --sim-dir " + runtime + "/sim").first, 64)
      << "an unknown profile, as in burnbox-cli";
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace burnbox_test
