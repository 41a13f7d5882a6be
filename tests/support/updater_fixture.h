/*
 * Runs the updater against a simulated device and keeps what it shows. A test writes images and,
 * if it needs them, settings into the fixture's directory, then calls RefreshAndUpdate or Refresh
 * alone. The view splits what arrives: notices and failures join the flash messages in `progress`,
 * while updater messages, problems and plain lines share `message_lines`. Machine and context run
 * on one virtual clock; view and context use one settings object.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devsim/sim_machine.h"
#include "devsim/synthetic_images.h"
#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/support/recording_update_view.h"
#include "updater_settings/settings.h"
#include "updater_texts/table_messages.h"

namespace testing_support {

// Keeps what the updater shows; the flash progress goes to `progress`. The texts setting.cfg
// may replace come from `settings` as they are shown.
class RecordingUpdaterView final : public firmware::UpdaterView {
 public:
  explicit RecordingUpdaterView(const updater_settings::Settings& settings) : settings_(settings) {}

  void SetTotal(uint32_t v) override { progress.SetTotal(v); }
  void SetDone(uint32_t v) override { progress.SetDone(v); }
  void SetProgressRange(uint32_t v) override { progress.SetProgressRange(v); }
  void SetProgressPosition(uint32_t v) override { progress.SetProgressPosition(v); }
  void SetStatus(bridge::PassStatus s) override { progress.SetStatus(s); }
  void SetPercentage(std::optional<bridge::Percentage> p) override { progress.SetPercentage(p); }
  void SetActivity(bridge::Activity a) override { progress.SetActivity(a); }
  void ShowFlashIdentity(const bridge::FlashIdentity& t) override { progress.ShowFlashIdentity(t); }
  void ReportNoDevice() override { progress.ReportNoDevice(); }
  void ReportDumpDiskFull() override { progress.ReportDumpDiskFull(); }
  void Report(const firmware::Notice& notice) override {
    progress.Keep(updater_texts::NoticeMessage(notice, settings_));
  }
  void ReportFailure(const firmware::UpdateFailure& failure) override {
    progress.Keep(updater_texts::FailureMessage(failure));
  }
  void ShowMessage(firmware::UpdaterMessage message) override {
    message_lines.push_back(updater_texts::UpdaterMessageText(message, settings_));
  }
  void SetMessageLine(std::string_view text) override { message_lines.emplace_back(text); }
  void ShowProblems(const firmware::Problems& problems) override {
    message_lines.push_back(updater_texts::ProblemsText(problems));
  }
  void SetCommandEnabled(firmware::Command command, bool enabled) override {
    enabled_[command] = enabled;
  }
  void SetBurnFileText(std::string_view text) override { burn_file = text; }
  void SetDeviceConnected(bool connected) override {
    title = updater_texts::WindowTitle(connected);
  }
  void ShowVersions(const firmware::VersionFields& v) override { versions = v; }
  bool Confirm(firmware::Question question) override {
    // The question is recorded whatever the answer, which comes at once from `confirm_answer`: a
    // test that wants a refusal sets it to false before the command.
    confirmations.push_back(updater_texts::QuestionMessage(question).text);
    return confirm_answer;
  }

  // A command whose state was never set counts as disabled.
  bool Enabled(firmware::Command command) const {
    auto it = enabled_.find(command);
    return it != enabled_.end() && it->second;
  }
  std::string LastMessageLine() const { return message_lines.empty() ? "" : message_lines.back(); }

  RecordingUpdateView progress;
  std::vector<std::string> message_lines;
  std::vector<std::string> confirmations;
  bool confirm_answer = true;
  std::string burn_file, title;
  firmware::VersionFields versions;

 private:
  // Held by reference: settings loaded later change the next texts, and the object has to outlive
  // the view.
  const updater_settings::Settings& settings_;
  std::map<firmware::Command, bool> enabled_;
};

constexpr uint16_t kUpdaterVid = 0x1E4E;
constexpr uint16_t kUpdaterPid = 0x7101;

// A simulated device with its images in a fresh directory, and the updater's context.
class UpdaterFixture : public ::testing::Test {
 protected:
  UpdaterFixture()
      : view(settings),
        machine(kUpdaterVid, kUpdaterPid, MachineOptions(clock)),
        ctx(clock, debug, view, settings) {
    dir = std::filesystem::temp_directory_path() /
          ("updater-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name repeats when the same test runs again with the same seed, so leftovers of an
    // earlier run are cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ctx.directory = dir.string();
    ctx.state_directory = (dir / "state").string();
  }
  ~UpdaterFixture() override {
    // Joined first, as the worker may still use the directory and the members, which are destroyed
    // after this body.
    ctx.worker.Join();
    std::filesystem::remove_all(dir);
  }

  // Static, as it runs in the initialiser list before the fixture is complete. The options carry
  // the clock's address, not a copy.
  static devsim::SimMachineOptions MachineOptions(platform::Clock& clock) {
    devsim::SimMachineOptions options;
    options.clock = &clock;
    return options;
  }

  void WriteUsbImage(const devsim::SyntheticFlashOptions& options,
                     const std::string& name = "fw.hex") {
    usb_image = devsim::MakeSyntheticFlashImage(options);
    ASSERT_TRUE(devsim::WriteImageFile((dir / name).string(), usb_image));
  }
  void WriteMcuImage(const devsim::SyntheticMcuOptions& options,
                     const std::string& name = "mcu.bin") {
    mcu_image = devsim::MakeSyntheticMcuImage(options);
    ASSERT_TRUE(devsim::WriteImageFile((dir / name).string(), mcu_image));
  }
  void WriteSettings(const std::string& text) {
    FILE* f = std::fopen((dir / "setting.cfg").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    // Closed before loading, as the text may sit in the stream's buffer until then.
    std::fclose(f);
    updater_settings::LoadSettings(ctx.settings, dir);
    // The areas are derived from the settings, so they have to be worked out again after a load.
    ctx.areas = updater_settings::BurnAreaFromSettings(ctx.settings);
  }

  firmware::RefreshResult Refresh() { return firmware::Refresh(ctx, machine.hid, machine.usb); }

  // Refresh, then the Update command, then wait for the workers.
  firmware::UpdateOutcome RefreshAndUpdate() {
    const firmware::RefreshResult refreshed = Refresh();
    // ASSERT cannot be used in a function that returns a value, so the update is tried even after
    // a failed refresh.
    EXPECT_EQ(refreshed.outcome, firmware::RefreshOutcome::kDeviceReady);
    // When the command returns false the outcome is taken as it stands; otherwise the worker is
    // joined first, so that the value read is its final one.
    if (!firmware::RunUpdateCommand(ctx)) return ctx.outcome.load();
    ctx.worker.Join();
    return ctx.outcome.load();
  }

  // Declaration order is construction order, and the constructor's list relies on it: the view
  // needs the settings, the machine the clock, and the context the clock, sink, view and settings.
  // Destruction runs the other way, so the context goes before what it was built on.
  platform::VirtualClock clock;
  platform::RecordingDebugSink debug;
  updater_settings::Settings settings;  // the context's and the view's
  RecordingUpdaterView view;
  devsim::SimMachine machine;
  firmware::UpdaterContext ctx;
  std::filesystem::path dir;
  std::vector<uint8_t> usb_image, mcu_image;
};

}  // namespace testing_support
