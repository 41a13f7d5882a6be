#pragma once

// Reads a pcapng file (as recordings are written: one little-endian section) into its blocks,
// checking every length against what the file holds. Blocks of kinds this reader does not use
// are skipped; a second section, a big-endian section or a block that runs past the end of
// the file is an error that names the offset.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace record {

enum class PcapngBlockKind { kSection, kInterface, kPacket, kCustom };

struct PcapngBlock {
  PcapngBlockKind kind = PcapngBlockKind::kSection;
  size_t offset = 0;  // where the block starts in the file
  // Section: its comments and the application that wrote it.
  std::vector<std::string> comments;
  std::string application;
  // Interface: its link type, name and time stamp resolution (10^-n seconds).
  uint16_t link_type = 0;
  std::string name;
  uint8_t time_resolution = 6;
  // Packet: its interface, time stamp (in the interface's units) and original length.
  uint32_t interface_id = 0;
  uint64_t timestamp = 0;
  uint32_t original_length = 0;
  // Packet: the captured bytes. Custom: the payload after the enterprise number.
  std::vector<uint8_t> data;
  // Custom: the private enterprise number, and whether the block may be copied.
  uint32_t pen = 0;
  bool copyable = false;
};

struct PcapngContents {
  std::vector<PcapngBlock> blocks;
};

// The blocks of `file`, in file order; nullopt with `error` (naming the offset) when the file
// is no pcapng file, is cut short or is malformed.
std::optional<PcapngContents> ReadPcapng(std::span<const uint8_t> file, std::string& error);

// The whole of the file at `path`, at most `limit` bytes; nullopt with `error`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit,
                                                  std::string& error);

}  // namespace record
