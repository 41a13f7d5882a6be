// The simulated audio device's state folder: what one run leaves, the next run finds; a file
// that is not the device's is refused with its line named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devsim/audio_state_file.h"
#include "tests/support/vendorlib_fixture.h"

namespace {

using testing_support::TempDir;

class EveryVariantState : public ::testing::TestWithParam<int> {};

// Saves one machine and loads the file into a second, untouched one of the same type, so the
// values can only have come through the file.
TEST_P(EveryVariantState, SavedValuesComeBack) {
  TempDir dir;
  devsim::SimAudioStateFile file(dir.path());
  devsim::SimAudioMachine first(GetParam());
  std::vector<devsim::AudioCell> cells = first.Cells();
  ASSERT_FALSE(cells.empty());
  for (size_t i = 0; i < cells.size(); ++i) {
    // Each cell gets its position plus one: 1, 2, 3 and so on. The values are distinct and never
    // zero, so a cell that was swapped with another or not saved shows up.
    ASSERT_TRUE(first.SetCell(cells[i].name, static_cast<uint32_t>(i + 1)));
  }
  std::string error;
  ASSERT_TRUE(file.Save(first, error)) << error;
  devsim::SimAudioMachine second(GetParam());
  ASSERT_TRUE(file.Load(second, error)) << error;
  const std::vector<devsim::AudioCell> loaded = second.Cells();
  ASSERT_EQ(loaded.size(), cells.size());
  // The comparison goes by position, so it also relies on Cells listing the same cells in the same
  // order for both machines.
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i].value, i + 1) << loaded[i].name;
}

INSTANTIATE_TEST_SUITE_P(Variants, EveryVariantState, ::testing::Range(0, 7));

struct BadLine {
  const char* name;
  const char* content;
};

class BadStateFile : public ::testing::TestWithParam<BadLine> {};

// The file begins with a comment line and a valid entry, so the bad line is the third, and
// comments must count as lines for the error to contain :3:.
TEST_P(BadStateFile, IsRefusedWithItsLine) {
  TempDir dir;
  devsim::SimAudioStateFile file(dir.path());
  // The stream is a temporary, destroyed at the end of the statement; that flushes and closes the
  // file before Load reads it.
  std::ofstream(file.Path(6)) << "# simulated state\nmcu.0x10=0x0C\n" << GetParam().content;
  devsim::SimAudioMachine machine(6);
  std::string error;
  EXPECT_FALSE(file.Load(machine, error));
  EXPECT_NE(error.find(":3:"), std::string::npos) << error;
  EXPECT_EQ(machine.machine->mcu->Register(0x10), 0x0C);  // the lines before it were taken
}

// TooLarge is 256, one more than a byte holds, while Huge is beyond even 64 bits, so the number
// parser itself has to cope with overflow. UnknownName has a well-formed name that a type 6 device
// does not have.
INSTANTIATE_TEST_SUITE_P(Lines, BadStateFile,
                         ::testing::Values(BadLine{"UnknownName", "reg.0x0110=1\n"},
                                           BadLine{"TooLarge", "mcu.0x11=0x100\n"},
                                           BadLine{"NotANumber", "mcu.0x11=loud\n"},
                                           BadLine{"Negative", "mcu.0x11=-1\n"},
                                           BadLine{"NoValue", "mcu.0x11\n"},
                                           BadLine{"Empty", "mcu.0x11=\n"},
                                           BadLine{"Huge", "mcu.0x11=99999999999999999999\n"}),
                         [](const ::testing::TestParamInfo<BadLine>& line) {
                           return std::string(line.param.name);
                         });

// A folder that does not exist yet counts as a first run: Load succeeds and the machine keeps its
// initial values, such as an earphone volume of 9.
TEST(AudioStateFile, MissingFileLeavesTheDefaults) {
  TempDir dir;
  devsim::SimAudioMachine machine(0);
  std::string error;
  EXPECT_TRUE(devsim::SimAudioStateFile(dir.path() + "/new").Load(machine, error));
  EXPECT_EQ(machine.registers->Register(devsim::kAudioRegEarphoneVolume), 9);
}

}  // namespace
