#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <filesystem>

int main(int argc, char** argv) {
  // The user's own settings are never touched: the configuration folder points into a folder
  // of this run.
  char pattern[] = "/tmp/desktop_test_XXXXXX";
  const char* home = ::mkdtemp(pattern);
  if (home == nullptr) return 1;
  const std::string root = home;
  std::filesystem::create_directories(root + "/config");
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);

  int status = 0;
  {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("desktop_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
