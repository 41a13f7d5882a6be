/*
 * Turns the chip number that the bridge reports into a name and a geometry, using two constant
 * tables. FlashChipRow finds the row by number, the row carries a geometry type, and
 * GeometryOfType looks that type up in the second table. Both tables are indexed by position, so a
 * row inserted or moved in one shifts the numbers after it and must be matched in the other.
 * Nothing here changes at run time, so a row pointer stays valid for the whole run.
 */
#include "bridge/flash_chips.h"

namespace bridge {
namespace {

// What most chips have: 256-byte pages, 256 pages per 64 KiB sector, one sector per block.
constexpr FlashGeometry Standard(uint16_t total_blocks) {
  // The sizes must agree: 256 bytes x 256 pages is the 65536-byte sector. With 64 blocks TotalSize
  // gives 1 x 65536 x 64 = 4194304 bytes, 4 MiB.
  return FlashGeometry{256, 256, 65536, 1, total_blocks};
}

// 4 KiB sectors of 16 pages, 16 sectors per block.
constexpr FlashGeometry SmallSectors(uint16_t total_blocks) {
  // Here 256 x 16 = 4096 bytes per sector, and 16 sectors again make a 64 KiB block, so 256 blocks
  // come to 16 MiB.
  return FlashGeometry{256, 16, 4096, 16, total_blocks};
}

// The flag separates a type that leaves the geometry alone from one that sets it; a zero geometry
// by itself could not tell a caller to keep what it had.
struct TypeGeometry {
  bool sets_geometry;
  FlashGeometry geometry;
};

// An entry left out at the end of the list below would be zeroed, and so count as setting nothing.
constexpr TypeGeometry Sets(FlashGeometry geometry) {
  return {true, geometry};
}

// Geometry by type; the index is the type (= the row of the chip table).
constexpr std::array<TypeGeometry, kFlashChipCount> kGeometryByType = {{
    Sets(Standard(64)),                           // 0 AMIC__A25L032
    {false, {}},                                  // 1 AMIC__A25Q032: sets nothing
    Sets(Standard(32)),                           // 2
    Sets(Standard(64)),                           // 3
    Sets(Standard(128)),                          // 4
    Sets(Standard(256)),                          // 5
    Sets(Standard(64)),                           // 6
    Sets(Standard(32)),                           // 7
    Sets(Standard(64)),                           // 8
    Sets(Standard(128)),                          // 9
    Sets(Standard(32)),                           // 10
    Sets(Standard(64)),                           // 11
    Sets(Standard(32)),                           // 12
    Sets(Standard(64)),                           // 13
    Sets(Standard(16)),                           // 14
    Sets(Standard(16)),                           // 15
    Sets(Standard(128)),                          // 16
    Sets(Standard(64)),                           // 17
    Sets(Standard(32)),                           // 18
    Sets(Standard(32)),                           // 19
    Sets(Standard(64)),                           // 20
    Sets(Standard(32)),                           // 21
    Sets(Standard(64)),                           // 22
    Sets(Standard(64)),                           // 23
    Sets(Standard(32)),                           // 24
    Sets(Standard(128)),                          // 25
    Sets(Standard(256)),                          // 26
    Sets(Standard(512)),                          // 27
    Sets(Standard(1024)),                         // 28
    Sets(Standard(128)),                          // 29
    Sets(Standard(64)),                           // 30
    Sets(Standard(32)),                           // 31
    Sets(SmallSectors(256)),                      // 32 GD_GD25Q128C
    Sets(SmallSectors(1024)),                     // 33 GD_GD25Q512MC
    Sets(Standard(4)),                            // 34
    Sets(Standard(64)),                           // 35
    Sets(Standard(32)),                           // 36
    Sets(Standard(64)),                           // 37
    Sets(FlashGeometry{512, 128, 65536, 1, 32}),  // 38 SST_25VF016B: 512-byte pages
    Sets(Standard(32)),                           // 39
    Sets(Standard(64)),                           // 40
    Sets(Standard(64)),                           // 41
    Sets(Standard(128)),                          // 42
    Sets(Standard(256)),                          // 43
}};

}  // namespace

// The extra element is the end row. Its type 0 is also the type of row 0, so only the null name
// tells the two apart.
const std::array<FlashChipEntry, kFlashChipCount + 1> kFlashChipTable = {{
    {"AMIC__A25L032", 0},   {"AMIC__A25Q032", 1},   {"ATMEL_AT26DF161", 2}, {"ATMEL__AT26D321", 3},
    {"BY_25Q64AS", 4},      {"BY_25Q128AS", 5},     {"EON__EN25P32", 6},    {"EON__EN25B16", 7},
    {"EON__EN25B32", 8},    {"EON__EN25B64", 9},    {"EON__EN25F16", 10},   {"EON__EN25F32", 11},
    {"EON_EN25Q16", 12},    {"EON_EN25Q32A", 13},   {"EON_EN25F80", 14},    {"EON_EN25Q80A", 15},
    {"EON_EN25Q64", 16},    {"EON_EN25QH32", 17},   {"ES__ES25M16A", 18},   {"ESMT_F25L16PA", 19},
    {"ESMT_F25L32Q", 20},   {"MX__25L1605A", 21},   {"MX__25L3205D", 22},   {"MX__25L3235D", 23},
    {"MX__25L1635D", 24},   {"MX_25L6445E", 25},    {"MX_25L12835F", 26},   {"MX_25L25735F", 27},
    {"MX_25L51245G", 28},   {"GD_GD25Q64B", 29},    {"GD_GD25Q32", 30},     {"GD_GD25Q16", 31},
    {"GD_GD25Q128C", 32},   {"GD_GD25Q512MC", 33},  {"NUMON_M25P20", 34},   {"NUMON_M25P32", 35},
    {"SPAN_S25FL016A", 36}, {"SPAN_S25FL032A", 37}, {"SST_25VF016B", 38},   {"WIN__W25X16A", 39},
    {"WIN_W25X32V", 40},    {"WIN_W25Q32BV", 41},   {"WIN__W25Q64BV", 42},  {"ZB_25VQ128", 43},
    {nullptr, 0},  // end row
}};

const FlashChipEntry* FlashChipRow(uint32_t flash_id) {
  // The limit is the count of real chips, not the array size, so 44 gives null rather than the end
  // row, as does kNoFlashId (0xFFFF).
  return flash_id < kFlashChipCount ? &kFlashChipTable[flash_id] : nullptr;
}

std::optional<FlashGeometry> GeometryOfType(uint32_t type) {
  // The range test comes first, because the index is only valid once it has passed.
  if (type >= kGeometryByType.size() || !kGeometryByType[type].sets_geometry) return std::nullopt;
  return kGeometryByType[type].geometry;
}

}  // namespace bridge
