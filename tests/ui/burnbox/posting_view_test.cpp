// The view that carries the workers' reports to the UI thread: nothing reaches the widgets
// from a worker thread, a fast stream of progress is applied at most once per frame, and a
// message box asked for by a worker holds that worker until it is answered.
#include "updater_ui/posting_view.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "burnbox_fixture.h"
#include "updater_ui/notice_gate.h"

namespace burnbox_test {
namespace {

// Counts the applications and checks that each comes on the UI thread.
class CountingTarget final : public updater_ui::ViewTarget {
 public:
  void ApplyChanges(const updater_ui::ViewChanges& changes) override {
    ++applied;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++off_thread;
    latest.MergeFrom(changes);
  }
  int applied = 0;
  int off_thread = 0;
  updater_ui::ViewChanges latest;
};

TEST(PostingView, AFastWorkerReachesTheWidgetsOnTheUiThreadAtMostOncePerFrame) {
  CountingTarget target;
  RecordingPresenter presenter;
  updater_settings::Settings settings;
  updater_ui::PostingView view(target, presenter, settings, 50);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (uint32_t i = 1; i <= 20000; ++i) {
      view.SetDone(i);
      view.SetPercentage(bridge::Percentage{i / 20, false});
    }
    view.SetMessageLine("finished");
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.latest.message_line.has_value(); }, 60000));
  EXPECT_EQ(target.off_thread, 0);
  EXPECT_LT(target.applied, 200) << "20000 reports were merged, not applied one by one";
  EXPECT_EQ(target.latest.done, 20000u) << "the latest value wins";
  EXPECT_EQ(target.latest.percentage, "100.0%");

  // On the UI thread a report is applied at once.
  const int before = target.applied;
  view.SetDeviceConnected(true);
  EXPECT_EQ(target.applied, before + 1);
}

TEST(PostingView, AWorkersMessageBoxHoldsItUntilTheBoxIsClosedAndShutdownReleasesWaiters) {
  CountingTarget target;
  RecordingPresenter presenter;
  updater_settings::Settings settings;
  updater_ui::PostingView view(target, presenter, settings, 16);
  std::atomic<int> step{0};
  presenter.on_message = [&](const RecordingPresenter::Box&) {
    EXPECT_EQ(step.load(), 1) << "the worker is still waiting while the box is open";
    EXPECT_TRUE(target.latest.activity.has_value()) << "what came before the box is shown first";
  };
  std::thread worker([&] {
    view.SetActivity(bridge::Activity::kUsbDownloading);
    step = 1;
    view.Report({firmware::NoticeId::kDumpFinished});
    step = 2;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return step.load() == 2; }, 60000));
  worker.join();
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Info"));

  // After the shutdown nobody will answer: a worker's question returns at once, declined.
  view.Shutdown();
  bool answer = true;
  std::thread late([&] { answer = view.Confirm(firmware::Question::kNewerFirmware); });
  late.join();
  EXPECT_FALSE(answer);
}

TEST(NoticeGate, NoticesFollowTheTimersAndWaitForTheWorker) {
  updater_ui::NoticeGate gate(updater_ui::WindowTimings{});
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
}  // namespace burnbox_test
