/*
 * Tells X11 launchers that a start-up sequence is over by sending a text message to the root
 * window. The text is quoted, cut into 20-byte pieces and sent as client messages, the first under
 * one atom and the rest under another. Without an id, a Qt GUI application or an X connection
 * nothing is sent.
 */
#include "desktop/startup_notice.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

namespace desktop {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 0 asks the server to create the atom if it does not exist yet. The call waits for the
  // reply, which xcb allocates and the caller must free.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

std::string StartupRemoveMessage(std::string_view id) {
  std::string message = "remove: ID=\"";
  for (const char c : id) {
    // An id of a"b becomes remove: ID="a\"b".
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

std::vector<std::array<char, 20>> StartupMessagePieces(std::string_view message) {
  std::string text(message);
  // The NUL counts as message text: 40 characters make 41 bytes, so three pieces, the last holding
  // only NULs.
  text += '\0';
  std::vector<std::array<char, 20>> pieces;
  for (size_t start = 0; start < text.size(); start += 20) {
    std::array<char, 20> piece{};
    const size_t count = std::min<size_t>(20, text.size() - start);
    std::copy_n(text.data() + start, count, piece.begin());
    pieces.push_back(piece);
  }
  return pieces;
}

bool EndStartupNotification(std::string_view id) {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr || id.empty()) return false;
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 == nullptr ? nullptr : x11->connection();
  if (connection == nullptr) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return false;
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return false;
  // The messages name a window of the sender's own, made for them.
  const xcb_window_t sender = xcb_generate_id(connection);
  // An input-only window that is never mapped, so nothing shows on the screen. Its id in each
  // event marks the pieces as one message.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, screen->root, -100, -100, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  bool first = true;
  for (const std::array<char, 20>& piece : StartupMessagePieces(StartupRemoveMessage(id))) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = sender;
    event.type = first ? begin : more;
    std::copy(piece.begin(), piece.end(), event.data.data8);
    // The event mask selects the receivers: clients that watch property changes on the root
    // window.
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
    first = false;
  }
  xcb_destroy_window(connection, sender);
  // xcb buffers requests, so without the flush the messages could stay in this process.
  xcb_flush(connection);
  return true;
}

}  // namespace desktop
