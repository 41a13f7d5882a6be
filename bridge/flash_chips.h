#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace bridge {

// Geometry of the flash chip, as "Get ID" shows it.
struct FlashGeometry {
  uint16_t page_size = 0;  // bytes per page
  uint16_t pages_per_sector = 0;
  uint32_t sector_size = 0;  // bytes per sector
  uint16_t sectors_per_block = 0;
  uint16_t total_blocks = 0;

  // Sectors per block x sector size x total blocks.
  uint32_t TotalSize() const {
    return static_cast<uint32_t>(uint64_t{sectors_per_block} * sector_size * total_blocks);
  }
  bool operator==(const FlashGeometry&) const = default;
};

// The flash state a program keeps for its whole run: the chip the bridge reported, its
// geometry and size, and whether the write pass keeps its percentage to itself. Owned by the
// program's context; used by one thread at a time.
struct FlashState {
  static constexpr uint16_t kNoFlashId = 0xFFFF;

  uint16_t flash_id = kNoFlashId;  // index into the chip table; kNoFlashId until "Get ID"
  FlashGeometry geometry;          // zero until a chip sets it
  uint32_t flash_size = 0;         // bytes of the whole flash, from "Get ID"
  bool progress_quiet = false;     // set by the update worker around one write pass

  bool IdKnown() const { return flash_id != kNoFlashId; }
};

// One row of the chip table: the chip's name and the geometry type it selects (the type
// equals the row number). The end row has no name and type 0.
struct FlashChipEntry {
  const char* name;
  uint32_t geometry_type;
};

inline constexpr size_t kFlashChipCount = 44;

// The chip table: rows 0 to 43 and the end row.
extern const std::array<FlashChipEntry, kFlashChipCount + 1> kFlashChipTable;

// The row for `flash_id`, or null when the id lies past the table's 44 rows.
const FlashChipEntry* FlashChipRow(uint32_t flash_id);

// The geometry that `type` selects, or nullopt for a type that sets none (type 1, and any
// type past the table).
std::optional<FlashGeometry> GeometryOfType(uint32_t type);

}  // namespace bridge
