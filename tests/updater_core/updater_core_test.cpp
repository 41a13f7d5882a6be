// burnbox's core without a window, on the simulated device: the refresh and the Update command
// run on the worker thread and their ends come back to the window's thread as posted work (no
// polling); notices wait for a running worker; a signal lets a pass finish; the panel's bench
// commands publish their fields. Run under the thread sanitizer with real worker threads.
#include "updater_core/updater_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "devsim/sim_bridge_session.h"
#include "devsim/synthetic_images.h"
#include "tests/support/manual_ui_thread.h"
#include "updater_texts/updater_texts.h"

namespace {

namespace fs = std::filesystem;
using firmware::UpdateOutcome;
using updater_core::engineering::HexField;

// One object plays all three roles the core needs, so Start passes it in three times. Its records
// have no lock: the test body reads them on the window's thread, and ApplyChanges and ShowBox
// check that the core calls them there too.
class RecordingWindow final : public updater_core::ViewTarget,
                              public updater_core::BoxPresenter,
                              public updater_core::UpdaterEvents {
 public:
  explicit RecordingWindow(const platform::UiThread& ui) : ui_(ui) {}
  void ApplyChanges(const updater_core::ViewChanges& changes) override {
    EXPECT_TRUE(ui_.OnThisThread()) << "changes reach the window on its thread only";
    shown.MergeFrom(changes);
  }
  bool ShowBox(const updater_texts::MessageBox& box) override {
    EXPECT_TRUE(ui_.OnThisThread());
    boxes.push_back(box);
    return proceed;
  }
  void OnRefreshFinished(firmware::RefreshOutcome outcome) override {
    refreshes.push_back(outcome);
  }
  void OnWorkerFinished(UpdateOutcome outcome) override { workers.push_back(outcome); }
  void OnProgramEndRequested() override { ++end_requests; }

  updater_core::ViewChanges shown;  // everything shown so far, the latest of each field
  std::vector<updater_texts::MessageBox> boxes;
  bool proceed = true;  // the answer to every question: OK
  std::vector<firmware::RefreshOutcome> refreshes;
  std::vector<UpdateOutcome> workers;
  int end_requests = 0;

 private:
  const platform::UiThread& ui_;
};

class UpdaterCoreTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep test programs running side by side out of each other's
  // directories. Leftovers of an earlier run under the same name are removed first, so the
  // simulated device starts from an empty directory.
  UpdaterCoreTest() {
    dir = fs::temp_directory_path() /
          ("updater-core-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "images");
    fs::create_directories(dir / "sim");
  }
  // The core was built with a reference to the session, so it has to go before the session does.
  // The directory goes last because the session was opened on its "sim" part.
  ~UpdaterCoreTest() override {
    core.reset();
    session.reset();
    fs::remove_all(dir);
  }

  // Call this before Start, whose first refresh is expected to show the file versions. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void WriteImages() {
    devsim::SyntheticFlashOptions usb;
    usb.version = "1.0.3.0";
    ASSERT_TRUE(devsim::WriteImageFile((dir / "images" / "firmware.hex").string(),
                                       devsim::MakeSyntheticFlashImage(usb)));
    devsim::SyntheticMcuOptions mcu;
    mcu.major = 0x01;
    mcu.minor = 0x06;
    ASSERT_TRUE(devsim::WriteImageFile((dir / "images" / "mcu.bin").string(),
                                       devsim::MakeSyntheticMcuImage(mcu)));
  }

  // Opens the simulated device and starts the core; waits for the first refresh.
  void Start() {
    devsim::SimBridgeSessionOptions options;
    options.profile = *devsim::FindSimProfile("usb3");
    options.sim_dir = (dir / "sim").string();
    // The same number comes back in the start test as the content of the vendor id field, so the
    // two must change together.
    options.vendor_id = 0x1E4E;
    options.product_id = 0x7101;
    std::string error;
    session = devsim::SimBridgeSession::Open(std::move(options), error);
    ASSERT_NE(session, nullptr) << error;
    // The core takes the session by reference, so the session must be open before this line and
    // outlive the core. The three window arguments are the same object seen through its three
    // interfaces.
    core = std::make_unique<updater_core::UpdaterCore>(updater_core::UpdaterCoreParts{
        ui, window, window, window, *session, store, debug, (dir / "images").string(), timings});
    core->Start();
    // Every test therefore begins with exactly one refresh recorded. Later checks count from
    // there: a size of 2 means one more refresh since the start.
    ASSERT_TRUE(ui.RunUntil([&] { return window.refreshes.size() == 1; }));
  }

  // Starts the Update command and passes its wait before the MCU pass.
  void StartUpdate() {
    // The core is busy as soon as Update returns, although its wait has not yet passed. Moving the
    // manual clock by that wait lets the update go on to its worker.
    core->Update();
    ASSERT_TRUE(core->busy());
    ui.Elapse(timings.update_wait_ms);
  }

  // The count is of all workers finished since the fixture was made, not since this call.
  bool WaitForWorkers(size_t count) {
    return ui.RunUntil([&] { return window.workers.size() >= count; });
  }

  fs::path dir;
  // The window keeps a reference to this thread object, so it must be declared before the window.
  test_support::ManualUiThread ui;
  RecordingWindow window{ui};
  updater_core::WindowTimings timings{3000, 1000, 1000, 16};
  updater_settings::MemorySettingsStore store;
  platform::RecordingDebugSink debug;
  std::unique_ptr<devsim::SimBridgeSession> session;
  std::unique_ptr<updater_core::UpdaterCore> core;
};

TEST_F(UpdaterCoreTest, TheStartReadsTheDeviceOnTheWorkerAndShowsItOnTheWindowsThread) {
  WriteImages();
  Start();
  EXPECT_EQ(window.refreshes[0], firmware::RefreshOutcome::kDeviceReady);
  EXPECT_FALSE(core->busy());
  const updater_core::ViewChanges& shown = window.shown;
  EXPECT_EQ(shown.title, "burnbox");
  ASSERT_TRUE(shown.versions);
  EXPECT_EQ(shown.versions->usb_file, "1.0.3.0");
  EXPECT_EQ(shown.Enabled(firmware::Command::kUpdate), true);
  EXPECT_EQ(shown.panel_enabled, true) << "the panel's commands are usable again";
  EXPECT_EQ(shown.device_open, true);
  EXPECT_EQ(shown.Field(HexField::kVendorId), (updater_core::HexFieldChange{0x1E4E, 1, {}}));
  EXPECT_EQ(shown.Field(HexField::kRegValue), (updater_core::HexFieldChange{0x12345678, 2, {}}));
}

TEST_F(UpdaterCoreTest, AWholeUpdateEndsOnTheWindowsThreadAndGivesTheCommandsBack) {
  WriteImages();
  Start();
  StartUpdate();
  EXPECT_EQ(window.shown.panel_enabled, false) << "the panel waits for the worker";
  ASSERT_TRUE(WaitForWorkers(1));
  EXPECT_EQ(window.workers[0], UpdateOutcome::kPassed);
  EXPECT_FALSE(core->busy());
  EXPECT_EQ(window.shown.panel_enabled, true);
  EXPECT_EQ(window.shown.message_line,
            "The entire flash has been updated, please re-plug the device.");
}

// Notices while an update runs start no timer and no refresh; one refresh answers them all
// once the update has ended.
TEST_F(UpdaterCoreTest, NoticesDuringAnUpdateAreAnsweredByOneRefreshAfterIt) {
  WriteImages();
  Start();
  StartUpdate();
  // StartUpdate has already passed the wait, so both notices arrive while the core is busy with
  // the update.
  core->OnRemoval();
  core->OnArrival();
  ASSERT_TRUE(WaitForWorkers(1));
  ASSERT_TRUE(ui.RunUntil([&] { return window.refreshes.size() == 2; }));
  // Ten times the arrival wait gives a timer wrongly started by a notice ample time to run out and
  // show up as a third refresh.
  ui.Elapse(10 * timings.arrival_ms);
  EXPECT_EQ(window.refreshes.size(), 2u) << "one refresh per held-back set of notices";
}

TEST_F(UpdaterCoreTest, ARemovalWhileIdleRefreshesOnceItsTimerRunsOut) {
  Start();
  // The second notice comes one millisecond before the first one's timer would end. After another
  // removal_ms - 1 the first notice is 2 * removal_ms - 2 old, yet nothing has happened, which
  // proves the restart. One more millisecond completes the second notice's wait.
  core->OnRemoval();
  ui.Elapse(timings.removal_ms - 1);
  EXPECT_EQ(window.refreshes.size(), 1u);
  core->OnRemoval();  // restarts the timer
  ui.Elapse(timings.removal_ms - 1);
  EXPECT_EQ(window.refreshes.size(), 1u);
  ui.Elapse(1);
  ASSERT_TRUE(ui.RunUntil([&] { return window.refreshes.size() == 2; }));
}

TEST_F(UpdaterCoreTest, ASignalDuringTheUpdatesWaitEndsAtOnceAndStartsNothing) {
  WriteImages();
  Start();
  // Update is called directly because StartUpdate would also let the wait pass, and the signal has
  // to fall inside it.
  core->Update();
  EXPECT_TRUE(core->StopForSignal("SIGTERM")) << "nothing is written during the wait";
  EXPECT_EQ(core->context().outcome.load(), UpdateOutcome::kNotStarted);
  // If the signal had left the wait's timer armed, it would run out here and a worker would be
  // recorded.
  ui.Elapse(10 * timings.update_wait_ms);
  EXPECT_TRUE(window.workers.empty()) << "the update never started";
}

TEST_F(UpdaterCoreTest, ASignalDuringTheUpdateLetsThePassFinishAndThenAsksToEnd) {
  WriteImages();
  Start();
  StartUpdate();
  // False tells the caller that the program cannot end yet; the request to end follows through
  // OnProgramEndRequested.
  EXPECT_FALSE(core->StopForSignal("SIGTERM"));
  ASSERT_TRUE(ui.RunUntil([&] { return window.end_requests == 1; }));
  // The worker's end must already be recorded when the request to end arrives, so no further
  // waiting is done here.
  ASSERT_EQ(window.workers.size(), 1u);
  EXPECT_EQ(window.shown.message_line, updater_texts::InterruptedText("SIGTERM", false));
  EXPECT_TRUE(core->stopped_by_signal());
}

TEST_F(UpdaterCoreTest, ThePanelsReadShowsTheRegisterAndNeedsADevice) {
  Start();
  window.boxes.clear();  // the refresh's own (no image files)
  updater_core::engineering::AccessInputs inputs;
  inputs.kind = updater_core::engineering::AccessKind::kRegister;
  inputs.reg_address = 0xD8000004;
  core->Read(inputs);
  const std::optional<updater_core::HexFieldChange>& value =
      window.shown.Field(HexField::kRegValue);
  ASSERT_TRUE(value);
  // The answer arrives as text with no number beside it. Eight characters are what a 32-bit value
  // takes in hexadecimal.
  EXPECT_FALSE(value->value) << "the device's answer is shown as it came";
  EXPECT_EQ(value->text.size(), 8u);
  EXPECT_TRUE(window.boxes.empty());

  ASSERT_TRUE(core->Cancel());  // closes the device
  // The inputs are the ones that worked above, so the closed device is the only difference. No box
  // was recorded before this call, hence the one found must come from it.
  core->Read(inputs);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, updater_texts::NoDeviceMessage().text);
}

}  // namespace
