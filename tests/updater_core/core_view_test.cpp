// The view that carries the workers' reports to the window's thread: nothing reaches the target
// from a worker thread, a fast stream of progress is merged into one application per frame,
// and a message box asked for by a worker holds that worker until it is answered.
#include "updater_core/core_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/manual_ui_thread.h"
#include "updater_core/notice_gate.h"

namespace {

// Counts the applications and checks that each comes on the window's thread.
class CountingTarget final : public updater_core::ViewTarget {
 public:
  explicit CountingTarget(const platform::UiThread& ui) : ui_(ui) {}
  void ApplyChanges(const updater_core::ViewChanges& changes) override {
    ++applied;
    if (!ui_.OnThisThread()) ++off_thread;
    latest.MergeFrom(changes);
  }
  int applied = 0;
  std::atomic<int> off_thread = 0;
  updater_core::ViewChanges latest;

 private:
  const platform::UiThread& ui_;
};

class RecordingBoxes final : public updater_core::BoxPresenter {
 public:
  bool ShowBox(const updater_texts::MessageBox& box) override {
    boxes.push_back(box);
    if (on_box) on_box();
    return proceed;
  }
  bool proceed = true;  // the answer to every question: OK
  std::vector<updater_texts::MessageBox> boxes;
  std::function<void()> on_box;
};

struct ViewFixture {
  test_support::ManualUiThread ui;
  CountingTarget target{ui};
  RecordingBoxes boxes;
  updater_settings::Settings settings;
  updater_core::CoreView view{ui, target, boxes, settings, words::English(), 16};
};

TEST(CoreView, AWorkersReportsReachTheTargetOnTheWindowsThreadMergedIntoOneFrame) {
  ViewFixture f;
  std::thread worker([&] {
    for (uint32_t i = 1; i <= 20000; ++i) {
      f.view.SetDone(i);
      f.view.SetPercentage(bridge::Percentage{i / 20, false});
    }
    f.view.SetMessageLine("finished");
  });
  worker.join();
  EXPECT_EQ(f.target.applied, 0) << "nothing is applied on the worker's thread";
  f.ui.RunPosted();
  EXPECT_EQ(f.target.applied, 0) << "the frame has not passed yet";
  f.ui.Elapse(16);
  EXPECT_EQ(f.target.applied, 1) << "20000 reports were merged, not applied one by one";
  EXPECT_EQ(f.target.off_thread, 0);
  EXPECT_EQ(f.target.latest.done, 20000u) << "the latest value wins";
  EXPECT_EQ(f.target.latest.percentage, "100.0%");
  EXPECT_EQ(f.target.latest.message_line, "finished");

  // On the window's thread a report is applied at once.
  f.view.SetDeviceConnected(true);
  EXPECT_EQ(f.target.applied, 2);
  EXPECT_EQ(f.target.latest.title, "burnbox");
}

// A box that asks nothing does not keep its worker (and the device it holds) waiting while a
// person reads it: the worker goes on before the window's thread has even shown it. A
// question's worker waits for the answer; after the shutdown nobody answers, so it is declined
// at once.
TEST(CoreView, AWorkerGoesOnWhileItsBoxIsReadAndWaitsOnlyForAnAnswer) {
  ViewFixture f;
  std::thread worker([&] {
    f.view.SetActivity(bridge::Activity::kUsbDownloading);
    f.view.Report({firmware::NoticeId::kDumpFinished});
  });
  worker.join();  // the window's thread has not run: nobody has seen the box yet
  EXPECT_TRUE(f.boxes.boxes.empty());
  f.boxes.on_box = [&] {
    EXPECT_TRUE(f.target.latest.activity.has_value()) << "what came before the box is shown first";
  };
  ASSERT_TRUE(f.ui.RunUntil([&] { return !f.boxes.boxes.empty(); }));
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_EQ(f.boxes.boxes[0].title, "Info");

  bool answer = false;
  std::thread asking([&] { answer = f.view.Confirm(firmware::Question::kNewerFirmware); });
  ASSERT_TRUE(f.ui.RunUntil([&] { return f.boxes.boxes.size() == 2; }));
  asking.join();
  EXPECT_TRUE(answer) << "the question's OK";

  f.view.Shutdown();
  bool late_answer = true;
  std::thread late([&] { late_answer = f.view.Confirm(firmware::Question::kNewerFirmware); });
  late.join();
  EXPECT_FALSE(late_answer);
}

// The downgrade question has OK and Cancel, from the window's thread and from a worker alike;
// a declined one says in the message line that nothing was written.
TEST(CoreView, AQuestionCanBeDeclinedAndTheMessageLineSaysSo) {
  for (const bool proceed : {true, false}) {
    for (const bool from_worker : {false, true}) {
      SCOPED_TRACE(std::string(proceed ? "OK" : "Cancel") + (from_worker ? " worker" : " window"));
      ViewFixture f;
      f.boxes.proceed = proceed;
      bool answer = !proceed;
      if (from_worker) {
        std::thread worker([&] { answer = f.view.Confirm(firmware::Question::kNewerFirmware); });
        ASSERT_TRUE(f.ui.RunUntil([&] { return !f.boxes.boxes.empty(); }));
        worker.join();
        f.ui.RunPosted();
        f.ui.Elapse(16);
      } else {
        answer = f.view.Confirm(firmware::Question::kNewerFirmware);
      }
      EXPECT_EQ(answer, proceed);
      ASSERT_EQ(f.boxes.boxes.size(), 1u);
      EXPECT_TRUE(f.boxes.boxes[0].can_cancel);
      const std::optional<std::string> declined =
          proceed ? std::nullopt
                  : std::optional<std::string>(
                        "The update was cancelled. Nothing was written to the device.");
      EXPECT_EQ(f.target.latest.message_line, declined);
    }
  }
  // A box that only tells something has no Cancel, and closing it is not a refusal.
  ViewFixture f;
  f.boxes.proceed = false;
  f.view.Report({firmware::NoticeId::kDumpFinished});
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_FALSE(f.boxes.boxes[0].can_cancel);
}

TEST(CoreView, WorkPostedForAViewThatIsGoneIsDropped) {
  test_support::ManualUiThread ui;
  CountingTarget target{ui};
  RecordingBoxes boxes;
  updater_settings::Settings settings;
  {
    updater_core::CoreView view{ui, target, boxes, settings, words::English(), 16};
    std::thread worker([&] { view.SetDone(1); });
    worker.join();
  }
  ui.RunPosted();
  ui.Elapse(100);
  EXPECT_EQ(target.applied, 0);
}

TEST(NoticeGate, NoticesFollowTheTimersAndWaitForTheWorker) {
  updater_core::NoticeGate gate(updater_core::WindowTimings{});
  EXPECT_EQ(gate.OnArrival(false).start_timer_ms, 3000);
  EXPECT_EQ(gate.OnArrival(true).start_timer_ms, 0) << "ignored while the device is open";
  EXPECT_EQ(gate.OnRemoval().start_timer_ms, 1000);
  EXPECT_TRUE(gate.OnTimer().refresh_now);

  gate.BeginBusy();
  EXPECT_EQ(gate.OnRemoval().start_timer_ms, 0);
  EXPECT_EQ(gate.OnArrival(false).start_timer_ms, 0);
  EXPECT_FALSE(gate.OnTimer().refresh_now);
  EXPECT_TRUE(gate.held());
  const auto end = gate.EndBusy();
  EXPECT_TRUE(end.refresh_now) << "one refresh answers everything held back";
  EXPECT_FALSE(gate.held());
  gate.BeginBusy();
  EXPECT_FALSE(gate.EndBusy().refresh_now) << "nothing held, nothing to answer";
}

}  // namespace
