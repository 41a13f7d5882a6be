#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// Which window system a launcher's activation token is for.
enum class TokenKind {
  kNone,
  kXdgActivation,  // Wayland's xdg-activation token ($XDG_ACTIVATION_TOKEN)
  kStartupId,      // X11's startup notification id ($DESKTOP_STARTUP_ID)
};

// What a second start asks of the running copy: bring its window to the front, with the token
// the launcher gave the second start (an opaque string, passed on to the window system only).
struct RaiseRequest {
  TokenKind kind = TokenKind::kNone;
  std::string token;
};

// The longest token passed on; a longer one is dropped (the window is still raised).
constexpr std::size_t kMaxTokenLength = 256;
// The longest request line, its newline included; anything longer is not a request.
constexpr std::size_t kMaxRaiseMessageLength = 320;

// True for 1 to kMaxTokenLength printable ASCII characters without spaces.
bool IsUsableToken(std::string_view token);

// The request as one line: "raise\n", "raise xdg-activation TOKEN\n" or
// "raise startup-id TOKEN\n". A request whose token is unusable is sent without it.
std::string EncodeRaiseRequest(const RaiseRequest& request);

// The request in `line` (without its newline); nothing when the line is not exactly one of
// the forms above with a usable token.
std::optional<RaiseRequest> DecodeRaiseRequest(std::string_view line);

// The request of this start: the token from $XDG_ACTIVATION_TOKEN, else $DESKTOP_STARTUP_ID,
// when set and usable.
RaiseRequest RaiseRequestFromEnvironment();

}  // namespace desktop
