#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <stop_token>
#include <thread>

#include "vendorlib/device_library.h"

namespace vendorlib {

// Time limits of the adapter's workers.
constexpr uint32_t kWorkerLimitMs = 500;
constexpr uint32_t kCustomWorkerLimitMs = 1000;
// Workers abandoned after their limit that may still be running at one time. A device that
// never answers keeps at most this many threads waiting on it; later requests fail at once.
constexpr int kMaxLateWorkers = 2;

// How the adapter waits for a worker: programs wait in real time; tests decide the outcome
// deterministically.
class WorkerWaiter {
 public:
  virtual ~WorkerWaiter() = default;
  // Waits until `finished` is ready, at most `limit_ms`. True when the worker ended in time.
  virtual bool WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) = 0;
};

// Waits on the worker's completion for up to the limit of real time.
class RealWorkerWaiter final : public WorkerWaiter {
 public:
  bool WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) override;
};

// For simulated devices that answer at once: waits `stretch` times the limit, so that a busy
// machine (a test run, a sanitizer build) never turns an instant answer into a time-out.
class StretchedWorkerWaiter final : public WorkerWaiter {
 public:
  explicit StretchedWorkerWaiter(uint32_t stretch) : stretch_(stretch) {}
  bool WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) override;

 private:
  uint32_t stretch_;
};

// The audio layer's door to the device library: start and stop, and each access operation on
// a worker thread that is given up after 500 ms (1000 ms for custom commands). The worker
// serves one request after the other; once it is given up, the next request starts a new one.
// A late worker keeps its own request block and the library alive until it ends; its result
// is discarded and it never writes into the caller's buffers. While kMaxLateWorkers late
// workers are still running, a request fails at once without starting another one. Results are
// S_OK or E_FAIL. Used from one thread.
class LibraryAdapter {
 public:
  LibraryAdapter(std::shared_ptr<DeviceLibrary> library, std::shared_ptr<WorkerWaiter> waiter);
  // Stops and joins the waiting worker; a late one ends on its own once the device lets it go.
  ~LibraryAdapter() = default;
  LibraryAdapter(const LibraryAdapter&) = delete;
  LibraryAdapter& operator=(const LibraryAdapter&) = delete;

  // Starts the library as Video Class, else as HID; returns the start's result (1 or 0).
  int LibStart();
  // Starts the library as `kind`; returns 1 or 0.
  int LibStartKind(uint8_t kind);
  // Stops the library when it was started.
  void LibStop();
  bool Started() const { return lib_started_ != 0; }
  // Workers that ran past their limit and have not finished yet.
  int LateWorkers() const { return busy_workers_->load(); }

  // Register access on row 0; `value` is written only when the worker ended in time.
  int32_t LibRegRead(uint16_t address, uint8_t length, uint32_t& value);
  int32_t LibRegWrite(uint16_t address, uint8_t length, uint32_t value);

  // I2C access on row 0 after setting the mode of `slave` to 0. The caller's sub-address and
  // data are written back only when the worker ended in time.
  int32_t LibI2CRead(uint16_t slave, std::span<uint8_t> subaddress, std::span<uint8_t> data);
  int32_t LibI2CWrite(uint16_t slave, std::span<uint8_t> subaddress, std::span<const uint8_t> data);

  // Custom command on row `index`: the data are the first min(length, 32) bytes of `buffer`,
  // zero-filled behind. A read copies the 32 reply bytes back when the worker ended in time.
  int32_t LibCustomRead(uint32_t index, uint8_t command, uint32_t length,
                        std::span<uint8_t, 32> buffer);
  int32_t LibCustomWrite(uint32_t index, uint8_t command, uint32_t length,
                         std::span<const uint8_t> data);

 private:
  struct RequestBlock;
  struct Worker;
  using Operation = int32_t (*)(DeviceLibrary&, RequestBlock&);

  // A worker's thread: serves requests until its stop, which it sees while idle or once its
  // running request is over.
  static void WorkerLoop(std::stop_token stop, std::shared_ptr<Worker> worker,
                         std::shared_ptr<DeviceLibrary> library,
                         std::shared_ptr<std::atomic<int>> busy);
  // Starts a worker; false when no thread can be had.
  bool StartWorker();
  // Gives up the worker that ran past its limit: it is told to stop after its request and left
  // running in the device (detached); it owns everything it still uses.
  void GiveUpLateWorker();

  // Runs `operation` on a worker that owns `block` together with the adapter. Returns the
  // block when the worker ended within `limit_ms`, else null (also when no worker started).
  std::shared_ptr<RequestBlock> RunWorker(std::shared_ptr<RequestBlock> block, Operation operation,
                                          uint32_t limit_ms);

  std::shared_ptr<DeviceLibrary> library_;
  std::shared_ptr<WorkerWaiter> waiter_;
  std::shared_ptr<Worker> worker_;  // null until the first request and after a give-up
  // Workers still inside their operation; shared with them, as a late one outlives the adapter.
  // A worker leaves the count before it signals completion, so one that ended in time is never
  // counted when the next request starts.
  std::shared_ptr<std::atomic<int>> busy_workers_ = std::make_shared<std::atomic<int>>(0);
  int lib_started_ = 0;
  // The current worker's thread; last, so that going away stops and joins an idle worker first.
  std::jthread worker_thread_;
};

}  // namespace vendorlib
