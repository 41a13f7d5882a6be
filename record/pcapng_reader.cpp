/*
 * Parses a pcapng recording held in memory into a list of blocks, and reads a file from disk under
 * a size limit. ReadPcapng walks the blocks by their lengths and gives each body to ReadBody,
 * which picks the parser for its type. The parser's ByteReader ends with the body, so a bad inner
 * length cannot reach the next block. A parser that fails without filling `error` is reported as
 * having fields that run past the end.
 */
#include "record/pcapng_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.h"
#include "record/byte_io.h"
#include "record/pcapng_format.h"

namespace record {
namespace {

// `value` points into the file's bytes, so an Option must not outlive them; the parsers copy what
// they keep.
struct Option {
  uint16_t code = 0;
  std::span<const uint8_t> value;
};

std::string AsText(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// The options that end a block's body; false when one runs past the body.
bool ReadOptions(ByteReader& in, std::vector<Option>& options) {
  while (in.Left() >= 4) {
    Option option;
    option.code = in.U16();
    const uint16_t length = in.U16();
    if (option.code == pcapng::kOptEnd) return true;
    option.value = in.Raw(length);
    // Values are padded to four bytes: length 5 skips 3, and the outer % 4 turns the 4 that length
    // 8 would give into 0.
    in.Skip((4 - length % 4) % 4);
    if (!in.ok()) return false;
    options.push_back(option);
  }
  // The list may stop without an end option, but one to three stray bytes are an error.
  return in.Left() == 0;
}

bool ReadSection(ByteReader& in, PcapngBlock& block, std::string& error) {
  const uint32_t magic = in.U32();
  const uint16_t major = in.U16();
  in.Skip(2 + 8);  // minor version, section length
  // The magic is stored in the writer's byte order, so a big-endian file shows up here as
  // 0x4D3C2B1A.
  if (magic != pcapng::kByteOrderMagic) {
    error = "not a little-endian pcapng section";
    return false;
  }
  if (major != pcapng::kMajorVersion) {
    error = "pcapng version " + std::to_string(major) + " is not supported";
    return false;
  }
  std::vector<Option> options;
  if (!ReadOptions(in, options)) return false;
  for (const Option& option : options) {
    if (option.code == pcapng::kOptComment) block.comments.push_back(AsText(option.value));
    if (option.code == pcapng::kShbUserApplication) block.application = AsText(option.value);
  }
  return true;
}

bool ReadInterface(ByteReader& in, PcapngBlock& block, std::string& error) {
  block.link_type = in.U16();
  in.Skip(2 + 4);  // reserved, snapshot length
  std::vector<Option> options;
  if (!ReadOptions(in, options)) return false;
  for (const Option& option : options) {
    if (option.code == 2) block.name = AsText(option.value);
    if (option.code == pcapng::kIfTimestampResolution && option.value.size() == 1)
      block.time_resolution = option.value[0];
  }
  // Up to 9 the value is a decimal exponent, 6 meaning microseconds; binary resolutions set the
  // top bit, so they are at least 128 and refused here too.
  if (block.time_resolution > 9) {
    error = "unsupported time stamp resolution";
    return false;
  }
  return true;
}

bool ReadPacket(ByteReader& in, PcapngBlock& block) {
  block.interface_id = in.U32();
  const uint64_t high = in.U32();
  // With high 1 and low 5 this gives 4294967301; `high` is 64 bits wide so that the shift keeps
  // it.
  block.timestamp = (high << 32) | in.U32();
  const uint32_t captured = in.U32();
  block.original_length = in.U32();
  // A `captured` beyond the body yields an empty span and a failed reader, so the copy below never
  // allocates by an unchecked length.
  const std::span<const uint8_t> data = in.Raw(captured);
  block.data.assign(data.begin(), data.end());
  in.Skip((4 - captured % 4) % 4);
  std::vector<Option> options;
  return in.ok() && ReadOptions(in, options);
}

bool ReadCustom(ByteReader& in, PcapngBlock& block) {
  block.pen = in.U32();
  // The format gives the payload no length of its own, so padding and options stay in `data`.
  const std::span<const uint8_t> rest = in.Raw(in.Left());
  block.data.assign(rest.begin(), rest.end());
  return in.ok();
}

// One block's body by its type; false for a type this reader skips.
bool ReadBody(uint32_t type, ByteReader& body, PcapngBlock& block, bool& known,
              std::string& error) {
  // A skipped type still returns true, so that ReadPcapng passes over it; false is kept for
  // malformed or unsupported bodies.
  known = true;
  switch (type) {
    case pcapng::kSectionHeaderBlock:
      block.kind = PcapngBlockKind::kSection;
      return ReadSection(body, block, error);
    case pcapng::kInterfaceBlock:
      block.kind = PcapngBlockKind::kInterface;
      return ReadInterface(body, block, error);
    case pcapng::kEnhancedPacketBlock:
      block.kind = PcapngBlockKind::kPacket;
      return ReadPacket(body, block);
    case pcapng::kCustomBlockNoCopy:
    case pcapng::kCustomBlockCopy:
      block.kind = PcapngBlockKind::kCustom;
      block.copyable = type == pcapng::kCustomBlockCopy;
      return ReadCustom(body, block);
    default:
      known = false;
      return true;
  }
}

std::string AtOffset(size_t offset, const std::string& what) {
  return "malformed pcapng block at offset " + std::to_string(offset) + ": " + what;
}

}  // namespace

std::optional<PcapngContents> ReadPcapng(std::span<const uint8_t> file, std::string& error) {
  PcapngContents contents;
  size_t offset = 0;
  size_t interfaces = 0;
  while (offset < file.size()) {
    ByteReader head(file.subspan(offset));
    const uint32_t type = head.U32();
    const uint32_t total = head.U32();
    // A total of at least 12 that fits what is left keeps both subspans below in range and makes
    // the loop advance.
    if (!head.ok() || total < pcapng::kBlockOverhead || total % 4 != 0 ||
        total > file.size() - offset) {
      error = AtOffset(offset, "its length runs past the end of the file");
      return std::nullopt;
    }
    if ((offset == 0) != (type == pcapng::kSectionHeaderBlock)) {
      error = offset == 0 ? "not a pcapng file (no section header block at its start)"
                          : AtOffset(offset, "a second section is not supported");
      return std::nullopt;
    }
    ByteReader trailer(file.subspan(offset + total - 4, 4));
    if (trailer.U32() != total) {
      error = AtOffset(offset, "its two lengths differ");
      return std::nullopt;
    }
    PcapngBlock block;
    block.offset = offset;
    bool known = false;
    std::string why;
    // A block of 32 bytes at offset 100 has its body at 108 to 127 and its second length at 128.
    ByteReader body(file.subspan(offset + 8, total - pcapng::kBlockOverhead));
    if (!ReadBody(type, body, block, known, why) || !body.ok()) {
      error = AtOffset(offset, why.empty() ? "its fields run past its end" : why);
      return std::nullopt;
    }
    // Interfaces are numbered by order of appearance, so after two of them ids 0 and 1 are valid.
    // `kind` counts only when `known` is set.
    if (block.kind == PcapngBlockKind::kInterface && known) ++interfaces;
    if (block.kind == PcapngBlockKind::kPacket && known && block.interface_id >= interfaces) {
      error = AtOffset(offset, "a packet of an interface not described before it");
      return std::nullopt;
    }
    if (known) contents.blocks.push_back(std::move(block));
    offset += total;
  }
  // Only an empty file gets here without blocks, since the first one must be a section header.
  if (contents.blocks.empty()) {
    error = "not a pcapng file (it is empty)";
    return std::nullopt;
  }
  return contents;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit,
                                                  std::string& error) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "cannot read the recording " + path + ": " +
            (fd.valid() ? std::string("not a regular file") : std::strerror(errno));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(65536);
  // Reads to the end instead of relying on the size from fstat, so the limit holds for a file that
  // grows meanwhile.
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the recording " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      error = "the recording " + path + " is larger than " + std::to_string(limit >> 20) + " MiB";
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

}  // namespace record
