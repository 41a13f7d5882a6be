/*
 * Adapts the toolkit-neutral thread interface to Qt's event loop: posted closures become queued
 * calls, and each timer wraps a QTimer that runs its stored callback.
 */
#include "desktop/qt_ui_thread.h"

#include <QThread>
#include <QTimer>

namespace desktop {
namespace {

// A single-shot QTimer on the window's thread.
class QtUiTimer final : public platform::UiTimer {
 public:
  explicit QtUiTimer(std::function<void()> expired) : expired_(std::move(expired)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { expired_(); });
  }

  void Start(int interval_ms) override { timer_.start(interval_ms); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  std::function<void()> expired_;
  QTimer timer_;
};

}  // namespace

bool QtUiThread::OnThisThread() const {
  return QThread::currentThread() == thread();
}

void QtUiThread::Post(std::function<void()> work) {
  // Queued even when the caller is already on this thread, so `work` does not run inside Post.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// The QTimer belongs to the thread that calls this, so call it on the window's thread.
std::unique_ptr<platform::UiTimer> QtUiThread::MakeTimer(std::function<void()> expired) {
  return std::make_unique<QtUiTimer>(std::move(expired));
}

}  // namespace desktop
