// How setting.cfg's bytes become UTF-8 texts: UTF-8 files as they are, 8-bit files (saved on
// Windows in code page 1252, or in the locale's single-byte set) decoded as a whole.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "updater_settings/config_reader.h"
#include "updater_settings/settings.h"
#include "updater_settings/text_decoding.h"
#include "updater_settings/updater_messages.h"
#include "updater_settings/updater_options.h"

namespace {

// "Größe geprüft" in UTF-8 and in Windows-1252 (and ISO-8859-1/-15, which agree on these).
constexpr const char* kUtf8Umlauts =
    "Gr\xC3\xB6\xC3\x9F"
    "e gepr\xC3\xBC"
    "ft";
constexpr const char* kCp1252Umlauts =
    "Gr\xF6\xDF"
    "e gepr\xFC"
    "ft";

struct DecodeCase {
  const char* name;
  std::string bytes;
  const char* locale_codeset;
  std::string utf8;
};

struct DecodeCaseName {
  template <typename Info>
  std::string operator()(const Info& test_info) const {
    return test_info.param.name;
  }
};

class DecodeSettingsTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSettingsTextTest, GivesTheTextInUtf8) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(updater_settings::DecodeSettingsText(c.bytes, c.locale_codeset), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeSettingsTextTest,
    ::testing::Values(
        // UTF-8 files are taken as they are, whatever the locale.
        DecodeCase{"Utf8UmlautsUnderUtf8Locale", std::string("msg=") + kUtf8Umlauts + "\r\n",
                   "UTF-8", std::string("msg=") + kUtf8Umlauts + "\r\n"},
        DecodeCase{"Utf8UmlautsUnderLatin9Locale", std::string("msg=") + kUtf8Umlauts + "\n",
                   "ISO-8859-15", std::string("msg=") + kUtf8Umlauts + "\n"},
        DecodeCase{"Utf8FourByteCharacterKept", "a=\xF0\x9F\x98\x80", "UTF-8",
                   "a=\xF0\x9F\x98\x80"},
        DecodeCase{"PureAscii", "USB_VID=0x1234\r\nFW_Overwrite=1\n", "ISO-8859-15",
                   "USB_VID=0x1234\r\nFW_Overwrite=1\n"},
        DecodeCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFUSB_VID=1\n", "UTF-8", "USB_VID=1\n"},
        DecodeCase{"ByteOrderMarkBeforeAn8BitFileDropped",
                   std::string("\xEF\xBB\xBFmsg=") + kCp1252Umlauts, "UTF-8",
                   std::string("msg=") + kUtf8Umlauts},
        // Not UTF-8, and the locale has no single-byte set: Windows-1252.
        DecodeCase{"Cp1252UmlautsUnderUtf8Locale", std::string("msg=") + kCp1252Umlauts + "\r\n",
                   "UTF-8", std::string("msg=") + kUtf8Umlauts + "\r\n"},
        DecodeCase{"Cp1252UmlautsUnderCLocale", std::string("msg=") + kCp1252Umlauts,
                   "ANSI_X3.4-1968", std::string("msg=") + kUtf8Umlauts},
        DecodeCase{"Cp1252PunctuationRow",
                   "\x80 \x84"
                   "a\x93 \x85 \x8A\x9F \x99",
                   "UTF-8",
                   "\xE2\x82\xAC \xE2\x80\x9E"
                   "a\xE2\x80\x9C \xE2\x80\xA6 \xC5\xA0\xC5\xB8 "
                   "\xE2\x84\xA2"},
        DecodeCase{"Cp1252UndefinedBytesAreC1Controls", "\x81\x8D\x8F\x90\x9D", "UTF-8",
                   "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        DecodeCase{"Cp1252UpperHalfIsLatin1", "\xA0\xA4\xFF", "UTF-8", "\xC2\xA0\xC2\xA4\xC3\xBF"},
        DecodeCase{"UnknownLocaleSetGivesCp1252", kCp1252Umlauts, "NO-SUCH-SET", kUtf8Umlauts},
        DecodeCase{"NoLocaleSetGivesCp1252", kCp1252Umlauts, "", kUtf8Umlauts},
        // A multi-byte locale set would read the two 8-bit letters as one character.
        DecodeCase{"MultiByteLocaleSetIsNotUsed",
                   "Gr\xF6\xDF"
                   "e",
                   "EUC-JP",
                   "Gr\xC3\xB6\xC3\x9F"
                   "e"},
        // One file, one decoding: UTF-8 parts of a file that is not UTF-8 throughout are read
        // as 8-bit text too.
        DecodeCase{"MixedFileDecodedWholeAs8Bit",
                   std::string("a=Gr\xC3\xB6\n") + "b=gepr\xFC" + "ft\n", "UTF-8",
                   "a=Gr\xC3\x83\xC2\xB6\nb=gepr\xC3\xBC"
                   "ft\n"},
        DecodeCase{"CutUtf8SequenceAtTheEnd", "a=Gr\xC3\xB6\xC3", "UTF-8",
                   "a=Gr\xC3\x83\xC2\xB6\xC3\x83"},
        DecodeCase{"OverlongFormIsNotUtf8", "a=\xC0\xAF", "UTF-8", "a=\xC3\x80\xC2\xAF"},
        DecodeCase{"SurrogateIsNotUtf8", "a=\xED\xA0\x80", "UTF-8",
                   "a=\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        // The locale's single-byte set, where it differs from Windows-1252.
        DecodeCase{"Latin9LocaleEuroSign", "msg=\xA4 5", "ISO-8859-15", "msg=\xE2\x82\xAC 5"},
        DecodeCase{"KoiLocale", "msg=\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R",
                   "msg=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        // A byte the locale's set leaves undefined (0xA5 in ISO-8859-3): the whole file is
        // read as Windows-1252 instead of showing a replacement character.
        DecodeCase{"ByteMissingFromLocaleSetGivesCp1252", "\xA5\xF6", "ISO-8859-3",
                   "\xC2\xA5\xC3\xB6"},
        DecodeCase{"EmptyFile", "", "UTF-8", ""}),
    DecodeCaseName());

TEST(SingleByteToUtf8, RefusesSetsThatAreNotSingleByteSetsWithAnUpperHalf) {
  EXPECT_EQ(updater_settings::SingleByteToUtf8("\xE9", "UTF-8"), std::nullopt);
  EXPECT_EQ(updater_settings::SingleByteToUtf8("\xE9", "EUC-JP"), std::nullopt);
  EXPECT_EQ(updater_settings::SingleByteToUtf8("\xE9", "ANSI_X3.4-1968"), std::nullopt);
  EXPECT_EQ(updater_settings::SingleByteToUtf8("\xE9", "UTF-16LE"), std::nullopt);
  EXPECT_EQ(updater_settings::SingleByteToUtf8("\xE9", "ISO-8859-1"), "\xC3\xA9");
}

// Sets LC_ALL for the life of the object and puts the earlier value back.
class ScopedLcAll {
 public:
  explicit ScopedLcAll(const char* value) {
    if (const char* earlier = std::getenv("LC_ALL")) earlier_ = earlier;
    ::setenv("LC_ALL", value, 1);
  }
  ~ScopedLcAll() {
    if (earlier_) {
      ::setenv("LC_ALL", earlier_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  ScopedLcAll(const ScopedLcAll&) = delete;
  ScopedLcAll& operator=(const ScopedLcAll&) = delete;

 private:
  std::optional<std::string> earlier_;
};

// The set comes from the user's environment, as the programs' setlocale would take it, even
// while the process itself still runs in the "C" locale.
TEST(UserLocaleCodeset, FollowsTheEnvironment) {
  {
    const ScopedLcAll utf8("C.UTF-8");
    EXPECT_EQ(updater_settings::UserLocaleCodeset(), "UTF-8");
  }
  {
    const ScopedLcAll plain("C");
    EXPECT_EQ(updater_settings::UserLocaleCodeset(), "ANSI_X3.4-1968");
  }
  {
    const ScopedLcAll missing("xx_XX.NOT-INSTALLED");
    EXPECT_EQ(updater_settings::UserLocaleCodeset(), "");
  }
}

// ---- setting.cfg files saved on Windows -----------------------------------------------------

class EightBitSettingsFileTest : public ::testing::Test {
 protected:
  EightBitSettingsFileTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "settings_decoding_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~EightBitSettingsFileTest() override {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  void Write(const std::string& content) const {
    std::ofstream(dir / "setting.cfg", std::ios::binary | std::ios::trunc) << content;
  }

  std::filesystem::path dir;
  updater_settings::Settings settings;
  // A locale without a single-byte set, so 8-bit files are read as Windows-1252.
  ScopedLcAll locale{"C.UTF-8"};
};

TEST_F(EightBitSettingsFileTest, MessagesComeOutInUtf8AndKeysAndNumbersReadAsBefore) {
  ASSERT_FALSE(dir.empty());
  Write(std::string("USB_VID=0x1234\r\nmsg_update_pass=") + kCp1252Umlauts +
        " \x84"
        "ok\x93\r\nFW_Overwrite=1\r\nmsg_usb_update_fail=\x80 9\r\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir),
            updater_settings::KeyValueReadStatus::kRead);
  using namespace updater_settings::messages;
  EXPECT_EQ(updater_settings::MessageText(settings, msg_update_pass),
            std::string(kUtf8Umlauts) + " \xE2\x80\x9Eok\xE2\x80\x9C");
  EXPECT_EQ(updater_settings::MessageText(settings, msg_usb_update_fail), "\xE2\x82\xAC 9");
  EXPECT_EQ(updater_settings::WantedVendorId(settings), 0x1234);
  EXPECT_EQ(updater_settings::FwOverwritePolicyFromSettings(settings),
            updater_settings::FwOverwritePolicy::kWarnBeforeDowngrade);
}

TEST_F(EightBitSettingsFileTest, ByteOrderMarkDoesNotHideTheFirstKey) {
  Write("\xEF\xBB\xBFUSB_VID=0x1234\nUSB_PID=0x5678\n");
  ASSERT_EQ(updater_settings::LoadSettings(settings, dir),
            updater_settings::KeyValueReadStatus::kRead);
  EXPECT_EQ(updater_settings::WantedVendorId(settings), 0x1234);
  EXPECT_EQ(updater_settings::WantedProductId(settings), 0x5678);
}

// The mixer merges the same files through the same reader.
TEST_F(EightBitSettingsFileTest, MergedFilesAreEachDecodedOnTheirOwn) {
  updater_settings::KeyValueTable table;
  Write(std::string("a=") + kCp1252Umlauts + "\n");
  ASSERT_EQ(updater_settings::MergeKeyValueFile(dir / "setting.cfg", table),
            updater_settings::KeyValueReadStatus::kRead);
  Write(std::string("\xEF\xBB\xBF"
                    "b=") +
        kUtf8Umlauts + "\n");
  ASSERT_EQ(updater_settings::MergeKeyValueFile(dir / "setting.cfg", table),
            updater_settings::KeyValueReadStatus::kRead);
  EXPECT_EQ(table.Value("a"), kUtf8Umlauts);
  EXPECT_EQ(table.Value("b"), kUtf8Umlauts);
}

}  // namespace
