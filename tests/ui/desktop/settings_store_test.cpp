// The per-user settings store of both windows, on real INI files: where the file is, what is
// on disk after each write, how the numbers in a file read, and a file that is not a regular
// file.
#include "desktop/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mixer_core/mixer_settings.h"
#include "updater_settings/updater_options.h"

namespace desktop_test {
namespace {

// A fresh folder for the test's files, removed at the end.
class StoreFolder {
 public:
  StoreFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("desktop-store-" + std::to_string(::getpid()) + "-" + std::to_string(next_++))) {
    std::filesystem::create_directories(path_);
  }
  ~StoreFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

QString Path(const std::filesystem::path& file) {
  return QString::fromStdString(file.string());
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SettingsStore, EachProgramsFileIsTheOneQSettingsItselfWouldUse) {
  struct Row {
    std::string_view organisation;
    std::string_view application;
    const char* ending;
  };
  const Row rows[] = {
      {updater_settings::kStoreCompany, updater_settings::kStoreApplication,
       "/Qor UVC Applications/burnbox.ini"},
      {mixer::kSettingsFolder, mixer::kSettingsFile, "/SOFTWARE/PeloAudio.ini"},
  };
  for (const Row& row : rows) {
    const desktop::SettingsStore user(row.organisation, row.application);
    EXPECT_TRUE(user.FileName().endsWith(QLatin1String(row.ending)))
        << user.FileName().toStdString();
    EXPECT_EQ(user.FileName(),
              QSettings(QSettings::IniFormat, QSettings::UserScope,
                        QString::fromUtf8(row.organisation.data(),
                                          static_cast<qsizetype>(row.organisation.size())),
                        QString::fromUtf8(row.application.data(),
                                          static_cast<qsizetype>(row.application.size())))
                  .fileName());
  }
}

// Every write is on disk when the call returns, in the form the programs wrote before (burnbox
// its area choice in [Settings], tonebox its values at the top of the file), and the next
// start reads it back unchanged.
TEST(SettingsStore, EveryWriteIsOnDiskWhenTheCallReturnsAndReadsBackUnchanged) {
  struct Row {
    std::string_view section;
    std::string_view name;
    uint32_t value;
    const char* on_disk;
  };
  const Row rows[] = {
      {"Settings", "IsAccessAll", 1, "[Settings]\nIsAccessAll=1\n"},
      {"Settings", "IsAccessAll", 0, "[Settings]\nIsAccessAll=0\n"},
      {"", "AUX", 200, "[General]\nAUX=200\n"},
      {"", "HDCP", 0x7FFFFFFF, "[General]\nHDCP=2147483647\n"},
      {"", "MIC", 0xFFFFFFFF, "[General]\nMIC=4294967295\n"},
  };
  for (const Row& row : rows) {
    StoreFolder folder;
    const std::filesystem::path file = folder.File("store.ini");
    desktop::SettingsStore store(Path(file));
    EXPECT_FALSE(store.ReadValue(row.section, row.name).has_value());
    ASSERT_TRUE(store.WriteValue(row.section, row.name, row.value)) << row.name;
    EXPECT_EQ(Contents(file), row.on_disk) << "while the store is still open";
    EXPECT_EQ(store.ReadValue(row.section, row.name), row.value);
    desktop::SettingsStore next_start(Path(file));
    EXPECT_EQ(next_start.ReadValue(row.section, row.name), row.value) << row.name;
  }
}

TEST(SettingsStore, TheAreaChoiceOfTheUpdaterIsStoredAsOne) {
  StoreFolder folder;
  const std::filesystem::path file = folder.File("burnbox.ini");
  desktop::SettingsStore store(Path(file));
  ASSERT_TRUE(updater_settings::WriteIsAccessAll(store, true));
  EXPECT_EQ(Contents(file), "[Settings]\nIsAccessAll=1\n");
}

// Each call opens the file: a change another program made between two calls is seen.
TEST(SettingsStore, AChangeMadeByAnotherProgramIsSeenAtTheNextRead) {
  StoreFolder folder;
  const std::filesystem::path file = folder.File("store.ini");
  desktop::SettingsStore store(Path(file));
  ASSERT_TRUE(store.WriteValue("", "AUX", 3));
  EXPECT_EQ(store.ReadValue("", "AUX"), 3u);
  // Qt notices a change by the file's size or time stamp (to the millisecond): the other
  // program's file differs in size, so a change within the same millisecond is seen too.
  std::ofstream(file) << "AUX=19\n";
  EXPECT_EQ(store.ReadValue("", "AUX"), 19u);
  ASSERT_TRUE(store.WriteValue("", "MIC", 4));
  EXPECT_EQ(store.ReadValue("", "AUX"), 19u) << "a write keeps the other program's value";
}

// How a value in a file reads: everything either window wrote, and the numbers people write
// by hand. Leading zeros are decimal; "0x" is hexadecimal and "0b" binary; a negative number is
// its 32-bit two's complement; anything else, or a number outside 32 bits, is absent.
TEST(SettingsStore, NumbersInTheFileReadByOneRule) {
  struct Row {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Row rows[] = {
      {"0", 0u},
      {"1", 1u},
      {"4294967295", 0xFFFFFFFFu},
      {"  7  ", 7u},
      {"\"12\"", 12u},
      {"12 ; a comment", 12u},
      {"+5", 5u},
      {"010", 10u},
      {"08", 8u},
      {"00", 0u},
      {"0x10", 16u},
      {"0X1f", 31u},
      {"+0x10", 16u},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"0b101", 5u},
      {"-1", 0xFFFFFFFFu},
      {"-0", 0u},
      {"-0x10", 0xFFFFFFF0u},
      {"-2147483648", 0x80000000u},
      {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", 5u},
      {"@Variant(\\0\\0\\0\\x2\\xff\\xff\\xff\\xff)", 0xFFFFFFFFu},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"-2147483649", std::nullopt},
      {"-0x80000001", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"0b2", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"- 5", std::nullopt},
      {"0x-1", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"true", std::nullopt},
      {"abc", std::nullopt},
      {"5 apples", std::nullopt},
      {"1,2", std::nullopt},
  };
  StoreFolder folder;
  int number = 0;
  for (const Row& row : rows) {
    // A file of its own for each row: Qt keeps what it read of a file until its size or time
    // stamp changes, and two rows of one size may be written within one millisecond.
    const std::filesystem::path file = folder.File("store-" + std::to_string(++number) + ".ini");
    std::ofstream(file) << "[Settings]\nValue=" << row.text << "\n";
    desktop::SettingsStore store(Path(file));
    EXPECT_EQ(store.ReadValue("Settings", "Value"), row.value) << "Value=" << row.text;
  }
}

// A FIFO (or anything but a regular file) in place of the INI file would hold the window
// before it shows: it counts as absent, is never opened for reading, and standard error says
// so once, under the program's name.
TEST(SettingsStore, AFileThatIsNotARegularFileCountsAsAbsentAndIsSaidOnce) {
  struct Row {
    const char* what;
    bool (*make)(const std::filesystem::path&);
  };
  const Row rows[] = {
      {"a FIFO",
       [](const std::filesystem::path& file) { return ::mkfifo(file.c_str(), 0600) == 0; }},
      {"a folder",
       [](const std::filesystem::path& file) { return std::filesystem::create_directory(file); }},
  };
  for (const Row& row : rows) {
    StoreFolder folder;
    const std::filesystem::path file = folder.File("store.ini");
    ASSERT_TRUE(row.make(file)) << row.what;
    const auto type_before = std::filesystem::status(file).type();
    testing::internal::CaptureStderr();
    {
      desktop::SettingsStore store(Path(file));
      EXPECT_FALSE(store.ReadValue("Settings", "IsAccessAll").has_value());
      EXPECT_FALSE(updater_settings::WriteIsAccessAll(store, true));
      EXPECT_FALSE(store.WriteValue("", "AUX", 5));
      EXPECT_FALSE(store.ReadValue("Settings", "IsAccessAll").has_value());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "desktop_tests: " + file.string() + " is not a regular file";
    EXPECT_NE(said.find(line), std::string::npos) << row.what << ": " << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;
    EXPECT_EQ(std::filesystem::status(file).type(), type_before) << row.what << " left as it was";
  }
}

}  // namespace
}  // namespace desktop_test
