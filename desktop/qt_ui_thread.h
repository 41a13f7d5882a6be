#pragma once

#include <QObject>

#include "platform/ui_thread.h"

namespace desktop {

// The window's thread as the Qt-free logic sees it: posted work is queued to this object's
// thread (Qt's event loop), timers are QTimers there. Work still queued when this object goes
// away is dropped with it, so its owner declares it before whatever the work uses.
class QtUiThread final : public QObject, public platform::UiThread {
  Q_OBJECT

 public:
  explicit QtUiThread(QObject* parent = nullptr) : QObject(parent) {}

  bool OnThisThread() const override;
  void Post(std::function<void()> work) override;
  std::unique_ptr<platform::UiTimer> MakeTimer(std::function<void()> expired) override;
};

}  // namespace desktop
