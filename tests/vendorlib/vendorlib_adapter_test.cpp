// The adapter: workers with time limits (in virtual time), discarded late results, and the
// custom-command buffers.
#include <gtest/gtest.h>

#include <thread>

#include "devsim/xu_video_device.h"
#include "tests/support/vendorlib_fixture.h"

namespace {

using testing_support::LibraryHarness;
using testing_support::SimWorkerWaiter;
using Bytes = std::vector<uint8_t>;
using vendorlib::kEFail;
using vendorlib::kSOk;

// Spins (yielding) until `done` holds; false when it never does. No sleeping.
template <typename Predicate>
bool WaitUntil(Predicate done) {
  for (int i = 0; i < 20'000'000; ++i) {
    if (done()) return true;
    std::this_thread::yield();
  }
  return false;
}

// A capture filter whose answers can be held or delayed.
class SlowFilter final : public platform::CaptureFilter {
 public:
  explicit SlowFilter(std::shared_ptr<platform::CaptureFilter> inner) : inner_(std::move(inner)) {}
  std::vector<platform::TopologyNode> Topology() override { return inner_->Topology(); }
  platform::Status ProbeUnit(uint32_t node, const platform::Guid& unit) override {
    slow.Pass();
    return inner_->ProbeUnit(node, unit);
  }
  platform::Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                           std::span<uint8_t> data) override {
    slow.Pass();
    return inner_->QueryXu(control, request, data);
  }
  platform::Status VendorProperty(std::span<uint8_t> block) override {
    slow.Pass();
    return inner_->VendorProperty(block);
  }
  devsim::SlowAnswers slow;

 private:
  std::shared_ptr<platform::CaptureFilter> inner_;
};

class AdapterTest : public ::testing::Test {
 protected:
  AdapterTest() {
    MakeAdapter([] { return false; });
  }

  void MakeAdapter(std::function<bool()> holding) {
    waiter = std::make_shared<SimWorkerWaiter>(std::move(holding), device_clock);
    adapter = std::make_unique<vendorlib::LibraryAdapter>(h.library, waiter);
  }

  // A first-generation HID chip (the machine has no capture filter, so a start ends as HID).
  void StartHid() {
    chip = std::make_shared<devsim::VendorHidChip>(devsim::FirstGenerationHidChip());
    h.AddHidChip("sim:chip", chip);
    MakeAdapter([chip = chip] { return chip->Slow().Holding(); });
    ASSERT_EQ(adapter->LibStart(), 1);
    ASSERT_EQ(h.library->Kind(), vendorlib::DeviceKind::kHid);
  }

  // A native-unit capture filter behind a slow-answer stage.
  void StartVideo() {
    xu = std::make_shared<devsim::XuVideoDevice>();
    filter = std::make_shared<SlowFilter>(xu);
    h.video->Add(platform::VideoCategory::kVideoInput, "Capture", "\\\\?\\usb#vid_1b80&pid_e31d#1",
                 filter);
    MakeAdapter([filter = filter] { return filter->slow.Holding(); });
    ASSERT_EQ(adapter->LibStart(), 1);
    ASSERT_EQ(h.library->Kind(), vendorlib::DeviceKind::kVideoClass);
    xu->ClearExchanges();
  }

  // The bytes of the last set of `selector` the unit saw.
  Bytes LastSet(uint32_t selector) const {
    Bytes bytes;
    for (const devsim::XuExchange& e : xu->Exchanges()) {
      if (e.selector == selector && e.op == devsim::XuOp::kSet) bytes = e.bytes;
    }
    return bytes;
  }

  LibraryHarness h;
  std::shared_ptr<platform::VirtualClock> device_clock = std::make_shared<platform::VirtualClock>();
  std::shared_ptr<SimWorkerWaiter> waiter;
  std::unique_ptr<vendorlib::LibraryAdapter> adapter;
  std::shared_ptr<devsim::VendorHidChip> chip;
  std::shared_ptr<devsim::XuVideoDevice> xu;
  std::shared_ptr<SlowFilter> filter;
};

TEST_F(AdapterTest, EveryAccessFailsAtOnceBeforeAStart) {
  uint32_t value = 9;
  Bytes sub = {0};
  Bytes data(1, 0);
  std::array<uint8_t, 32> buffer{};
  EXPECT_EQ(adapter->LibRegRead(0, 1, value), kEFail);
  EXPECT_EQ(adapter->LibRegWrite(0, 1, value), kEFail);
  EXPECT_EQ(adapter->LibI2CRead(0x90, sub, data), kEFail);
  EXPECT_EQ(adapter->LibI2CWrite(0x90, sub, data), kEFail);
  EXPECT_EQ(adapter->LibCustomRead(0, 1, 32, buffer), kEFail);
  EXPECT_EQ(adapter->LibCustomWrite(0, 1, 32, buffer), kEFail);
  EXPECT_TRUE(waiter->Limits().empty());  // no worker was started
  EXPECT_EQ(adapter->LibStart(), 0);
  adapter->LibStop();
  EXPECT_FALSE(adapter->Started());
}

TEST_F(AdapterTest, StartFallsBackToHidAndStopStopsTheLibrary) {
  StartHid();
  EXPECT_TRUE(adapter->Started());
  ASSERT_EQ(adapter->LibRegWrite(0x0040, 1, 0x3E), kSOk);
  uint32_t value = 0;
  ASSERT_EQ(adapter->LibRegRead(0x0040, 1, value), kSOk);
  EXPECT_EQ(value & 0xFF, 0x3Eu);
  EXPECT_EQ(waiter->Limits(), (std::vector<uint32_t>{500, 500}));
  adapter->LibStop();
  EXPECT_FALSE(adapter->Started());
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kNone);
  EXPECT_EQ(adapter->LibRegRead(0x0040, 1, value), kEFail);
}

TEST_F(AdapterTest, RegisterRequestsEndWithin500MsOfDeviceTime) {
  StartHid();
  chip->SetRegister(0x0040, 0x3E);
  // A register read is four answers: the generation probe (two) and the read (two).
  chip->Slow().SetDelay(device_clock, 100);
  uint32_t value = 0;
  EXPECT_EQ(adapter->LibRegRead(0x0040, 1, value), kSOk);  // 400 ms
  EXPECT_EQ(value & 0xFF, 0x3Eu);

  chip->Slow().SetDelay(device_clock, 150);
  value = 0x12345678;
  EXPECT_EQ(adapter->LibRegRead(0x0040, 1, value), kEFail);  // 600 ms: the result is discarded
  EXPECT_EQ(value, 0x12345678u);
}

TEST_F(AdapterTest, CustomCommandsHave1000Ms) {
  StartVideo();
  std::array<uint8_t, 32> buffer{};
  // A native custom read is two transfers: the set and the get.
  filter->slow.SetDelay(device_clock, 400);
  EXPECT_EQ(adapter->LibCustomRead(0, 0x01, 2, buffer), kSOk);  // 800 ms
  filter->slow.SetDelay(device_clock, 600);
  buffer.fill(0xEE);
  EXPECT_EQ(adapter->LibCustomRead(0, 0x01, 2, buffer), kEFail);  // 1200 ms
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
  EXPECT_EQ(waiter->Limits(), (std::vector<uint32_t>{1000, 1000}));
}

TEST_F(AdapterTest, CustomReadSendsAtMost32BytesZeroFilledAndCopiesTheReplyBack) {
  StartVideo();
  xu->SetCustomHandler([](bool, std::span<const uint8_t>, std::span<uint8_t> reply) {
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<uint8_t>(0x80 + i);
    return true;
  });
  struct Case {
    uint32_t length;
    size_t sent;  // how many of the buffer's bytes reach the unit
  };
  for (const Case& c : {Case{0, 0}, Case{5, 5}, Case{32, 32}, Case{40, 32}}) {
    std::array<uint8_t, 32> buffer;
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(adapter->LibCustomRead(0, 0x07, c.length, buffer), kSOk) << c.length;
    Bytes expected(32, 0);
    for (size_t i = 0; i < c.sent; ++i) expected[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(LastSet(29), expected) << c.length;
    for (size_t i = 0; i < 31; ++i) EXPECT_EQ(buffer[i], 0x81 + i) << c.length;
  }
  const Bytes data = {9, 8, 7};
  ASSERT_EQ(adapter->LibCustomWrite(0, 0x07, 2, data), kSOk);
  Bytes expected(32, 0);
  expected[0] = 9;
  expected[1] = 8;
  EXPECT_EQ(LastSet(30), expected);
}

TEST_F(AdapterTest, I2CThroughAWorkerSetsMode0AndHandsTheSwapBack) {
  StartHid();
  auto eeprom = std::make_shared<devsim::SimI2cMemory>(2);
  eeprom->Set(0x12, 0x66);
  chip->Bus().Attach(0xA0, eeprom);
  Bytes sub = {0x12, 0x00};
  Bytes data(1, 0);
  ASSERT_EQ(adapter->LibI2CRead(0xA0, sub, data), kSOk);
  EXPECT_EQ(sub, (Bytes{0x00, 0x12}));
  EXPECT_EQ(data[0], 0x66);

  chip->SetRegister(6, 0xF0);
  h.library->vhlib_SetI2CMode(0x90, 0x04);  // the adapter puts mode 0 in its place
  Bytes sub90 = {0x01};
  ASSERT_EQ(adapter->LibI2CWrite(0x90, sub90, Bytes{0x02}), kSOk);
  EXPECT_EQ(chip->Register(6), 0xF0);
}

TEST_F(AdapterTest, ALateWorkerNeverTouchesTheCallerOrFreedState) {
  StartHid();
  chip->Slow().Hold();
  uint32_t value = 0x1234;
  EXPECT_EQ(adapter->LibRegRead(0x0000, 4, value), kEFail);  // returns while the worker waits
  EXPECT_EQ(value, 0x1234u);
  ASSERT_TRUE(WaitUntil([&] { return chip->Slow().Waiting() == 1; }));

  // Everything the caller owns goes away while the worker still runs.
  std::weak_ptr<vendorlib::DeviceLibrary> library = h.library;
  adapter->LibStop();
  adapter.reset();
  waiter.reset();
  h.library.reset();
  EXPECT_FALSE(library.expired());  // the worker keeps it

  chip->Slow().Release();
  ASSERT_TRUE(WaitUntil([&] { return library.expired(); }));
  EXPECT_EQ(value, 0x1234u);
}

TEST_F(AdapterTest, GoingAwayStopsAndJoinsTheIdleWorker) {
  StartHid();
  uint32_t value = 0;
  ASSERT_EQ(adapter->LibRegRead(0x0000, 1, value), kSOk);  // the worker now waits for more
  std::weak_ptr<vendorlib::DeviceLibrary> library = h.library;
  h.library.reset();
  EXPECT_FALSE(library.expired());  // the adapter and its worker hold it
  adapter.reset();
  // The worker's thread has ended by the time the adapter is gone: nothing holds the library.
  EXPECT_TRUE(library.expired());
}

TEST_F(AdapterTest, ADeviceThatNeverAnswersKeepsOnlyABoundedNumberOfWorkers) {
  StartHid();
  chip->Slow().Hold();
  uint32_t value = 0;
  for (int request = 0; request < 10; ++request) {
    EXPECT_EQ(adapter->LibRegRead(0x0000, 1, value), kEFail);
  }
  // One worker waits in the device; a second may wait for the library lock it holds.
  EXPECT_LE(adapter->LateWorkers(), vendorlib::kMaxLateWorkers);
  EXPECT_GE(adapter->LateWorkers(), 1);
  ASSERT_TRUE(WaitUntil([&] { return chip->Slow().Waiting() == 1; }));

  // Once the device answers again, the late workers end and requests go through.
  chip->Slow().Release();
  ASSERT_TRUE(WaitUntil([&] { return adapter->LateWorkers() == 0; }));
  EXPECT_EQ(adapter->LibRegRead(0x0000, 1, value), kSOk);
  EXPECT_EQ(value & 0xFF, 0xA1u);
}

TEST_F(AdapterTest, ANewStartWhileAWorkerHoldsTheLockIsSafe) {
  StartHid();
  chip->Slow().Hold();
  uint32_t value = 0;
  EXPECT_EQ(adapter->LibRegRead(0x0000, 1, value), kEFail);
  ASSERT_TRUE(WaitUntil([&] { return chip->Slow().Waiting() == 1; }));

  // The worker holds the library lock, so the starts wait their 1000 ms and give up.
  EXPECT_EQ(adapter->LibStart(), 0);
  EXPECT_TRUE(h.sink->Contains("[hidreq_Init] mutex time-out"));
  EXPECT_EQ(adapter->LibRegRead(0x0000, 1, value), kEFail);

  chip->Slow().Release();
  vendorlib::LibraryLock probe(h.lock_dir.path(), std::make_shared<platform::VirtualClock>());
  ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>(probe.Acquire(0)); }));
  ASSERT_EQ(adapter->LibStart(), 1);
  EXPECT_EQ(adapter->LibRegRead(0x0000, 1, value), kSOk);
  EXPECT_EQ(value & 0xFF, 0xA1u);
}

}  // namespace
