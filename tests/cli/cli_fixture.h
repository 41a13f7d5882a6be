#pragma once

// The folder every terminal-tool test works in: fresh for each test, named by the suite's
// prefix, the process and the test, and removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace cli_test {

class ScratchFolderTest : public ::testing::Test {
 protected:
  // `prefix` starts the folder's name ("burnbox-misuse-", ...).
  explicit ScratchFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          (prefix_ + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    sim = (dir / "sim").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;  // this test's folder
  std::string sim;            // the simulated device's state folder inside it

 private:
  std::string prefix_;
};

}  // namespace cli_test
