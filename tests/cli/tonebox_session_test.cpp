// tonebox-cli and the other programs on the machine: a device library another program holds
// reads as a busy device, not as a missing one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_process.h"
#include "vendorlib/library_lock.h"

namespace {

using cli_test::Finished;
using cli_test::RunToEnd;

class ToneboxSession : public cli_test::ScratchFolderTest {
 protected:
  ToneboxSession() : ScratchFolderTest("tonebox-session-") {}

  Finished Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {TONEBOX_CLI, "--simulate=type0", "--sim-dir", sim};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunToEnd(argv);
  }
};

TEST_F(ToneboxSession, ALibraryAnotherProgramHoldsIsABusyDevice) {
  ASSERT_EQ(Run({"status"}).status, 0);  // the folder exists and the device is found
  {
    // The library's lock of the simulated device lives in its state folder.
    const vendorlib::LibraryLock library(sim, std::make_shared<platform::RealClock>());
    const vendorlib::LibraryLock::Hold held = library.Acquire(0);
    ASSERT_TRUE(held);
    for (const char* command : {"status", "get"}) {
      std::vector<std::string> arguments{command};
      if (std::string(command) == "get") arguments.emplace_back("mic");
      const Finished busy = Run(arguments);
      EXPECT_EQ(busy.status, 1) << command << ": " << busy.err;
      EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
    }
  }
  EXPECT_EQ(Run({"get", "mic"}).status, 0);
}

}  // namespace
