/*
 * Serializes pcapng blocks into a stdio stream. Each block method builds its body in a ByteWriter,
 * and Block() frames that body and writes it in a single fwrite. The first failure is latched by
 * Fail(), after which Block() drops whatever it is given, so callers may issue several blocks and
 * check once at the end. The section header has to come first and an interface before its packets,
 * an order the caller keeps.
 */
#include "record/pcapng_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "record/byte_io.h"
#include "record/pcapng_format.h"

namespace record {
namespace {

// The length field holds the size without padding: a 5-byte value is written as 4 bytes of header,
// the 5 bytes and 3 of padding, with a length of 5. The value must fit 16 bits, which is why
// callers pass text through OptionText().
void Option(ByteWriter& out, uint16_t code, std::string_view value) {
  out.U16(code);
  out.U16(static_cast<uint16_t>(value.size()));
  out.Raw({reinterpret_cast<const uint8_t*>(value.data()), value.size()});
  out.PadTo4();
}

void EndOfOptions(ByteWriter& out) {
  out.U16(pcapng::kOptEnd);
  out.U16(0);
}

// An option's value is at most 65535 bytes; longer text is cut.
std::string_view OptionText(std::string_view text) {
  return text.substr(0, 0xFFFF);
}

}  // namespace

std::unique_ptr<PcapngWriter> PcapngWriter::Create(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    error = "cannot write the recording " + path + ": " + std::strerror(errno);
    // When fdopen fails the descriptor is still ours to close. The message is built first because
    // close may change errno.
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PcapngWriter>(new PcapngWriter(file, path));
}

// fclose writes out what is still buffered but its result is dropped, so call Flush() first when
// the outcome matters.
PcapngWriter::~PcapngWriter() {
  std::fclose(file_);
}

void PcapngWriter::Fail() {
  if (!ok_) return;
  ok_ = false;
  error_ = "cannot write the recording " + path_ + ": " + std::strerror(errno);
}

// Adds no padding, so the body must already be a multiple of 4 bytes long. The total length stands
// at both ends of the block, which lets a reader walk the file backwards.
void PcapngWriter::Block(uint32_t type, std::span<const uint8_t> body) {
  if (!ok_) return;
  ByteWriter block;
  const auto total = static_cast<uint32_t>(body.size() + pcapng::kBlockOverhead);
  block.U32(type);
  block.U32(total);
  block.Raw(body);
  block.U32(total);
  const std::vector<uint8_t>& bytes = block.Bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
}

void PcapngWriter::SectionHeader(const std::vector<std::string>& comments,
                                 std::string_view application) {
  ByteWriter body;
  body.U32(pcapng::kByteOrderMagic);
  body.U16(pcapng::kMajorVersion);
  body.U16(pcapng::kMinorVersion);
  body.U64(~uint64_t{0});  // section length not given
  for (const std::string& comment : comments)
    Option(body, pcapng::kOptComment, OptionText(comment));
  Option(body, pcapng::kShbUserApplication, OptionText(application));
  EndOfOptions(body);
  Block(pcapng::kSectionHeaderBlock, body.Bytes());
}

void PcapngWriter::Interface(uint16_t link_type, std::string_view name) {
  ByteWriter body;
  body.U16(link_type);
  body.U16(0);
  body.U32(0);                        // no snapshot length: packets are whole
  Option(body, 2, OptionText(name));  // if_name
  EndOfOptions(body);
  Block(pcapng::kInterfaceBlock, body.Bytes());
}

void PcapngWriter::Packet(uint32_t interface_id, uint64_t time_us, std::span<const uint8_t> data) {
  ByteWriter body;
  body.U32(interface_id);
  // The time stamp goes out as two 32-bit halves, high half first: 0x100000002 becomes 1, then 2.
  body.U32(static_cast<uint32_t>(time_us >> 32));
  body.U32(static_cast<uint32_t>(time_us));
  // Captured and original length are equal because packets are never cut; neither counts the
  // padding.
  body.U32(static_cast<uint32_t>(data.size()));
  body.U32(static_cast<uint32_t>(data.size()));
  body.Raw(data);
  body.PadTo4();
  Block(pcapng::kEnhancedPacketBlock, body.Bytes());
}

void PcapngWriter::Custom(std::span<const uint8_t> payload) {
  ByteWriter body;
  body.U32(pcapng::kCustomPen);
  body.U32(pcapng::kCustomMagic);
  body.Raw(payload);
  // The unpadded length is not stored, so up to 3 padding bytes become part of what a reader sees
  // as payload.
  body.PadTo4();
  Block(pcapng::kCustomBlockNoCopy, body.Bytes());
}

bool PcapngWriter::Flush() {
  if (ok_ && std::fflush(file_) != 0) Fail();
  return ok_;
}

}  // namespace record
