/*
 * Writes and parses the single line by which a second start hands its launcher's token to the
 * running copy. Both directions share the same words and the same token check, but differ on a bad
 * token: the encoder leaves it out and still asks, while the decoder refuses the whole line.
 */
#include "desktop/raise_request.h"

#include <algorithm>
#include <cstdlib>

namespace desktop {
namespace {

constexpr std::string_view kVerb = "raise";
constexpr std::string_view kXdgActivationWord = "xdg-activation";
constexpr std::string_view kStartupIdWord = "startup-id";

std::string_view KindWord(TokenKind kind) {
  return kind == TokenKind::kXdgActivation ? kXdgActivationWord : kStartupIdWord;
}

}  // namespace

bool IsUsableToken(std::string_view token) {
  // Ruling out spaces and control characters keeps a token from splitting the line into more
  // fields or ending it early.
  return !token.empty() && token.size() <= kMaxTokenLength &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::string EncodeRaiseRequest(const RaiseRequest& request) {
  std::string line(kVerb);
  if (request.kind != TokenKind::kNone && IsUsableToken(request.token)) {
    line.append(" ").append(KindWord(request.kind)).append(" ").append(request.token);
  }
  return line + "\n";
}

std::optional<RaiseRequest> DecodeRaiseRequest(std::string_view line) {
  if (line == kVerb) return RaiseRequest{};
  // The space is part of the comparison, so "raisefoo" is refused.
  if (line.substr(0, kVerb.size() + 1) != std::string(kVerb) + " ") return std::nullopt;
  const std::string_view rest = line.substr(kVerb.size() + 1);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view word = rest.substr(0, space);
  // The token is all that follows the second space; a further space ends up inside it and fails
  // the check.
  const std::string_view token = rest.substr(space + 1);
  if (!IsUsableToken(token)) return std::nullopt;
  if (word == kXdgActivationWord)
    return RaiseRequest{TokenKind::kXdgActivation, std::string(token)};
  if (word == kStartupIdWord) return RaiseRequest{TokenKind::kStartupId, std::string(token)};
  return std::nullopt;
}

RaiseRequest RaiseRequestFromEnvironment() {
  for (const auto& [variable, kind] : {std::pair{"XDG_ACTIVATION_TOKEN", TokenKind::kXdgActivation},
                                       std::pair{"DESKTOP_STARTUP_ID", TokenKind::kStartupId}}) {
    const char* value = std::getenv(variable);
    // An unusable value does not end the search: the next variable is still tried.
    if (value != nullptr && IsUsableToken(value)) return RaiseRequest{kind, value};
  }
  return {};
}

}  // namespace desktop
