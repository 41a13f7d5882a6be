#include "firmware/lighting.h"

#include <vector>

#include "bridge/commands.h"

namespace firmware {
namespace {

// Every lighting write starts with these four bytes; then sub-command 0x00 with a two-byte
// lighting register, or sub-command 0x03 with a count and that many data bytes.
constexpr uint8_t kPrefix[] = {0xCD, 0x02, 0xCE, 0x01};

std::vector<uint8_t> LightingWrite(std::initializer_list<uint8_t> tail) {
  std::vector<uint8_t> bytes(std::begin(kPrefix), std::end(kPrefix));
  bytes.insert(bytes.end(), tail);
  return bytes;
}

std::vector<uint8_t> ColourWrite(const LightingColour& colour) {
  std::vector<uint8_t> bytes = LightingWrite({0x03, 0x10, 0x0F});
  for (int i = 0; i < 5; ++i) bytes.insert(bytes.end(), colour.begin(), colour.end());
  return bytes;
}

}  // namespace

bool SendLightingCommand(UpdaterContext& ctx, const LightingColour& colour, uint8_t mode) {
  ctx.clock.SleepMs(500);
  std::vector<uint8_t> writes[] = {
      LightingWrite({0x00, 0x02, 0x81, 0x60}), ColourWrite(colour),
      LightingWrite({0x00, 0x02, 0x80, 0x21}), LightingWrite({0x03, 0x02, 0x01, mode}),
      LightingWrite({0x00, 0x02, 0x80, 0x2F}), LightingWrite({0x03, 0x02, 0x01, 0x01}),
  };
  for (std::vector<uint8_t>& bytes : writes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    if (bridge::IicAccess(ctx.device, bridge::kKindIicWrite, bridge::kMcuIicAddress, n, bytes, 0) ==
        0) {
      return false;
    }
    ctx.clock.SleepMs(10);
  }
  return true;
}

}  // namespace firmware
