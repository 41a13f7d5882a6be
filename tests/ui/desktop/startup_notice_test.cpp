/*
 * Checks the wording of the startup remove message, how a message is cut into pieces for sending,
 * and that ending a notification reports failure when there is no X display.
 */
#include "desktop/startup_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StartupNotice, TheRemoveMessageQuotesTheIdentifier) {
  const struct {
    const char* id;
    const char* message;
  } cases[] = {
      {"launcher-1234-host-burnbox-0_TIME56789",
       "remove: ID=\"launcher-1234-host-burnbox-0_TIME56789\""},
      {"a\"b", "remove: ID=\"a\\\"b\""},
      {"a\\b", "remove: ID=\"a\\\\b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::StartupRemoveMessage(c.id), c.message) << c.id;
}

TEST(StartupNotice, AMessageTravelsInTwentyBytePiecesEndingWithItsNul) {
  const struct {
    size_t length;
    // The closing NUL counts too: 19 characters and the NUL fill one piece, 20 need a second, so
    // the count is length / 20 + 1.
    size_t pieces;
  } cases[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message(c.length, 'x');
    const auto pieces = desktop::StartupMessagePieces(message);
    ASSERT_EQ(pieces.size(), c.pieces);
    std::string joined;
    for (const auto& piece : pieces) joined.append(piece.data(), piece.size());
    EXPECT_EQ(joined.substr(0, c.length), message);
    EXPECT_EQ(joined[c.length], '\0');
    // The search starts at the message's end and gives npos only if every byte from there on is
    // NUL.
    EXPECT_EQ(joined.find_first_not_of('\0', c.length), std::string::npos) << "padded with NULs";
  }
}

TEST(StartupNotice, NothingIsSentWithoutAnXDisplay) {
  EXPECT_FALSE(desktop::EndStartupNotification("launcher-1_TIME2"));  // offscreen platform
}

}  // namespace
