/*
 * Exercises loading, opening, searching and dumping of firmware image files against real files on
 * disk. Each test works in its own temporary directory and shares one FirmwareFile with the
 * functions it calls, so one call's effect on the open handle, data, length and path is visible to
 * the next. Loading goes path to open file to memory, and releasing drops handle and data but
 * keeps the path. The dump tests put a sink on the same open file and check how many bytes each
 * append accepted and what the view was told.
 */
#include "firmware/firmware_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "devsim/synthetic_images.h"
#include "firmware/dump_file.h"
#include "firmware/firmware_search.h"
#include "firmware/versions.h"
#include "platform/debug_sink.h"
#include "tests/support/recording_update_view.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end of the test.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string and is read
    // back afterwards as the real directory name.
    std::string pattern = (fs::temp_directory_path() / "firmware-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }
  // The write is checked with EXPECT because the fatal ASSERT macros need a function that returns
  // void.
  std::string Make(const std::string& name, const std::vector<uint8_t>& bytes) const {
    EXPECT_TRUE(devsim::WriteImageFile(PathOf(name), bytes));
    return PathOf(name);
  }

  fs::path dir;
  platform::RecordingDebugSink debug;
  firmware::FirmwareFile file;
};

TEST_F(TempDirTest, LoadReadsTheWholeFileAndKeepsItOpen) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  const std::string path = Make("image.bin", bytes);
  EXPECT_EQ(firmware::LoadFirmwareFile(file, path, &debug), 5u);
  EXPECT_EQ(file.length, 5u);
  // The buffer is one longer than the length: five bytes in the file give six elements, while
  // file.length stays 5.
  EXPECT_EQ(file.data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0})) << "content and one zero byte";
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.path, path);
  EXPECT_TRUE(debug.Contains("FileSize READ = [0] [5]\n"));

  firmware::ReleaseFirmwareFile(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.data.empty());
  EXPECT_EQ(file.length, 0u);
  EXPECT_EQ(file.path, path) << "the path stays";
}

TEST_F(TempDirTest, LoadingAMissingFileReadsNothingAndCreatesNothing) {
  const std::string path = PathOf("missing.hex");
  EXPECT_EQ(firmware::LoadFirmwareFile(file, path, &debug), 0u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.data.empty());
  EXPECT_FALSE(fs::exists(path));
  // The third argument selects reading (true) or writing (false). The result is an errno value,
  // with 0 for success, and reading must not create the file.
  EXPECT_EQ(firmware::OpenFirmwareFile(file, path, true, &debug), ENOENT);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TempDirTest, LoadingADirectoryReadsNothing) {
  fs::create_directory(dir / "folder.hex");
  EXPECT_EQ(firmware::LoadFirmwareFile(file, PathOf("folder.hex"), &debug), 0u);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TempDirTest, LoadingAnotherFileReleasesTheFirst) {
  const std::string first = Make("a.bin", {1, 2, 3});
  const std::string second = Make("b.bin", {9});
  ASSERT_EQ(firmware::LoadFirmwareFile(file, first, &debug), 3u);
  ASSERT_EQ(firmware::LoadFirmwareFile(file, second, &debug), 1u);
  // Two elements, not four: the second load replaces the buffer of the first instead of appending
  // to it.
  EXPECT_EQ(file.data, (std::vector<uint8_t>{9, 0}));
  EXPECT_EQ(file.path, second);
}

TEST_F(TempDirTest, OpeningForWritingTruncatesAndAnOpenFileStaysOpen) {
  const std::string path = Make("dump.hex", {1, 2, 3});
  ASSERT_EQ(firmware::OpenFirmwareFile(file, path, false, &debug), 0);
  // Three bytes went in through Make; opening for writing alone brings the size to 0, before
  // anything is appended.
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_TRUE(debug.Contains("FileSize WRITE = [0] [0]\n"));
  // The call reports success although nothing was opened, so a caller that wants another file has
  // to release the current one first.
  EXPECT_EQ(firmware::OpenFirmwareFile(file, PathOf("other.hex"), false, &debug), 0)
      << "already open: no-op";
  EXPECT_FALSE(fs::exists(PathOf("other.hex")));
  EXPECT_EQ(file.path, path);
}

TEST_F(TempDirTest, ShortImagesLoadWithEmptyVersions) {
  firmware::LoadFirmwareFile(file, Make("short.hex", std::vector<uint8_t>(100, 'A')), &debug);
  EXPECT_EQ(firmware::UsbImageVersion(file.Bytes()), "");
  // The version's second byte sits at 0x801, one past this image. The buffer does hold a zero
  // there, so a reader that went by the buffer instead of Bytes() would answer "00.01".
  firmware::LoadFirmwareFile(file, Make("short.bin", std::vector<uint8_t>(0x801, 1)), &debug);
  EXPECT_EQ(firmware::McuImageVersion(file.Bytes()), "") << "the trailing zero byte is not image";
}

TEST_F(TempDirTest, SearchTakesTheFirstMatchByNameAndSaysWhichWereNotTaken) {
  EXPECT_FALSE(firmware::FindFirmwareFiles(dir.string()).usb_image_found);
  // Made in an order that is not the name order, so that the listing's order cannot pass
  // for it by chance as often.
  for (const char* name : {"two.bin", "Three.bin", "one.bin", "four.BIN"}) Make(name, {1});
  Make("notes.txt", {3});
  fs::create_directory(dir / "folder.hex");
  auto found = firmware::FindFirmwareFiles(dir.string());
  EXPECT_FALSE(found.usb_image_found) << "a directory is no image";
  ASSERT_TRUE(found.mcu_image_found);
  EXPECT_EQ(found.mcu_image_name, "four.BIN") << "the first by name, letter case aside";
  EXPECT_EQ(found.mcu_image_path, PathOf("four.BIN"));
  // Plain byte order would put Three.bin first, since 'T' sorts before 'f'. Ignoring case gives
  // four, one, Three, two.
  EXPECT_EQ(found.mcu_images_not_taken,
            (std::vector<std::string>{"one.bin", "Three.bin", "two.bin"}));
  EXPECT_EQ(updater_texts::ProblemsText(firmware::SeveralImagesNotice(found)),
            "Several *.bin images are in the folder: four.BIN is used, one.bin, Three.bin, two.bin "
            "are not.");

  Make("IMAGE.HEX", {4});
  found = firmware::FindFirmwareFiles(dir.string());
  EXPECT_TRUE(found.usb_image_found);
  EXPECT_EQ(found.usb_image_name, "IMAGE.HEX");
  EXPECT_TRUE(found.usb_images_not_taken.empty());
  // A folder that does not exist is an empty result, not an exception.
  EXPECT_FALSE(firmware::FindFirmwareFiles(PathOf("absent")).mcu_image_found);
}

TEST_F(TempDirTest, DumpSinkAppendsToTheOpenDumpFile) {
  testing_support::RecordingUpdateView view;
  const std::string path = PathOf("dump.hex");
  ASSERT_EQ(firmware::OpenFirmwareFile(file, path, false, &debug), 0);
  firmware::DumpFileSink sink(file, view);
  const std::vector<uint8_t> a = {1, 2, 3}, b = {4, 5};
  EXPECT_EQ(sink.Append(a), 3u);
  EXPECT_EQ(sink.Append(b), 2u);
  // Releasing closes the file before it is read back, and also sets up the last check: the sink
  // works through the same FirmwareFile, so it then finds no open file.
  firmware::ReleaseFirmwareFile(file);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(sink.Append(a), 0u) << "no file open";
}

TEST_F(TempDirTest, AFullDiskStopsTheDumpWithTheWarning) {
  // On Linux this device opens normally but fails every write with "no space left", which stands
  // for a full disk without filling one.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  testing_support::RecordingUpdateView view;
  ASSERT_EQ(firmware::OpenFirmwareFile(file, "/dev/full", false, &debug), 0);
  firmware::DumpFileSink sink(file, view);
  const std::vector<uint8_t> bytes(4096, 7);
  // A failed append accepts 0 bytes, the same answer as with no file open; the difference is the
  // single warning in the view.
  EXPECT_EQ(sink.Append(bytes), 0u);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].kind, updater_texts::MessageKind::kWarning);
  EXPECT_EQ(view.messages[0].title, "Dump Filter failure");
  EXPECT_EQ(view.messages[0].text,
            "The disk containing dump file has run out of space, so the dump filter has been "
            "stopped.\r\n\r\n"
            "You must set a new dump file name or restart the graph to clear this filter error.");
}

}  // namespace
