#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace record {

// Writes a pcapng file block by block. The first failed write is kept: later blocks are not
// written, and ok() says so. Not thread-safe; the recorder serializes its calls.
class PcapngWriter {
 public:
  // Creates (or truncates) `path`; a symbolic link is refused. Null with `error`.
  static std::unique_ptr<PcapngWriter> Create(const std::string& path, std::string& error);
  ~PcapngWriter();
  PcapngWriter(const PcapngWriter&) = delete;
  PcapngWriter& operator=(const PcapngWriter&) = delete;

  // The section header, with one comment option per entry of `comments`.
  void SectionHeader(const std::vector<std::string>& comments, std::string_view application);
  // An interface of `link_type`, whose packets carry microsecond time stamps.
  void Interface(uint16_t link_type, std::string_view name);
  // One packet of interface `interface_id` at `time_us` (microseconds since the epoch).
  void Packet(uint32_t interface_id, uint64_t time_us, std::span<const uint8_t> data);
  // One custom block of our own enterprise number.
  void Custom(std::span<const uint8_t> payload);
  // Hands what is buffered to the system; false when anything failed so far.
  bool Flush();
  bool ok() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  explicit PcapngWriter(FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  void Block(uint32_t type, std::span<const uint8_t> body);
  void Fail();

  FILE* file_;
  std::string path_;
  bool ok_ = true;
  std::string error_;
};

}  // namespace record
