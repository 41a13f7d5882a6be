#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// X11 start-up notification: a launcher shows that a program is starting (a busy pointer, a
// task bar entry) until the program says it is done. A program's first window says so by
// itself; a second start that only hands over to the running copy shows no window, so the
// running copy ends the second start's notification once it has raised its window.

// The "remove" message that ends the start-up sequence `id`, with the value quoted as the
// start-up notification protocol asks (backslashes and double quotes escaped).
std::string StartupRemoveMessage(std::string_view id);

// `message` with its terminating NUL in the 20-byte pieces the X client messages carry, the
// last one padded with NULs.
std::vector<std::array<char, 20>> StartupMessagePieces(std::string_view message);

// Ends the start-up sequence `id` on the X display the application runs on; does nothing
// under another window system. True when the message was sent.
bool EndStartupNotification(std::string_view id);

}  // namespace desktop
