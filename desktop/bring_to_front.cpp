/*
 * Lets a second start bring the first copy's window forward: HandOverToRunningCopy sends the
 * request from the new process, and BringToFront carries it out in the running one.
 */
#include "desktop/bring_to_front.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <memory>

#include "desktop/raise_channel.h"
#include "desktop/startup_notice.h"

namespace desktop {

void BringToFront(QWidget& window, const RaiseRequest& request) {
  if (request.kind == TokenKind::kXdgActivation &&
      QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
    // Must be set before activateWindow below, which is when the token is used.
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(request.token));
  }
  // Clears only the minimised bit, so a maximised window stays maximised.
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
  // Raised after the window, so that the box ends up above it.
  if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != &window) {
    box->raise();
    box->activateWindow();
  }
  // The second start showed no window of its own: its launcher waits for this to end.
  if (request.kind == TokenKind::kStartupId) EndStartupNotification(request.token);
}

void HandOverToRunningCopy(int& argc, char** argv, const std::string& lock_path) {
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr)
    application = std::make_unique<QCoreApplication>(argc, argv);
  AskRunningCopyToRaise(RaiseSocketPath(lock_path), RaiseRequestFromEnvironment());
}

}  // namespace desktop
