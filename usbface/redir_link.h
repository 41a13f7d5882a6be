#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "usbface/usb_face.h"

struct usbredirparser;
struct usb_redir_control_packet_header;

namespace usbface {

// Serves one USB face over the usbredir protocol on a connected stream socket (the peer is a
// virtual machine's usb-redir device, which plays the host). The face is attached (a device
// connect) once the peer has said hello, and can be detached and attached again at any time, as
// a cable is pulled and plugged. Control transfers go to the face; interrupt IN endpoints are
// started and stay silent; the bulk endpoint of a video function never streams.
//
// The socket is made non-blocking: the parser's read callback must never block, or the packets
// it queued (the device connect among them) would never be written.
class RedirLink {
 public:
  // Takes `fd` (closed with the link).
  explicit RedirLink(int fd);
  ~RedirLink();
  RedirLink(const RedirLink&) = delete;
  RedirLink& operator=(const RedirLink&) = delete;

  // Plugs `face` in (after the peer's hello, at once if it has come). The face outlives the
  // link or is detached first.
  void Attach(UsbFace* face);
  // Pulls the face's cable: a device disconnect.
  void Detach();
  bool Attached() const { return face_ != nullptr; }
  // Called when the face answered a transfer as gone (the link detaches it first).
  void OnGone(std::function<void()> gone) { on_gone_ = std::move(gone); }

  // Reads and answers what the peer sent, writes what is queued; waits at most `timeout_ms`
  // for something to happen. False once the peer has closed the connection or the stream
  // broke (`Error()` says why).
  bool Pump(int timeout_ms);
  const std::string& Error() const { return error_; }
  // How many control transfers were answered since the start.
  uint64_t ControlTransfers() const { return control_transfers_; }

 private:
  static RedirLink& Of(void* priv) { return *static_cast<RedirLink*>(priv); }
  void SendConnect();
  void Control(uint64_t id, usb_redir_control_packet_header& header, uint8_t* data, int length);
  bool Flush();

  int fd_;
  usbredirparser* parser_ = nullptr;
  UsbFace* face_ = nullptr;
  bool hello_ = false;
  bool closed_ = false;
  std::string error_;
  std::function<void()> on_gone_;
  uint64_t control_transfers_ = 0;
};

// A listening Unix stream socket at `path` (an old socket file there is replaced); -1 with
// `error` set when it cannot be made.
int ListenUnix(const std::string& path, std::string& error);
// Waits for one connection on `listener`; -1 with `error` set when it fails.
int AcceptOne(int listener, std::string& error);

}  // namespace usbface
