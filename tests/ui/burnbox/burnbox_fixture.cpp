/*
 * Runs a real burnbox window against a simulated device and drives it with Qt mouse events. The
 * constructor makes empty folders, a test writes images and settings into them, and Open() then
 * builds the session and the window on top. Fault, timing and resolution members are read in
 * Open(), so they must be set before it, and the helpers that use the window work only after it.
 * Message boxes end in RecordingPresenter, which answers at once instead of blocking. The waiting
 * helpers run the event loop for up to 60 seconds.
 */
#include "burnbox_fixture.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "desktop/device_notifier.h"
#include "devsim/synthetic_images.h"

namespace burnbox_test {

namespace fs = std::filesystem;

// The box is stored before the callback runs, so the callback can already count it. The reference
// it receives holds only until another box is recorded, since the vector may then move its
// elements.
void RecordingPresenter::ShowMessage(updater_texts::MessageKind kind, const QString& title,
                                     const QString& text) {
  boxes.push_back({kind, title, text});
  if (on_message) on_message(boxes.back());
}

bool RecordingPresenter::AskToProceed(updater_texts::MessageKind kind, const QString& title,
                                      const QString& text) {
  boxes.push_back({kind, title, text, true});
  if (on_message) on_message(boxes.back());
  // Read after the callback, which can therefore still change the answer to this very question.
  return proceed;
}

void RecordingPresenter::ShowAbout(const QString& /*title*/, const QString& text) {
  abouts.push_back(text);
}

// Compares the text alone, exactly; questions count as well as plain messages, About texts do not.
int RecordingPresenter::Count(const QString& text) const {
  int count = 0;
  for (const Box& box : boxes) count += box.text == text ? 1 : 0;
  return count;
}

// The process id and test name keep parallel test processes apart. Clearing the folder first
// removes what an aborted run with the same id may have left.
BurnboxTest::BurnboxTest() {
  dir =
      fs::temp_directory_path() / ("burnbox-ui-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  images = dir / "images";
  sim = dir / "sim";
  fs::create_directories(images);
  fs::create_directories(sim);
}

// The window goes first because it was built on a reference to the session. Both are reset
// explicitly since members are destroyed only after this body, which would be after the folder is
// deleted.
BurnboxTest::~BurnboxTest() {
  window.reset();
  session.reset();
  fs::remove_all(dir);
}

void BurnboxTest::WriteUsbImage(const std::string& version, const std::string& name) {
  devsim::SyntheticFlashOptions options;
  options.version = version;
  ASSERT_TRUE(
      devsim::WriteImageFile((images / name).string(), devsim::MakeSyntheticFlashImage(options)));
}

// Versions are given as bytes: 0x01 and 0x06 appear in the window as "01.06".
void BurnboxTest::WriteMcuImage(uint8_t major, uint8_t minor, const std::string& name) {
  devsim::SyntheticMcuOptions options;
  options.major = major;
  options.minor = minor;
  ASSERT_TRUE(
      devsim::WriteImageFile((images / name).string(), devsim::MakeSyntheticMcuImage(options)));
}

// Opening the stream truncates the file, so a second call replaces the earlier settings.
void BurnboxTest::WriteSettings(const std::string& text) {
  std::ofstream out(images / "setting.cfg", std::ios::binary);
  out << text;
}

// A failed assertion leaves only this function, with the window still null; the calling test
// itself goes on.
void BurnboxTest::Open(const std::string& profile, bool engineering, bool wait_for_refresh,
                       bool shown) {
  std::string error;
  devsim::SimBridgeSessionOptions sim_options;
  const auto found = devsim::FindSimProfile(profile);
  ASSERT_TRUE(found) << profile;
  sim_options.profile = *found;
  sim_options.sim_dir = sim.string();
  sim_options.vendor_id = kVid;
  sim_options.product_id = kPid;
  sim_options.faults = sim_faults;
  session = devsim::SimBridgeSession::Open(std::move(sim_options), error);
  ASSERT_NE(session, nullptr) << error;
  updater_ui::BurnboxWindowOptions options;
  options.directory = images.string();
  options.engineering = engineering;
  options.timings = timings;
  options.dots_per_inch = dots_per_inch;
  window = std::make_unique<updater_ui::BurnboxWindow>(*session, store, debug, options, &presenter);
  window->SetDeviceNotifier(std::make_unique<desktop::DeviceNotifier>(session->Watch()));
  // An unshown window is started but not waited for, whatever wait_for_refresh says.
  if (!shown) {
    window->Start();
    return;
  }
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
  // The spy is connected before Start() so that a refresh ending inside that call is counted.
  // wait() notices only later signals, hence the count is checked first.
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  window->Start();
  if (!wait_for_refresh) return;
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(60000)) << "the first refresh did not end";
}

firmware::RefreshOutcome BurnboxTest::RefreshAndWait() {
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  core().Refresh();
  EXPECT_TRUE(refreshed.count() > 0 || refreshed.wait(60000)) << "the refresh did not end";
  // After a timeout there is no signal to read; the failure is already recorded, so this value
  // cannot pass for a real result.
  return refreshed.isEmpty() ? firmware::RefreshOutcome::kListFailed
                             : refreshed.front().front().value<firmware::RefreshOutcome>();
}

std::string IdOf(const QObject* control) {
  return control != nullptr ? control->objectName().toStdString() : "(no control)";
}

QString BurnboxTest::Text(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
  if (auto* field = qobject_cast<const updater_ui::PercentageField*>(control)) return field->text();
  // A null control ends up here too, because qobject_cast passes null through.
  ADD_FAILURE() << "no text control: " << IdOf(control);
  return {};
}

bool BurnboxTest::Enabled(const QWidget* control) {
  EXPECT_NE(control, nullptr) << "no control";
  return control != nullptr && control->isEnabled();
}

void BurnboxTest::Click(QWidget* control) {
  ASSERT_NE(control, nullptr) << "no control";
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

firmware::UpdateOutcome BurnboxTest::ClickAndWaitForWorker(QWidget* control) {
  QSignalSpy finished(window.get(), &updater_ui::BurnboxWindow::WorkerFinished);
  Click(control);
  EXPECT_TRUE(finished.count() > 0 || finished.wait(60000))
      << "no worker ended after " << IdOf(control);
  // Read once the worker has ended; after a timeout it is whatever the context holds at that
  // moment.
  return ctx().outcome.load();
}

// Gives false when time runs out and records no failure itself, so the caller has to check the
// result.
bool BurnboxTest::WaitUntil(const std::function<bool()>& done) {
  return QTest::qWaitFor(done, 60000);
}

void BurnboxTest::Screenshot(const QString& name) {
  const QString folder = qEnvironmentVariable("CAPTOOLS_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  // The null receiver delivers pending layout requests to all objects, so the grab below shows the
  // settled layout; other posted events stay queued.
  QCoreApplication::sendPostedEvents(nullptr,
                                     QEvent::LayoutRequest);  // as the next event-loop turn would
  EXPECT_TRUE(
      window->grab().save(folder + QStringLiteral("/burnbox-") + name + QStringLiteral(".png")));
}

}  // namespace burnbox_test
