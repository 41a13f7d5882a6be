#pragma once

#include <string>

#include "desktop/raise_request.h"

class QWidget;

namespace desktop {

// The running copy's answer to a second start: a minimised `window` is restored, then raised
// and activated. Under Wayland an xdg-activation token from the request is handed to Qt's
// Wayland plugin (it takes $XDG_ACTIVATION_TOKEN when the window asks to be activated), so
// the compositor lets the window take the focus. Under X11 the activation itself answers the
// launcher. An open message box stays in front of the window.
void BringToFront(QWidget& window, const RaiseRequest& request);

// What a second start does when another copy holds the single-instance lock at `lock_path`:
// asks it, within a bounded wait, to bring its window to the front with this start's
// activation token. Silent; without an answer nothing more happens. Makes the Qt application
// object the socket needs (no window system is opened) when none exists.
void HandOverToRunningCopy(int& argc, char** argv, const std::string& lock_path);

}  // namespace desktop
