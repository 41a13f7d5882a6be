#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

#include "audio/audio_context.h"
#include "audio/audio_detect.h"
#include "devsim/audio_variants.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/support/vendorlib_fixture.h"

namespace testing_support {

// The two HID identities the tests configure: a bridge chip maker's pair and the product's own.
constexpr audio::HidIdentity kMakerIdentity{0x0B1A, 0x3001};
constexpr audio::HidIdentity kProductIdentity{0x1E4E, 0x7101};
constexpr std::array<audio::HidIdentity, 2> kTestIdentities{kMakerIdentity, kProductIdentity};

// Decides the library calls' waits at once: every worker is waited for to its end (so nothing
// runs late), and the chosen ones count as abandoned at their time limit, as a device that
// answers too late makes them.
class ScriptedWorkerWaiter final : public vendorlib::WorkerWaiter {
 public:
  bool WaitFor(const std::shared_future<void>& finished, uint32_t) override {
    finished.wait();
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (time_outs_ > 0) {
      --time_outs_;
      return false;
    }
    return true;
  }

  // The next `count` calls after `skip` more run out of time.
  void TimeOutNext(int count, int skip = 0) {
    skip_ = skip;
    time_outs_ = count;
  }

 private:
  std::atomic<int> skip_{0};
  std::atomic<int> time_outs_{0};
};

// The audio layer on the simulated machine of one variant, in virtual time.
struct AudioHarness {
  explicit AudioHarness(int type, const devsim::SimAudioMachineOptions& options = {})
      : sim(std::make_shared<devsim::SimAudioMachine>(type, options)) {
    audio = std::make_unique<audio::AudioContext>(audio::AudioEnvironment{
        sim->Hid(), sim->Video(), sim->Usb(), clock, sink, lock_dir.path(), waiter});
  }

  // Finds the device as the mixer does, with the test identities.
  bool Find() { return audio::FindAudioDevice(*audio, kTestIdentities); }

  TempDir lock_dir;
  std::shared_ptr<devsim::SimAudioMachine> sim;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::shared_ptr<platform::RecordingDebugSink> sink =
      std::make_shared<platform::RecordingDebugSink>();
  std::shared_ptr<ScriptedWorkerWaiter> waiter = std::make_shared<ScriptedWorkerWaiter>();
  std::unique_ptr<audio::AudioContext> audio;
};

// Options of a type-6 machine whose bridge answers to `identity`.
inline devsim::SimAudioMachineOptions BridgeAt(audio::HidIdentity identity) {
  devsim::SimAudioMachineOptions options;
  options.bridge_vendor_id = identity.vendor_id;
  options.bridge_product_id = identity.product_id;
  return options;
}

}  // namespace testing_support
