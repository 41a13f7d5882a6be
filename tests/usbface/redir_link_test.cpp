/*
 * Runs a RedirLink against a real usbredir parser over a socket pair, with a simulated capture
 * bridge behind the link. The fixture puts a HID function of that bridge on a UsbFace and gives
 * one socket to the link and the other to the guest. Everything runs in one thread, so nothing
 * moves until Settle lets both sides write and read in turn. The tests attach the face, settle,
 * send requests, settle again and then look at what the guest's callbacks stored.
 */
#include "usbface/redir_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <usbredirparser.h>

#include <memory>
#include <optional>
#include <vector>

#include "devsim/sim_machine.h"
#include "devsim/sim_profiles.h"
#include "usbface/hid_function.h"
#include "usbface/usb_face.h"

namespace {

// The other end of the link, as a virtual machine's usb-redir device plays it: the usbredir
// guest side, with the capabilities QEMU asks of a peer on an xHCI bus.
class Guest {
 public:
  explicit Guest(int fd) : fd_(fd) {
    // Both ends are served by the same thread, so a blocking read on an idle socket would hang the
    // test.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    parser_ = usbredirparser_create();
    // The callbacks are plain C function pointers and can capture nothing. They find their Guest
    // through priv, so it is set before the parser is used.
    parser_->priv = this;
    parser_->log_func = [](void*, int, const char*) {};
    // End of stream and errors are returned as 0 too, so to the guest a closed link looks like a
    // quiet one.
    parser_->read_func = [](void* priv, uint8_t* data, int count) -> int {
      const ssize_t got = ::read(Of(priv).fd_, data, static_cast<size_t>(count));
      return got > 0 ? static_cast<int>(got) : 0;
    };
    parser_->write_func = [](void* priv, uint8_t* data, int count) -> int {
      const ssize_t put = ::write(Of(priv).fd_, data, static_cast<size_t>(count));
      return put > 0 ? static_cast<int>(put) : 0;
    };
    parser_->hello_func = [](void* priv, usb_redir_hello_header*) { Of(priv).hello = true; };
    parser_->device_connect_func = [](void* priv, usb_redir_device_connect_header* header) {
      Of(priv).connect = *header;
    };
    parser_->device_disconnect_func = [](void* priv) { Of(priv).disconnected = true; };
    parser_->ep_info_func = [](void* priv, usb_redir_ep_info_header* header) {
      Of(priv).endpoints = *header;
    };
    parser_->interface_info_func = [](void* priv, usb_redir_interface_info_header* header) {
      Of(priv).interfaces = *header;
    };
    parser_->control_packet_func = [](void* priv, uint64_t id,
                                      usb_redir_control_packet_header* header, uint8_t* data,
                                      int length) {
      Guest& guest = Of(priv);
      guest.reply_id = id;
      guest.reply = *header;
      // A reply without data passes a null pointer; the range is then empty and clears the bytes
      // of an earlier reply.
      guest.reply_data.assign(data, data + (data ? length : 0));
      // The receiver owns the packet data, so it is copied first and then released with the
      // library's own function.
      if (data != nullptr) usbredirparser_free_packet_data(guest.parser_, data);
    };
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
    // Flags of 0 make this the guest side of the protocol. The hello is only queued here and
    // leaves with the first Exchange.
    usbredirparser_init(parser_, "test guest", caps, USB_REDIR_CAPS_SIZE, 0);
  }
  ~Guest() {
    usbredirparser_destroy(parser_);
    ::close(fd_);
  }

  void Exchange() {
    usbredirparser_do_write(parser_);
    usbredirparser_do_read(parser_);
  }
  // Queues the request without sending it; a Settle has to follow before a reply can be expected.
  void Send(uint64_t id, usb_redir_control_packet_header header) {
    usbredirparser_send_control_packet(parser_, id, &header, nullptr, 0);
  }

  bool hello = false;
  bool disconnected = false;
  std::optional<usb_redir_device_connect_header> connect;
  usb_redir_ep_info_header endpoints{};
  usb_redir_interface_info_header interfaces{};
  uint64_t reply_id = 0;
  std::optional<usb_redir_control_packet_header> reply;
  std::vector<uint8_t> reply_data;

 private:
  static Guest& Of(void* priv) { return *static_cast<Guest*>(priv); }
  int fd_;
  usbredirparser* parser_ = nullptr;
};

// Members are destroyed in reverse order: the guest and the link go before the face the link
// points to, and the machine behind the face goes last.
class RedirLinkTest : public ::testing::Test {
 protected:
  RedirLinkTest()
      : machine_(0x1E4E, 0x7101),
        face_(usbface::FaceIdentity{0x1E4E, 0x7101, 0x0100, "", "", ""},
              usbface::UsbSpeed::kSuper) {
    platform::HidOpenResult opened =
        machine_.hid.Open(devsim::kSimBridgePath, {true, true, false, false});
    face_.AddFunction(std::make_shared<usbface::HidFunction>(
        std::shared_ptr<platform::HidConnection>(std::move(opened.connection)),
        machine_.bridge->ReportDescriptor(), 0, 1));
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    link_ = std::make_unique<usbface::RedirLink>(fds[0]);
    guest_ = std::make_unique<Guest>(fds[1]);
  }
  // A few rounds of both sides reading and writing what the other sent.
  void Settle() {
    // One round is not enough, because the hello, the connect and a request with its reply each
    // need their own crossing. The last Exchange collects what the final Pump wrote.
    for (int i = 0; i < 4; ++i) {
      guest_->Exchange();
      ASSERT_TRUE(link_->Pump(0)) << link_->Error();
    }
    guest_->Exchange();
  }

  devsim::SimMachine machine_;
  usbface::UsbFace face_;
  std::unique_ptr<usbface::RedirLink> link_;
  std::unique_ptr<Guest> guest_;
};

TEST_F(RedirLinkTest, AttachedFaceConnectsWithItsEndpointsAndInterfaces) {
  link_->Attach(&face_);
  Settle();
  ASSERT_TRUE(guest_->hello);
  ASSERT_TRUE(guest_->connect);
  EXPECT_EQ(int{guest_->connect->speed}, usb_redir_speed_super);
  EXPECT_EQ(int{guest_->connect->vendor_id}, 0x1E4E);
  EXPECT_EQ(int{guest_->connect->product_id}, 0x7101);
  EXPECT_EQ(int{guest_->connect->device_version_bcd}, 0x0100);
  EXPECT_EQ(static_cast<int>(guest_->interfaces.interface_count), 1);
  EXPECT_EQ(int{guest_->interfaces.interface_class[0]}, 0x03);
  // The interrupt IN endpoint 0x81 sits at slot 16 + 1.
  EXPECT_EQ(int{guest_->endpoints.type[17]}, usb_redir_type_interrupt);
  EXPECT_EQ(int{guest_->endpoints.max_packet_size[17]}, 64);
  EXPECT_EQ(int{guest_->endpoints.type[0]}, usb_redir_type_control);
  // Slots 0 to 15 are OUT endpoints and 16 to 31 IN endpoints, so slot 2 is an OUT endpoint the
  // face does not have.
  EXPECT_EQ(int{guest_->endpoints.type[2]}, usb_redir_type_invalid);
}

TEST_F(RedirLinkTest, ControlTransfersAreAnsweredUnderTheirId) {
  link_->Attach(&face_);
  Settle();
  // GET_DESCRIPTOR for the 18 bytes of the device descriptor, sent under the ID 41.
  guest_->Send(41, {0x80, 0x06, 0x80, 0, 0x0100, 0, 18});
  Settle();
  ASSERT_TRUE(guest_->reply);
  EXPECT_EQ(guest_->reply_id, 41u);
  EXPECT_EQ(int{guest_->reply->status}, usb_redir_success);
  EXPECT_EQ(guest_->reply_data, face_.DeviceDescriptor());
  EXPECT_EQ(link_->ControlTransfers(), 1u);

  guest_->Send(42, {0x80, 0x01, 0xA1, 0, 0x0109, 0, 64});  // an input report the bridge lacks
  Settle();
  EXPECT_EQ(guest_->reply_id, 42u);
  EXPECT_EQ(int{guest_->reply->status}, usb_redir_stall);
  EXPECT_FALSE(guest_->disconnected);
}

TEST_F(RedirLinkTest, AGoneDeviceDisconnects) {
  bool gone = false;
  // Registered before Attach, so the callback is in place before anything can report the loss.
  link_->OnGone([&gone] { gone = true; });
  link_->Attach(&face_);
  Settle();
  devsim::UnplugSimCapture(machine_);
  guest_->Send(7, {0x80, 0x01, 0xA1, 0, 0x0102, 0, 32});
  Settle();
  // The request under way still gets its reply, an I/O error and not a stall, and the disconnect
  // comes as well.
  EXPECT_EQ(int{guest_->reply->status}, usb_redir_ioerror);
  EXPECT_TRUE(guest_->disconnected);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(link_->Attached());
}

TEST_F(RedirLinkTest, DetachAndAttachAreDisconnectAndConnect) {
  link_->Attach(&face_);
  Settle();
  // Cleared so that the check at the end can only be met by a second connect.
  guest_->connect.reset();
  link_->Detach();
  Settle();
  EXPECT_TRUE(guest_->disconnected);
  link_->Attach(&face_);
  Settle();
  EXPECT_TRUE(guest_->connect);
}

TEST_F(RedirLinkTest, ClosedPeerEndsThePump) {
  // Destroying the guest closes its socket, which the link must notice at its next Pump.
  guest_.reset();
  EXPECT_FALSE(link_->Pump(0));
}

}  // namespace
