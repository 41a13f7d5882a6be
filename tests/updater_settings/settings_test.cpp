/*
 * Pins down how "key=value" text becomes table entries, how those entries become numbers, messages
 * and updater options, and which files are refused. Checks of the rules merge text straight into a
 * table and ask the option functions about it, without touching the disk. Checks of file kinds,
 * size limits, warnings and reloading write a setting.cfg into a temporary directory of their own
 * and load it from there. Options that cannot be read from the table are expected to fall back to
 * a built-in default, and the last test writes to a settings store in memory instead.
 */
#include "updater_settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "updater_settings/config_reader.h"
#include "updater_settings/settings_store.h"
#include "updater_settings/updater_messages.h"
#include "updater_settings/updater_options.h"

namespace {

using updater_settings::KeyValueReadStatus;
using updater_settings::KeyValueTable;
using updater_settings::Settings;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Goes past the file reader: the bytes enter the table undecoded, and only the table is handed
// over, so warnings and bad values stay empty. Tests that need those must go through LoadSettings.
Settings FromText(std::string_view text) {
  Settings settings;
  updater_settings::MergeKeyValueLines(text, settings.table);
  return settings;
}

// Names the instances of a case table after the cases' `name` fields.
struct CaseName {
  // Being a template, the one functor serves every case struct that has a `name`. GoogleTest needs
  // these names to be unique within a suite and made of letters and digits.
  template <typename Info>
  std::string operator()(const Info& test_info) const {
    return test_info.param.name;
  }
};

// Compares the whole table, so an entry too many fails as well as a missing one. Entries come out
// in byte order of their keys, not in file order, and expected lists must be written that way:
// USB_PID stands before USB_VID even when the file has them the other way round.
Entries EntriesOf(const KeyValueTable& table) {
  return Entries(table.entries().begin(), table.entries().end());
}

// ---- Line reading -------------------------------------------------------------------------

struct LineCase {
  const char* name;
  // A std::string and not a plain pointer, because one case has a NUL byte inside its text.
  std::string text;
  Entries expected;
};

class LineReadingTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReadingTest, TableHoldsExactlyTheExpectedEntries) {
  KeyValueTable table;
  updater_settings::MergeKeyValueLines(GetParam().text, table);
  EXPECT_EQ(EntriesOf(table), GetParam().expected);
}

// A line ends at the line feed, together with one carriage return before it: "a=b\r\r\n" keeps
// "b\r". It is then split at its first equals sign, so "a=b\rc=d" is one entry with the value
// "b\rc=d". A value is tested for emptiness after the line end is gone, which is why "a=\r\n" adds
// nothing. The NUL case passes its length, 6, since the text would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineReadingTest,
    ::testing::Values(
        LineCase{"Plain", "USB_VID=0x1234\n", {{"USB_VID", "0x1234"}}},
        LineCase{"NothingTrimmed", "USB_VID = 0x1234\n", {{"USB_VID ", " 0x1234"}}},
        LineCase{"ValueKeepsLaterEquals",
                 "msg_update_pass=Done = please re-plug\n",
                 {{"msg_update_pass", "Done = please re-plug"}}},
        LineCase{"EmptyValueIgnored", "msg_update_pass=\n", {}},
        LineCase{
            "EmptyValueDoesNotClear", "FW_Overwrite=1\nFW_Overwrite=\n", {{"FW_Overwrite", "1"}}},
        LineCase{"LaterLineWins",
                 "FW_Overwrite=1\nUSB_PID=1\nFW_Overwrite=0\n",
                 {{"FW_Overwrite", "0"}, {"USB_PID", "1"}}},
        LineCase{"NoEqualsIgnored", "[Settings]\n# a remark\n\n", {}},
        LineCase{"NoCommentSyntax", "#USB_VID=1\n;x=2\n", {{"#USB_VID", "1"}, {";x", "2"}}},
        LineCase{"CrLfLineEnd",
                 "USB_VID=0x1234\r\nUSB_PID=7\r\n",
                 {{"USB_PID", "7"}, {"USB_VID", "0x1234"}}},
        LineCase{"OnlyOneCrBelongsToLineEnd", "a=b\r\r\n", {{"a", "b\r"}}},
        LineCase{"LoneCrIsText", "a=b\rc=d\n", {{"a", "b\rc=d"}}},
        LineCase{"LastLineWithoutLineFeed", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        LineCase{"CrAtEndOfFileBelongsToTheLineEnd", "a=1\r", {{"a", "1"}}},
        LineCase{"CrLfFileWithoutFinalLineFeed",
                 "a=1\r\nFW_Overwrite=0\r",
                 {{"FW_Overwrite", "0"}, {"a", "1"}}},
        LineCase{"EmptyKey", "=value\n", {{"", "value"}}},
        LineCase{"OnlyCrAfterEquals", "a=\r\n", {}},
        LineCase{"NulBytesKept", std::string("a=b\0c\n", 6), {{"a", std::string("b\0c", 3)}}},
        LineCase{"EmptyText", "", {}}),
    CaseName());

// Merging adds to the table and does not clear it: Earphone_Volume goes from 9 to 20, while
// MIC_Volume, absent from the second text, keeps its 3.
TEST(LineReadingMerge, EarlierKeysStayWhenMergedAgain) {
  KeyValueTable table;
  updater_settings::MergeKeyValueLines("MIC_Volume=3\nEarphone_Volume=9\n", table);
  updater_settings::MergeKeyValueLines("Earphone_Volume=20\n", table);
  EXPECT_EQ(EntriesOf(table), (Entries{{"Earphone_Volume", "20"}, {"MIC_Volume", "3"}}));
}

// ---- Numbers ------------------------------------------------------------------------------

struct NumberCase {
  const char* name;
  std::string text;
  int base;
  // Zero lets the prefix of the text choose between octal, decimal and hexadecimal, as it does for
  // strtol.
  std::optional<uint32_t> as_unsigned;
  std::optional<int32_t> as_signed;
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

// Both parsers read every text, so each case also shows where their ranges part: 0xFFFFFFFF fits
// only the unsigned one and -1 only the signed one. An empty optional means the text was refused.
TEST_P(NumberTest, ReadsLikeTheCLibraryWithOverflowAndGarbageRefused) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(updater_settings::ParseUnsignedNumber(c.text, c.base), c.as_unsigned);
  EXPECT_EQ(updater_settings::ParseSignedNumber(c.text, c.base), c.as_signed);
}

constexpr std::nullopt_t kNone = std::nullopt;

// With base 0, "011064" is octal: 4096 + 512 + 48 + 4 = 4660; with base 10 the same text is 11064.
// Reading stops at the first character that is no digit, so "09" and "0x" both give the 0 in
// front. Out of range is refused and not clamped or wrapped: "-1" gives no unsigned number, where
// strtoul would return a huge one. Base 7 is refused although "12" would be valid in it.
INSTANTIATE_TEST_SUITE_P(
    Rules, NumberTest,
    ::testing::Values(
        NumberCase{"Hex", "0x1234", 0, 0x1234u, 0x1234},
        NumberCase{"HexUpperPrefix", "0X1e4E", 0, 0x1E4Eu, 0x1E4E},
        NumberCase{"Decimal", "4660", 0, 4660u, 4660},
        NumberCase{"Octal", "011064", 0, 4660u, 4660},
        NumberCase{"LeadingWhiteSpace", " \t\v\f\r0x1234", 0, 0x1234u, 0x1234},
        NumberCase{"StopsAtFirstForeignCharacter", "12abc", 0, 12u, 12},
        NumberCase{"StopsAtSpace", "7 8", 0, 7u, 7}, NumberCase{"OctalStopsAtNine", "09", 0, 0u, 0},
        NumberCase{"HexPrefixWithoutDigitReadsZero", "0xg", 0, 0u, 0},
        NumberCase{"BarePrefixReadsZero", "0x", 0, 0u, 0},
        NumberCase{"NotANumber", "abc", 0, kNone, kNone}, NumberCase{"Empty", "", 0, kNone, kNone},
        NumberCase{"OnlyWhiteSpace", "   ", 0, kNone, kNone},
        NumberCase{"SignWithoutDigits", "- 5", 0, kNone, kNone},
        NumberCase{"Negative", "-1", 0, kNone, -1}, NumberCase{"NegativeZero", "-0", 0, 0u, 0},
        NumberCase{"Plus", "+7", 0, 7u, 7},
        NumberCase{"UnsignedMax", "0xFFFFFFFF", 0, 0xFFFFFFFFu, kNone},
        NumberCase{"UnsignedOverflow", "4294967296", 0, kNone, kNone},
        NumberCase{"HugeOverflow", "999999999999999999999999999999", 0, kNone, kNone},
        NumberCase{"SignedMax", "2147483647", 0, 2147483647u, 2147483647},
        NumberCase{"SignedMin", "-2147483648", 0, kNone, INT32_MIN},
        NumberCase{"SignedUnderflow", "-2147483649", 0, kNone, kNone},
        NumberCase{"DecimalBaseKeepsLeadingZero", "011064", 10, 11064u, 11064},
        NumberCase{"DecimalBaseStopsAtX", "0x10", 10, 0u, 0},
        NumberCase{"HexBaseWithoutPrefix", "1e4e", 16, 0x1E4Eu, 0x1E4E},
        NumberCase{"HexBaseWithPrefix", "0x7101", 16, 0x7101u, 0x7101},
        NumberCase{"UnsupportedBase", "12", 7, kNone, kNone}),
    CaseName());

// ---- setting.cfg as a file ------------------------------------------------------------------

class SettingsFileTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X characters, so it needs a buffer it may change. If it
  // fails, `dir` stays empty, which the destructor checks before it removes anything.
  SettingsFileTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "settings_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~SettingsFileTest() override {
    // The overload with an error code does not report failure by throwing, and an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path File() const { return dir / "setting.cfg"; }
  void Write(const std::string& content) const {
    // Binary mode keeps the written line ends byte for byte, and truncation drops the content of
    // an earlier Write. The temporary stream closes at the end of the statement, so the file is
    // complete before a test loads it.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << content;
  }

  std::filesystem::path dir;
  Settings settings;
};

// A missing file has its own status, apart from an unreadable one, and every option then gives its
// default. The message loop runs over the whole table, so a message added later is covered too.
TEST_F(SettingsFileTest, NoFileGivesEveryDefault) {
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kMissing);
  EXPECT_TRUE(settings.table.empty());
  EXPECT_EQ(updater_settings::WantedVendorId(settings), updater_settings::kDefaultVendorId);
  EXPECT_EQ(updater_settings::WantedProductId(settings), updater_settings::kDefaultProductId);
  EXPECT_EQ(updater_settings::BurnAreaFromSettings(settings), updater_settings::BurnAreaFor(0));
  EXPECT_EQ(updater_settings::FwOverwritePolicyFromSettings(settings),
            updater_settings::FwOverwritePolicy::kOfferNewerOnly);
  EXPECT_FALSE(updater_settings::ShowBootCodeVersion(settings));
  for (const auto& message : updater_settings::kMessageTable) {
    EXPECT_EQ(updater_settings::MessageText(settings, message), message.fallback);
  }
}

TEST_F(SettingsFileTest, ReadFromDirectoryOrFileAndReplacedOnReload) {
  Write("USB_VID=0x1234\nmsg_update_pass=Done\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kRead);
  EXPECT_EQ(updater_settings::WantedVendorId(settings), 0x1234);
  // The new content no longer has USB_VID or the message. Both must vanish from the table, because
  // loading replaces what an earlier load left, unlike merging. The second load also names the
  // file itself where the first named its directory.
  Write("USB_PID=0x5678\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, File()), KeyValueReadStatus::kRead);
  EXPECT_EQ(EntriesOf(settings.table), (Entries{{"USB_PID", "0x5678"}}));
}

TEST_F(SettingsFileTest, WriteProtectedFileIsStillRead) {
  Write("FW_Overwrite=1\n");
  // A reader that asked for write access as well would be turned away here, unless the tests run
  // as root. The directory itself stays writable, so the cleanup still works.
  ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
  EXPECT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kRead);
  EXPECT_EQ(updater_settings::SettingText(settings, "FW_Overwrite"), "1");
}

TEST_F(SettingsFileTest, NonRegularFilesAreRefusedWithoutBlocking) {
  std::filesystem::create_directory(File());
  EXPECT_EQ(updater_settings::MergeKeyValueFile(File(), settings.table),
            KeyValueReadStatus::kNotRegularFile);
  std::filesystem::remove(File());
  // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does so
  // here, so a reader that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  EXPECT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kNotRegularFile);
  EXPECT_TRUE(settings.table.empty());
}

// Only keys the updater knows are reported, so "Other key =x" passes silently, and the repeated
// Boot_code_ver line gives one warning, not two.
TEST_F(SettingsFileTest, WhiteSpaceAroundAKeyTheUpdaterReadsIsToldOncePerKey) {
  Write(
      "USB_VID = 0x1234\nBoot_code_ver= 1\nmsg_update_pass=Done \nOther key =x\n"
      "USB_PID=0x5678\nBoot_code_ver= 1\nFW_Overwrite= 0\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kRead);
  // Each entry holds the key as written, the key without its white space and the value as written.
  // The flag is true only for USB_VID, where the key itself carries the space. The order is the
  // table's, with capitals before small letters.
  const std::vector<updater_settings::SettingsWarning> expected = {
      {"Boot_code_ver", "Boot_code_ver", " 1", false},
      {"USB_VID ", "USB_VID", " 0x1234", true},
      {"msg_update_pass", "msg_update_pass", "Done ", false},
  };
  EXPECT_EQ(settings.warnings, expected);
  // A policy with white space around it is none of the policies: told once, as a bad value.
  const std::vector<updater_settings::BadSetting> bad = {{"FW_Overwrite", " 0", 7}};
  // The 7 agrees with the place of FW_Overwrite in the text above, where it is the seventh line.
  EXPECT_EQ(settings.bad_values, bad);
  // The file was read, so it is not unreadable, yet its content makes it unusable. The two
  // questions have to be asked separately.
  EXPECT_FALSE(settings.Unreadable());
  EXPECT_TRUE(settings.Unusable());
  // The second load must also drop the warnings and the bad value of the first, or the settings
  // would stay unusable after the file was corrected.
  Write("USB_VID=0x1234\r\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kRead);
  EXPECT_TRUE(settings.warnings.empty()) << "a CRLF line end is no white space";
  EXPECT_FALSE(settings.Unusable());
}

// A link whose target is gone was put there by someone: it is a file that cannot be read, not
// a missing one whose defaults apply.
TEST_F(SettingsFileTest, ADanglingLinkIsUnreadableNotMissing) {
  // The target is never created. A check that follows links, as std::filesystem::exists does,
  // would find nothing here and take the file for missing.
  std::filesystem::create_symlink(dir / "gone.cfg", File());
  EXPECT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kUnreadable);
  EXPECT_TRUE(settings.Unreadable());
}

TEST_F(SettingsFileTest, OversizedFileIsRefusedAndOldTableLeftAlone) {
  Write("a=1\n");
  KeyValueTable table;
  ASSERT_EQ(updater_settings::MergeKeyValueFile(File(), table), KeyValueReadStatus::kRead);
  // The value alone is as long as the limit, and "b=" and the line feed make the file three bytes
  // too large. It is refused as a whole: no shortened "b" may turn up in the table, and "a" from
  // the earlier merge stays.
  Write("b=" + std::string(updater_settings::kMaxKeyValueFileSize, 'x') + "\n");
  EXPECT_EQ(updater_settings::MergeKeyValueFile(File(), table), KeyValueReadStatus::kTooLarge);
  EXPECT_EQ(EntriesOf(table), (Entries{{"a", "1"}}));
}

TEST_F(SettingsFileTest, HugeLineAndBinaryGarbageAreReadWithoutHarm) {
  // Leaves 8192 bytes below the limit: 4096 go to the garbage and 29 to the keys, equals signs,
  // line feeds and the short value. The file thus stays 4067 bytes under the size at which it
  // would be refused.
  const std::string long_value(updater_settings::kMaxKeyValueFileSize - 8192, 'v');
  // The fixed seed gives the same garbage on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string garbage(4096, '\0');
  for (char& byte : garbage) byte = static_cast<char>(random() & 0xFF);
  // The line feed after the garbage closes its last line; without it the message key would become
  // part of that line. The two bytes given for USB_VID are no number, so its default must apply.
  Write(garbage + "\nmsg_update_pass=" + long_value + "\nUSB_VID=\x01\xFF\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir), KeyValueReadStatus::kRead);
  EXPECT_EQ(updater_settings::SettingText(settings, "msg_update_pass"), long_value);
  EXPECT_EQ(updater_settings::WantedVendorId(settings), updater_settings::kDefaultVendorId);
}

// ---- Messages ------------------------------------------------------------------------------

TEST(MessageText, BuiltInTextsOfEveryMessage) {
  // Order counts as well as wording, since both lists are compared entry by entry. Adding,
  // removing or moving a message in kMessageTable means changing this list too.
  const Entries expected = {
      {"msg_usb_port_2", "Please run FW update tool on USB 3.0 port."},
      {"msg_usb_port_3_Standby_Mode", "Don't run any preview software during updating firmware."},
      {"msg_usb_port_3_Working_Mode", "Please close your preview software, such as OBS."},
      {"msg_update_uptodate", "The firmware are up-to-date already."},
      {"msg_update_pass", "The entire flash has been updated, please re-plug the device."},
      {"msg_usb_update_fail", "The firmware update of USB is failed."},
      {"msg_mcu_update_fail", "The firmware update of MCU is failed."},
  };
  Entries table;
  for (const auto& message : updater_settings::kMessageTable) {
    table.emplace_back(message.key, message.fallback);
  }
  EXPECT_EQ(table, expected);
}

TEST(MessageText, FileTextReplacesFallbackOnlyWhenNotEmpty) {
  // The space in "msg_usb_port_2 =x" makes it a different key, so that message keeps its built-in
  // text, as does the one with an empty value. The byte \xC4 comes back unchanged because this
  // path does no decoding.
  const Settings settings = FromText(
      "msg_update_pass=Done = please re-plug\nmsg_usb_update_fail=\nmsg_usb_port_2 =x\n"
      "msg_mcu_update_fail=\xC4nderung\n");
  using namespace updater_settings::messages;
  EXPECT_EQ(updater_settings::MessageText(settings, msg_update_pass), "Done = please re-plug");
  EXPECT_EQ(updater_settings::MessageText(settings, msg_usb_update_fail),
            msg_usb_update_fail.fallback);
  EXPECT_EQ(updater_settings::MessageText(settings, msg_usb_port_2), msg_usb_port_2.fallback);
  EXPECT_EQ(updater_settings::MessageText(settings, msg_mcu_update_fail), "\xC4nderung");
  // This form takes a bare key and its own fallback, for a text that is not in the table.
  EXPECT_EQ(updater_settings::MessageText(settings, "other", "fallback"), "fallback");
}

// ---- Keys of the updater ----------------------------------------------------------------------

struct UsbIdCase {
  const char* name;
  const char* text;
  std::optional<uint16_t> vendor_id;  // nullopt: the built-in default
};

class UsbIdTest : public ::testing::TestWithParam<UsbIdCase> {};

TEST_P(UsbIdTest, VendorAndProductIdFromFile) {
  const UsbIdCase& c = GetParam();
  // The same text goes under both keys, so one expected number serves both ids. Where the text is
  // refused, each id falls back to its own default.
  const Settings settings =
      FromText(std::string("USB_VID=") + c.text + "\nUSB_PID=" + c.text + "\n");
  EXPECT_EQ(updater_settings::WantedVendorId(settings),
            c.vendor_id.value_or(updater_settings::kDefaultVendorId));
  EXPECT_EQ(updater_settings::WantedProductId(settings),
            c.vendor_id.value_or(updater_settings::kDefaultProductId));
}

// "0x12345" needs 17 bits and is refused, not cut down to 0x2345. Zero is an ordinary value and
// does not mean that the default applies.
INSTANTIATE_TEST_SUITE_P(Rules, UsbIdTest,
                         ::testing::Values(UsbIdCase{"Hex", "0x1234", 0x1234},
                                           UsbIdCase{"Decimal", "4660", 0x1234},
                                           UsbIdCase{"Octal", "011064", 0x1234},
                                           UsbIdCase{"Zero", "0", 0},
                                           UsbIdCase{"MoreThan16Bits", "0x12345", std::nullopt},
                                           UsbIdCase{"NotANumber", "vid", std::nullopt},
                                           UsbIdCase{"Negative", "-1", std::nullopt}),
                         CaseName());

// These cases have no name, so GoogleTest numbers them and the test prints the line on failure.
// The flags stand in the order in which BurnAreaSelection is filled below.
struct AreaCase {
  const char* line;
  bool entire, other, firmware, private_data, customized, boxes_enabled;
};

class BurnAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(BurnAreaTest, SelectionFromFile) {
  const AreaCase& c = GetParam();
  const updater_settings::BurnAreaSelection expected{c.entire,       c.other,      c.firmware,
                                                     c.private_data, c.customized, c.boxes_enabled};
  EXPECT_EQ(updater_settings::BurnAreaFromSettings(FromText(c.line)), expected) << c.line;
}

// Areas 1 to 4 trade the entire flash for single parts: 2 and 4 add the customized part, 3 and 4
// the private data. The boxes are enabled for every readable number except 0, so 7 and -1 select
// the entire flash with the boxes enabled. Text that is no number, or too large for one, counts as
// 0, the same as a missing key.
INSTANTIATE_TEST_SUITE_P(
    Table, BurnAreaTest,
    ::testing::Values(AreaCase{"", true, false, false, false, false, false},
                      AreaCase{"USB_Burn_Area=0", true, false, false, false, false, false},
                      AreaCase{"USB_Burn_Area=1", false, true, true, false, false, true},
                      AreaCase{"USB_Burn_Area=2", false, true, true, false, true, true},
                      AreaCase{"USB_Burn_Area=3", false, true, true, true, false, true},
                      AreaCase{"USB_Burn_Area=0x4", false, true, true, true, true, true},
                      AreaCase{"USB_Burn_Area=7", true, false, false, false, false, true},
                      AreaCase{"USB_Burn_Area=-1", true, false, false, false, false, true},
                      AreaCase{"USB_Burn_Area=all", true, false, false, false, false, false},
                      AreaCase{"USB_Burn_Area=99999999999", true, false, false, false, false,
                               false}));

TEST(FwOverwritePolicy, ExactTextDecides) {
  using updater_settings::FwOverwritePolicy;
  // The value is compared as text and not as a number: "01" and "1 " would both read as 1, yet
  // they give kNoVersionCheck like any unknown value. Only a missing key falls back to the policy
  // of "0".
  const std::vector<std::pair<const char*, FwOverwritePolicy>> cases = {
      {"", FwOverwritePolicy::kOfferNewerOnly},
      {"FW_Overwrite=0", FwOverwritePolicy::kOfferNewerOnly},
      {"FW_Overwrite=1", FwOverwritePolicy::kWarnBeforeDowngrade},
      {"FW_Overwrite=1\nFW_Overwrite=0", FwOverwritePolicy::kOfferNewerOnly},
      {"FW_Overwrite=01", FwOverwritePolicy::kNoVersionCheck},
      {"FW_Overwrite=1 ", FwOverwritePolicy::kNoVersionCheck},
      {"FW_Overwrite=2", FwOverwritePolicy::kNoVersionCheck},
  };
  for (const auto& [text, policy] : cases) {
    EXPECT_EQ(updater_settings::FwOverwritePolicyFromSettings(FromText(text)), policy) << text;
  }
}

TEST(BootCodeVersion, ReadAsDecimal) {
  // Any number other than zero shows the version, even -3. Base 10 decides two cases: "010" is
  // ten, and "0x10" stops at the x and reads 0, where a base taken from the prefix would give 16
  // and show it.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Boot_code_ver=1", true},
      {"Boot_code_ver=0", false},
      {"Boot_code_ver=010", true},
      {"Boot_code_ver=0x10", false},
      {"Boot_code_ver=-3", true},
      {"Boot_code_ver=yes", false},
      {"", false},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(updater_settings::ShowBootCodeVersion(FromText(text)), shown) << text;
  }
}

TEST(IsAccessAll, WrittenUnderSettingsSection) {
  updater_settings::MemorySettingsStore store;
  ASSERT_TRUE(updater_settings::WriteIsAccessAll(store, true));
  EXPECT_EQ(store.ReadValue("Settings", "IsAccessAll"), 1u);
  ASSERT_TRUE(updater_settings::WriteIsAccessAll(store, false));
  EXPECT_EQ(store.ReadValue("Settings", "IsAccessAll"), 0u);
  // The second write replaced the first value and added no entry of its own. The section is part
  // of the address, so the same name under "Other" finds nothing.
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.ReadValue("Other", "IsAccessAll"), std::nullopt);
}

}  // namespace
