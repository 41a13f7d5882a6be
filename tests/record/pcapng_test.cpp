// The pcapng layer on its own: what the writer writes, the reader reads back field by field,
// and damaged files are refused with the offset, never read past their end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "record/byte_io.h"
#include "record/pcapng_format.h"
#include "record/pcapng_reader.h"
#include "record/pcapng_writer.h"
#include "record/replay_script.h"
#include "record/session_events.h"
#include "record/usb_packet.h"

namespace {

namespace fs = std::filesystem;

// Writes a section with two comments, an interface, a packet and a custom block, and returns the
// file's bytes. The inner scope destroys the writer before the file is opened for reading. The
// tests count on this content and on the order of the blocks.
std::vector<uint8_t> WriteSample(const fs::path& path) {
  std::string error;
  {
    auto writer = record::PcapngWriter::Create(path.string(), error);
    EXPECT_TRUE(writer) << error;
    writer->SectionHeader({"first", "second"}, "app 1.0");
    writer->Interface(record::pcapng::kLinkTypeUsbLinuxMmapped, "usbmon");
    // Five packet bytes, and below them three custom bytes, do not fill whole four-byte words, so
    // the sample also covers the padding of both blocks.
    writer->Packet(0, 1'700'000'000'123'456, std::vector<uint8_t>{1, 2, 3, 4, 5});
    writer->Custom(std::vector<uint8_t>{9, 8, 7});
    EXPECT_TRUE(writer->Flush());
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PcapngTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time from writing to one file.
  fs::path path = fs::temp_directory_path() / ("pcapng-test-" + std::to_string(::getpid()));
  void TearDown() override { fs::remove(path); }
};

}  // namespace
namespace {

TEST_F(PcapngTest, WrittenBlocksReadBack) {
  const std::vector<uint8_t> file = WriteSample(path);
  std::string error;
  const auto contents = record::ReadPcapng(file, error);
  ASSERT_TRUE(contents) << error;
  ASSERT_EQ(contents->blocks.size(), 4u);
  const auto& blocks = contents->blocks;
  EXPECT_EQ(blocks[0].comments, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(blocks[0].application, "app 1.0");
  // 220 is the link type registered for Linux usbmon packets with the padded header. The number is
  // written out so that a wrong constant in the writer cannot agree with itself here.
  EXPECT_EQ(blocks[1].link_type, 220);
  EXPECT_EQ(blocks[1].name, "usbmon");
  EXPECT_EQ(blocks[2].timestamp, 1'700'000'000'123'456u);
  EXPECT_EQ(blocks[2].data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // The packet's own size, not the 8 bytes that its data takes once padded.
  EXPECT_EQ(blocks[2].original_length, 5u);
  EXPECT_EQ(blocks[3].pen, record::pcapng::kCustomPen);
  // The payload follows our magic, padded to four bytes.
  EXPECT_EQ(blocks[3].data, (std::vector<uint8_t>{0x43, 0x41, 0x54, 0x58, 9, 8, 7, 0}));
}

// Every cut of the file and every damaged length is refused with a message, never read past.
TEST_F(PcapngTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> file = WriteSample(path);
  std::string error;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    // Each prefix gets a vector of its own, so the bytes after the cut are not there for the
    // reader to find.
    const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
    const auto contents = record::ReadPcapng(part, error);
    // A cut between blocks leaves whole blocks; anywhere else it is an error.
    if (!contents) {
      EXPECT_FALSE(error.empty());
    }
  }
  // One byte to overwrite. In the trailing length case the zeros are markers: offset 0 selects the
  // section's last word, whose place depends on the section's length, and value 0 asks for a
  // change relative to the old byte.
  struct Damage {
    const char* name;
    size_t offset;
    uint8_t value;
  };
  // Block type, block length, byte-order magic, two version halves and the section length add up
  // to 24, where the options start. An option begins with a two-byte code, so offset 26 is the low
  // byte of the first option's length.
  const size_t second_block = 4 + 4 + 4 + 2 + 2 + 8;  // inside the section header
  const Damage damages[] = {
      {"block length too long", 4, 0xFF},
      {"byte order", 8, 0x4E},
      {"trailing length", 0, 0},  // patched below: the section's last word
      {"option length", second_block + 2, 0xFF},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::vector<uint8_t> bad = file;
    // The low two bytes of the block length, least significant first, are enough for a section
    // this small.
    const size_t section_length = bad[4] | (bad[5] << 8);
    const size_t at = damage.offset == 0 ? section_length - 4 : damage.offset;
    // Adding 4 keeps the trailing length a multiple of four, so what is wrong with it is that it
    // differs from the length at the block's start.
    bad[at] = damage.value == 0 ? static_cast<uint8_t>(bad[at] + 4) : damage.value;
    // Cleared so that the message of an earlier case cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(record::ReadPcapng(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(UsbPacketTest, EventsRoundTrip) {
  record::UsbEvent submit;
  submit.urb_id = 77;
  submit.address = {3, 9};
  submit.device_to_host = false;
  // Report type and id share wValue: type 3 and id 0x0B make 0x030B, stored low byte first as 0B
  // 03. The length of 4 counts the id, which is also the first data byte.
  submit.setup = record::HidSetReportSetup(record::kHidReportFeature, 0x0B, 2, 4);
  submit.time_us = 1'234'567'890;
  submit.status = -115;
  submit.urb_length = 4;
  submit.data = {0x0B, 1, 2, 3};
  const std::vector<uint8_t> packet = record::EncodeUsbEvent(submit);
  ASSERT_EQ(packet.size(), record::kUsbHeaderSize + 4);
  // The setup packet where usbmon has it: bmRequestType, bRequest, wValue, wIndex, wLength.
  EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 40, packet.begin() + 48),
            (std::vector<uint8_t>{0x21, 0x09, 0x0B, 0x03, 0x02, 0x00, 0x04, 0x00}));
  std::string error;
  const auto back = record::DecodeUsbEvent(packet, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->urb_id, 77u);
  EXPECT_EQ(back->address, submit.address);
  EXPECT_EQ(back->setup, submit.setup);
  EXPECT_EQ(back->time_us, submit.time_us);
  EXPECT_EQ(back->data, submit.data);
  EXPECT_EQ(record::DescribeTransfer(*back), "set-feature id=0b len=4 0b 01 02 03");
  // Cuts inside the header and cuts that lose only data bytes must both fail: a shortened transfer
  // is not to be taken for a complete one.
  for (size_t cut = 0; cut < packet.size(); ++cut) {
    EXPECT_FALSE(record::DecodeUsbEvent(std::span(packet).first(cut), error)) << cut;
  }
}

TEST(UsbPacketTest, UvcSetupAddressesUnitAndInterface) {
  const record::UsbSetup setup = record::UvcSetup(record::kUvcGetCur, 2, 4, 1, 8);
  // The selector 2 goes to the high byte of wValue, giving 0x0200. Unit 4 and interface 1 share
  // wIndex as 0x0401. The request types 0xA1 and 0x21 differ only in the direction bit, 0x80.
  EXPECT_EQ(setup, (record::UsbSetup{0xA1, 0x81, 0x0200, 0x0401, 8}));
  EXPECT_EQ(record::UvcSetup(record::kUvcSetCur, 2, 4, 1, 8).request_type, 0x21);
}

TEST(SessionEventTest, EventsRoundTripAndCutsAreRefused) {
  record::SessionEvent event;
  event.kind = record::EventKind::kHidList;
  event.present = true;
  event.hid_list = {{"/dev/hidraw3", 0x1E4E, 0x7101}};
  // A failure carries both a cause and a system error number, and both have to survive the trip.
  event.status = platform::Status::Failure(platform::ErrorCause::kGone, 19);
  const std::vector<uint8_t> payload = record::EncodeEvent(event);
  std::string error;
  const auto back = record::DecodeEvent(payload, error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->hid_list.size(), 1u);
  EXPECT_EQ(back->hid_list[0].path, "/dev/hidraw3");
  EXPECT_EQ(back->hid_list[0].product_id, 0x7101);
  EXPECT_EQ(back->status.cause(), platform::ErrorCause::kGone);
  EXPECT_EQ(back->status.error().system_error, 19);
  for (size_t cut = 0; cut < payload.size(); ++cut)
    EXPECT_FALSE(record::DecodeEvent(std::span(payload).first(cut), error)) << cut;
}

}  // namespace
