/*
 * Bridges usbredir packets on a stream socket to a UsbFace. The parser does the framing and calls
 * back into the link for raw reads and writes and for incoming packets; the packet callbacks only
 * queue replies, and Pump moves the queue to the socket. Announcing the device takes both the
 * peer's hello and an attached face, and whichever comes second triggers SendConnect. Control
 * transfers are answered inside their callback, so none stays pending between calls. ListenUnix
 * and AcceptOne provide a socket on which a link can be built.
 */
#include "usbface/redir_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <usbredirparser.h>

#include <cstdio>
#include <cstring>

namespace usbface {
namespace {

constexpr const char* kVersion = "capture-tools usb face";

uint8_t RedirSpeed(UsbSpeed speed) {
  return speed == UsbSpeed::kSuper ? usb_redir_speed_super : usb_redir_speed_high;
}

uint8_t RedirStatus(ControlEnd end) {
  switch (end) {
    case ControlEnd::kDone:
      return usb_redir_success;
    case ControlEnd::kStall:
      return usb_redir_stall;
    case ControlEnd::kGone:
      return usb_redir_ioerror;
  }
  return usb_redir_ioerror;
}

// usbredir's endpoint tables: OUT endpoints at 0..15, IN endpoints at 16..31.
int EndpointSlot(uint8_t address) {
  // Bit 7 shifts down to 16: address 0x81 gives slot 17, address 0x02 slot 2.
  return ((address & 0x80) >> 3) | (address & 0x0F);
}

}  // namespace

RedirLink::RedirLink(int fd) : fd_(fd) {
  const int flags = fcntl(fd_, F_GETFL);
  fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  parser_ = usbredirparser_create();
  // The callbacks are plain function pointers and cannot capture, so they get the link back from
  // priv through Of; the link must stay at this address.
  parser_->priv = this;
  parser_->log_func = [](void*, int level, const char* message) {
    if (level <= usbredirparser_warning) std::fprintf(stderr, "usb face: %s\n", message);
  };
  parser_->read_func = [](void* priv, uint8_t* data, int count) -> int {
    RedirLink& link = Of(priv);
    const ssize_t got = ::read(link.fd_, data, static_cast<size_t>(count));
    if (got > 0) return static_cast<int>(got);
    // Zero tells the parser to try again later, while -1 ends the stream. An orderly close (got is
    // 0) sets closed_ but leaves error_ empty.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    link.closed_ = true;
    if (got < 0) link.error_ = std::string("reading the socket: ") + std::strerror(errno);
    return -1;
  };
  parser_->write_func = [](void* priv, uint8_t* data, int count) -> int {
    RedirLink& link = Of(priv);
    // Without MSG_NOSIGNAL, writing to a peer that has closed would by default kill the process
    // with SIGPIPE instead of giving an error here.
    const ssize_t put = ::send(link.fd_, data, static_cast<size_t>(count), MSG_NOSIGNAL);
    if (put >= 0) return static_cast<int>(put);
    if (errno == EAGAIN || errno == EINTR) return 0;
    link.closed_ = true;
    link.error_ = std::string("writing the socket: ") + std::strerror(errno);
    return -1;
  };
  parser_->hello_func = [](void* priv, usb_redir_hello_header*) {
    RedirLink& link = Of(priv);
    link.hello_ = true;
    if (link.face_ != nullptr) link.SendConnect();
  };
  parser_->reset_func = [](void*) {};
  parser_->set_configuration_func = [](void* priv, uint64_t id,
                                       usb_redir_set_configuration_header* header) {
    usb_redir_configuration_status_header status{usb_redir_success, header->configuration};
    usbredirparser_send_configuration_status(Of(priv).parser_, id, &status);
  };
  parser_->get_configuration_func = [](void* priv, uint64_t id) {
    usb_redir_configuration_status_header status{usb_redir_success, 1};
    usbredirparser_send_configuration_status(Of(priv).parser_, id, &status);
  };
  parser_->set_alt_setting_func = [](void* priv, uint64_t id,
                                     usb_redir_set_alt_setting_header* header) {
    usb_redir_alt_setting_status_header status{usb_redir_success, header->interface, header->alt};
    usbredirparser_send_alt_setting_status(Of(priv).parser_, id, &status);
  };
  parser_->get_alt_setting_func = [](void* priv, uint64_t id,
                                     usb_redir_get_alt_setting_header* header) {
    usb_redir_alt_setting_status_header status{usb_redir_success, header->interface, 0};
    usbredirparser_send_alt_setting_status(Of(priv).parser_, id, &status);
  };
  parser_->start_interrupt_receiving_func = [](void* priv, uint64_t id,
                                               usb_redir_start_interrupt_receiving_header* header) {
    usb_redir_interrupt_receiving_status_header status{usb_redir_success, header->endpoint};
    usbredirparser_send_interrupt_receiving_status(Of(priv).parser_, id, &status);
  };
  parser_->stop_interrupt_receiving_func = [](void* priv, uint64_t id,
                                              usb_redir_stop_interrupt_receiving_header* header) {
    usb_redir_interrupt_receiving_status_header status{usb_redir_success, header->endpoint};
    usbredirparser_send_interrupt_receiving_status(Of(priv).parser_, id, &status);
  };
  // Nothing is left to cancel: the packet callbacks answer each request before they return.
  parser_->cancel_data_packet_func = [](void*, uint64_t) {};
  parser_->control_packet_func = [](void* priv, uint64_t id,
                                    usb_redir_control_packet_header* header, uint8_t* data,
                                    int length) { Of(priv).Control(id, *header, data, length); };
  parser_->bulk_packet_func = [](void* priv, uint64_t id, usb_redir_bulk_packet_header* header,
                                 uint8_t* data, int) {
    RedirLink& link = Of(priv);
    // The parser hands over ownership of the payload, so it is freed here even though it is not
    // used.
    if (data != nullptr) usbredirparser_free_packet_data(link.parser_, data);
    // The streaming endpoint never has a frame to give.
    usb_redir_bulk_packet_header answer = *header;
    answer.status = usb_redir_stall;
    // The copied header still carries the request's length, which has to be zero when no payload
    // goes with the reply.
    answer.length = 0;
    answer.length_high = 0;
    usbredirparser_send_bulk_packet(link.parser_, id, &answer, nullptr, 0);
  };
  parser_->interrupt_packet_func =
      [](void* priv, uint64_t id, usb_redir_interrupt_packet_header* header, uint8_t* data, int) {
        RedirLink& link = Of(priv);
        if (data != nullptr) usbredirparser_free_packet_data(link.parser_, data);
        usb_redir_interrupt_packet_header answer = *header;
        answer.status = usb_redir_stall;
        answer.length = 0;
        usbredirparser_send_interrupt_packet(link.parser_, id, &answer, nullptr, 0);
      };

  uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
  usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
  // Comes last because it queues our hello, which carries the capabilities, and the callbacks have
  // to be in place by then.
  usbredirparser_init(parser_, kVersion, caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
}

RedirLink::~RedirLink() {
  // Packets still queued are dropped with the parser; a disconnect queued by Detach reaches the
  // peer only if Pump runs first.
  usbredirparser_destroy(parser_);
  ::close(fd_);
}

void RedirLink::Attach(UsbFace* face) {
  face_ = face;
  if (hello_) SendConnect();
}

void RedirLink::Detach() {
  // A repeated call does nothing, so the peer gets at most one disconnect per attach.
  if (face_ == nullptr) return;
  face_ = nullptr;
  if (hello_) usbredirparser_send_device_disconnect(parser_);
}

// Needs an attached face and the peer's hello; both callers check this. The endpoint and interface
// tables go first because the peer needs them when the connect arrives.
void RedirLink::SendConnect() {
  usb_redir_ep_info_header endpoints{};
  // Zero is the control type, so clearing the struct alone would declare 32 control endpoints.
  std::memset(endpoints.type, usb_redir_type_invalid, sizeof endpoints.type);
  endpoints.type[0] = usb_redir_type_control;
  endpoints.type[16] = usb_redir_type_control;
  const uint16_t ep0 = face_->Speed() == UsbSpeed::kSuper ? 512 : 64;
  endpoints.max_packet_size[0] = ep0;
  endpoints.max_packet_size[16] = ep0;
  for (const EndpointInfo& endpoint : face_->Endpoints()) {
    const int slot = EndpointSlot(endpoint.address);
    endpoints.type[slot] = static_cast<uint8_t>(endpoint.type);
    endpoints.interval[slot] = endpoint.interval;
    endpoints.interface[slot] = endpoint.interface_number;
    endpoints.max_packet_size[slot] = endpoint.max_packet_size;
  }
  usbredirparser_send_ep_info(parser_, &endpoints);

  usb_redir_interface_info_header interfaces{};
  const std::vector<InterfaceInfo> list = face_->Interfaces();
  interfaces.interface_count = static_cast<uint32_t>(list.size());
  for (size_t i = 0; i < list.size() && i < 32; ++i) {
    interfaces.interface[i] = list[i].number;
    interfaces.interface_class[i] = list[i].interface_class;
    interfaces.interface_subclass[i] = list[i].subclass;
    interfaces.interface_protocol[i] = list[i].protocol;
  }
  usbredirparser_send_interface_info(parser_, &interfaces);

  const std::vector<uint8_t> device = face_->DeviceDescriptor();
  usb_redir_device_connect_header connect{};
  connect.speed = RedirSpeed(face_->Speed());
  // Bytes 4 to 6 of a device descriptor are class, subclass and protocol, so at least 7 bytes are
  // expected.
  connect.device_class = device[4];
  connect.device_subclass = device[5];
  connect.device_protocol = device[6];
  connect.vendor_id = face_->Identity().vendor_id;
  connect.product_id = face_->Identity().product_id;
  connect.device_version_bcd = face_->Identity().release;
  usbredirparser_send_device_connect(parser_, &connect);
}

void RedirLink::Control(uint64_t id, usb_redir_control_packet_header& header, uint8_t* data,
                        int length) {
  const SetupPacket setup{header.requesttype, header.request, header.value, header.index,
                          header.length};
  std::span<const uint8_t> out;
  if (data != nullptr && length > 0) out = {data, static_cast<size_t>(length)};
  ControlAnswer answer = face_ != nullptr ? face_->Control(setup, out) : ControlAnswer::Gone();
  // The span given to the face only borrows this buffer, so it is freed after the face has
  // answered.
  if (data != nullptr) usbredirparser_free_packet_data(parser_, data);
  ++control_transfers_;
  usb_redir_control_packet_header reply = header;
  reply.status = RedirStatus(answer.end);
  if (setup.DeviceToHost()) {
    reply.length = static_cast<uint16_t>(answer.data.size());
    usbredirparser_send_control_packet(parser_, id, &reply, answer.data.data(),
                                       static_cast<int>(answer.data.size()));
  } else {
    // A write reports how much was taken: 9 bytes sent come back as length 9 when done and 0 on a
    // stall, without payload.
    reply.length = answer.end == ControlEnd::kDone ? header.length : 0;
    usbredirparser_send_control_packet(parser_, id, &reply, nullptr, 0);
  }
  // The failed reply is queued before the disconnect, so the transfer is closed first. on_gone_
  // runs after Detach and may attach another face, but it runs inside the parser's read, so it
  // must not destroy the link.
  if (answer.end == ControlEnd::kGone && face_ != nullptr) {
    Detach();
    if (on_gone_) on_gone_();
  }
}

bool RedirLink::Flush() {
  while (!closed_ && usbredirparser_has_data_to_write(parser_)) {
    if (usbredirparser_do_write(parser_) != 0) {
      if (error_.empty()) error_ = "the stream to the peer broke";
      return false;
    }
    if (!usbredirparser_has_data_to_write(parser_)) break;
    // Data left over means the socket takes no more for now, so this waits up to a second for room
    // before trying again.
    pollfd writable{fd_, POLLOUT, 0};
    if (::poll(&writable, 1, 1000) <= 0 && errno != EINTR) {
      error_ = "the peer takes nothing more";
      return false;
    }
  }
  return !closed_;
}

bool RedirLink::Pump(int timeout_ms) {
  // Sends what Attach or Detach queued since the last call, so the peer is not kept waiting while
  // poll sleeps.
  if (!Flush()) return false;
  pollfd readable{fd_, POLLIN, 0};
  const int ready = ::poll(&readable, 1, timeout_ms);
  if (ready < 0 && errno != EINTR) {
    error_ = std::string("waiting for the peer: ") + std::strerror(errno);
    return false;
  }
  if (ready > 0) {
    const int read = usbredirparser_do_read(parser_);
    // Checked first so that the read callback's own error text, or its absence after an orderly
    // close, is not replaced by the general one.
    if (closed_) return false;
    if (read == usbredirparser_read_io_error) {
      error_ = "reading from the peer failed";
      return false;
    }
  }
  return Flush();
}

int ListenUnix(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison leaves room for the terminating zero: where sun_path has 108 bytes, as on
  // Linux, 107 characters fit.
  if (path.size() >= sizeof address.sun_path) {
    error = path + ": too long for a socket path";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  ::unlink(path.c_str());
  // bind fails on a path that already exists, which is why the unlink comes first.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
      ::listen(fd, 1) < 0) {
    // The text is built before close, which could change errno.
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int AcceptOne(int listener, std::string& error) {
  for (;;) {
    // The caller owns the new socket until a RedirLink takes it; the listener stays open.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    error = std::string("accept: ") + std::strerror(errno);
    return -1;
  }
}

}  // namespace usbface
