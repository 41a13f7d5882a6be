#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>

int main(int argc, char** argv) {
  // Run headless unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The user's per-user lock (and state) is never touched: the state folder points into a
  // folder of this run, so runs beside each other do not meet there.
  char pattern[] = "/tmp/burnbox_ui_test_XXXXXX";
  const char* state = ::mkdtemp(pattern);
  if (state == nullptr) return 1;
  const std::string root = state;
  ::setenv("XDG_STATE_HOME", root.c_str(), 1);
  int status = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
