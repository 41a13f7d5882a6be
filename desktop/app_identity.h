#pragma once

#include <string_view>

namespace desktop {

// How the desktop knows a window program: its application name (the X11 window class, matched
// by the desktop file's StartupWMClass) and the base name of its desktop file in
// packaging/desktop (the Wayland app id, matched by the compositor to that file).
struct AppIdentity {
  std::string_view name;
  std::string_view desktop_file;
};

constexpr AppIdentity kBurnboxIdentity{"burnbox", "io.captools.burnbox"};
constexpr AppIdentity kToneboxIdentity{"tonebox", "io.captools.tonebox"};

// Sets the application name and desktop file name of the running Qt application.
void SetAppIdentity(const AppIdentity& identity);

}  // namespace desktop
