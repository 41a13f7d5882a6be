/*
 * Keeps a simulated audio device's stored values between runs as text, one "name=value" line per
 * cell. Load picks the file by the machine's type and hands each parsed line to the machine's
 * SetCell, which has the last word on names and values; Save goes the other way, from Cells
 * through SaveCells to the file. A machine without a variant has no file, so both directions
 * succeed for it without touching the folder.
 */
#include "devsim/audio_state_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "devsim/sim_state_files.h"

namespace devsim {
namespace {

// A state file is a few hundred bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxStateFileBytes = 64 * 1024;

// A value as written by Save ("0x1F") or by hand (decimal); false when it is not a whole number.
bool ParseValue(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 12) return false;
  const std::string digits(text);
  // strtoul would skip leading blanks and take a sign, so "-1" would come back as a huge number;
  // asking for a digit first rules both out.
  if (digits[0] < '0' || digits[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose: "0x1F" and "31" both give 31, while a leading zero means octal.
  const unsigned long parsed = std::strtoul(digits.c_str(), &end, 0);
  // The end check refuses trailing text such as "12x"; the explicit limit matters where unsigned
  // long has 64 bits.
  if (errno != 0 || end != digits.c_str() + digits.size() || parsed > 0xFFFFFFFFul) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

std::string HexValue(uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

}  // namespace

std::string SimAudioStateFile::Path(int type) const {
  return (std::filesystem::path(directory_) / ("audio-state-type" + std::to_string(type))).string();
}

bool SimAudioStateFile::Load(SimAudioMachine& machine, std::string& error) const {
  if (machine.type() == kNoAudioVariant) return true;
  const std::string path = Path(machine.type());
  std::vector<uint8_t> bytes;
  switch (ReadStateFile(path, kMaxStateFileBytes, bytes, error)) {
    case StateFileStatus::kMissing:
      return true;
    case StateFileStatus::kBad:
      return false;
    case StateFileStatus::kRead:
      break;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Accepts files saved with CRLF line ends, since getline strips just the '\n'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    uint32_t value = 0;
    if (equals == std::string::npos ||
        !ParseValue(std::string_view(line).substr(equals + 1), value) ||
        !machine.SetCell(std::string_view(line).substr(0, equals), value)) {
      error = path + ":" + std::to_string(number) +
              ": not a known value of this device: " + line.substr(0, 80);
      return false;
    }
  }
  return true;
}

bool SimAudioStateFile::Save(const SimAudioMachine& machine, std::string& error) const {
  return SaveCells(machine.type(), machine.Cells(), error);
}

bool SimAudioStateFile::SaveCells(int type, const std::vector<AudioCell>& cells,
                                  std::string& error) const {
  if (type == kNoAudioVariant) return true;
  if (!PrepareStateFolder(directory_, error)) return false;
  std::string text;
  for (const AudioCell& cell : cells) text += cell.name + '=' + HexValue(cell.value) + '\n';
  return WriteStateFile(Path(type), {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                        error);
}

std::vector<std::string> SimAudioStateFile::FileNames() {
  std::vector<std::string> names;
  // The last type here has to stay kAudioVariantCount - 1.
  for (int type = 0; type <= 6; ++type) names.push_back("audio-state-type" + std::to_string(type));
  return names;
}

}  // namespace devsim
