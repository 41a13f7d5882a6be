/*
 * Puts a time limit on device library calls by running them on a worker thread while the caller
 * waits. Each request copies its arguments into a shared block, RunWorker hands the block and an
 * operation to the worker, and results are copied back only if the worker finished in time. A
 * worker that runs late is detached and keeps its block, the library and the busy counter alive
 * through shared pointers, and the next request starts a new one. Requests fail until a start has
 * returned a value other than 0.
 */
#include "vendorlib/library_adapter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

namespace vendorlib {

// Everything one worker reads and writes: a copy of the caller's arguments and the result.
struct LibraryAdapter::RequestBlock {
  uint16_t address = 0;
  uint8_t length = 0;
  uint32_t value = 0;
  uint16_t slave = 0;
  std::array<uint8_t, 64> subaddress{};
  size_t subaddress_length = 0;
  std::array<uint8_t, 64> data{};
  size_t data_length = 0;
  uint32_t index = 0;
  CustomCommand custom;
  int32_t result = kEFail;

  // The spans cover only the bytes in use, so the library sees the caller's lengths and not the
  // array size.
  std::span<uint8_t> Subaddress() { return {subaddress.data(), subaddress_length}; }
  std::span<uint8_t> Data() { return {data.data(), data_length}; }
};

bool RealWorkerWaiter::WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) {
  return finished.wait_for(std::chrono::milliseconds(limit_ms)) == std::future_status::ready;
}

bool StretchedWorkerWaiter::WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) {
  // Widened first so that the product cannot wrap at 32 bits: 3,000,000 ms times 2,000 is already
  // too large for them.
  const auto limit = std::chrono::milliseconds(uint64_t{limit_ms} * stretch_);
  return finished.wait_for(limit) == std::future_status::ready;
}

LibraryAdapter::LibraryAdapter(std::shared_ptr<DeviceLibrary> library,
                               std::shared_ptr<WorkerWaiter> waiter)
    : library_(std::move(library)), waiter_(std::move(waiter)) {}

int LibraryAdapter::LibStart() {
  // Kind 2 is tried only when kind 1 gives 0. The stored result is that of the last attempt.
  if (LibStartKind(1) == 0) LibStartKind(2);
  return lib_started_;
}

int LibraryAdapter::LibStartKind(uint8_t kind) {
  lib_started_ = library_->vhlib_Init_Ex(kind);
  return lib_started_;
}

void LibraryAdapter::LibStop() {
  // Makes a second stop, or a stop without a successful start, do nothing.
  if (lib_started_ == 0) return;
  library_->vhlib_Uninit();
  lib_started_ = 0;
}

// The current worker: a thread that runs one request at a time and waits for the next one in
// between, so that a program that asks the device every second does not start a thread for
// every request. The adapter gives a worker up (its thread's stop) once it runs past a
// request's limit, or when the adapter goes away; a worker given up ends after that request.
struct LibraryAdapter::Worker {
  // Guards the request fields below, which the adapter fills and the worker empties.
  std::mutex mutex;
  std::condition_variable_any wake;     // a request, or the thread's stop
  std::shared_ptr<RequestBlock> block;  // the request to run next; null while there is none
  Operation operation = nullptr;
  // Each request has its own promise, so a late worker can only signal the request it was given.
  std::shared_ptr<std::promise<void>> done;
};

// Owns all it uses through its shared pointers and touches no adapter member, so it can outlive
// the adapter once detached.
void LibraryAdapter::WorkerLoop(std::stop_token stop, std::shared_ptr<Worker> worker,
                                std::shared_ptr<DeviceLibrary> library,
                                std::shared_ptr<std::atomic<int>> busy) {
  std::unique_lock lock(worker->mutex);
  for (;;) {
    // Returns false only when a stop arrives with no request waiting. A request already handed
    // over is still run.
    if (!worker->wake.wait(lock, stop, [&] { return worker->block != nullptr; })) return;
    // Moving the block out leaves null behind, which makes the wait above sleep again until the
    // next request.
    const std::shared_ptr<RequestBlock> block = std::move(worker->block);
    const std::shared_ptr<std::promise<void>> done = std::move(worker->done);
    const Operation operation = worker->operation;
    // The device call runs unlocked, since it may take long.
    lock.unlock();
    block->result = operation(*library, *block);
    // Counted down before the caller is woken. In the opposite order its next request could still
    // find this one counted as busy and be refused.
    busy->fetch_sub(1);
    done->set_value();
    lock.lock();
    if (stop.stop_requested()) return;
  }
}

bool LibraryAdapter::StartWorker() {
  auto worker = std::make_shared<Worker>();
  try {
    // The thread receives its own copies of the shared pointers. If it cannot be started worker_
    // stays null, so the next request tries again.
    worker_thread_ = std::jthread(&LibraryAdapter::WorkerLoop, worker, library_, busy_workers_);
  } catch (const std::system_error&) {
    return false;
  }
  worker_ = std::move(worker);
  return true;
}

void LibraryAdapter::GiveUpLateWorker() {
  // A late worker may wait in the device for long: it sees its stop once the device lets it go,
  // and ends on its own.
  worker_thread_.request_stop();
  // Without the detach, replacing or destroying the jthread would join it, and the caller would
  // wait for the device after all.
  worker_thread_.detach();
  worker_.reset();
}

// Returns the block when the operation ended in time, and null when it was refused or ran late.
// After null the block may still be in use by the worker, so its contents must not be read. Calls
// must come one at a time, because worker_ is unguarded and has room for a single request.
std::shared_ptr<LibraryAdapter::RequestBlock> LibraryAdapter::RunWorker(
    std::shared_ptr<RequestBlock> block, Operation operation, uint32_t limit_ms) {
  // Requests of workers given up earlier stay counted until the device lets them go. This caps how
  // many threads can pile up behind a stuck device.
  if (busy_workers_->load() >= kMaxLateWorkers) return nullptr;
  if (worker_ == nullptr && !StartWorker()) return nullptr;
  auto done = std::make_shared<std::promise<void>>();
  const std::shared_future<void> finished = done->get_future().share();
  // Counted before the handover, so the worker's decrement cannot come first.
  busy_workers_->fetch_add(1);
  {
    std::lock_guard lock(worker_->mutex);
    worker_->block = block;
    worker_->operation = operation;
    worker_->done = std::move(done);
  }
  worker_->wake.notify_one();
  // The limit covers the whole operation, including any wait for the library lock.
  if (!waiter_->WaitFor(finished, limit_ms)) {
    GiveUpLateWorker();
    return nullptr;
  }
  return block;
}

int32_t LibraryAdapter::LibRegRead(uint16_t address, uint8_t length, uint32_t& value) {
  if (lib_started_ == 0) return kEFail;
  auto block = std::make_shared<RequestBlock>();
  block->address = address;
  block->length = length;
  block->value = value;
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_RegRead(b.address, b.length, b.value);
      },
      kWorkerLimitMs);
  if (!ended) return kEFail;
  // Copied back whatever the result. The block started with the caller's value and a failed
  // library read leaves it alone, so the caller then gets its own value again.
  value = ended->value;
  return ended->result;
}

int32_t LibraryAdapter::LibRegWrite(uint16_t address, uint8_t length, uint32_t value) {
  if (lib_started_ == 0) return kEFail;
  auto block = std::make_shared<RequestBlock>();
  block->address = address;
  block->length = length;
  block->value = value;
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_RegWrite(b.address, b.length, b.value);
      },
      kWorkerLimitMs);
  return ended ? ended->result : kEFail;
}

namespace {

// Copies the caller's I2C buffers into a block; false when they are larger than a request holds.
template <typename Block>
bool FillI2C(Block& block, uint16_t slave, std::span<const uint8_t> subaddress,
             std::span<const uint8_t> data) {
  if (subaddress.size() > block.subaddress.size() || data.size() > block.data.size()) return false;
  block.slave = slave;
  block.subaddress_length = subaddress.size();
  std::copy(subaddress.begin(), subaddress.end(), block.subaddress.begin());
  block.data_length = data.size();
  std::copy(data.begin(), data.end(), block.data.begin());
  return true;
}

CustomCommand BuildCustomCommand(uint8_t command, uint32_t length, std::span<const uint8_t> data) {
  CustomCommand custom;
  custom.command = command;
  // The smallest of the three sizes wins: a length of 8 with only 5 bytes of data copies 5.
  const size_t n = std::min({size_t{length}, sizeof custom.data, data.size()});
  std::copy_n(data.begin(), n, custom.data);
  return custom;
}

}  // namespace

int32_t LibraryAdapter::LibI2CRead(uint16_t slave, std::span<uint8_t> subaddress,
                                   std::span<uint8_t> data) {
  if (lib_started_ == 0) return kEFail;
  // Runs on the caller's thread before the worker is involved, so the time limit does not cover
  // it.
  library_->vhlib_SetI2CMode(slave, 0);
  auto block = std::make_shared<RequestBlock>();
  if (!FillI2C(*block, slave, subaddress, data)) return kEFail;
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_I2CRead(b.slave, b.Subaddress(), b.Data());
      },
      kWorkerLimitMs);
  if (!ended) return kEFail;
  // The library may have swapped the first two sub-address bytes, and the caller is to see that as
  // in a direct call.
  std::copy_n(ended->subaddress.begin(), subaddress.size(), subaddress.begin());
  std::copy_n(ended->data.begin(), data.size(), data.begin());
  return ended->result;
}

int32_t LibraryAdapter::LibI2CWrite(uint16_t slave, std::span<uint8_t> subaddress,
                                    std::span<const uint8_t> data) {
  if (lib_started_ == 0) return kEFail;
  library_->vhlib_SetI2CMode(slave, 0);
  auto block = std::make_shared<RequestBlock>();
  if (!FillI2C(*block, slave, subaddress, data)) return kEFail;
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_I2CWrite(b.slave, b.Subaddress(), b.Data());
      },
      kWorkerLimitMs);
  if (!ended) return kEFail;
  // A write can swap the sub-address bytes as well, so they are returned here too.
  std::copy_n(ended->subaddress.begin(), subaddress.size(), subaddress.begin());
  return ended->result;
}

int32_t LibraryAdapter::LibCustomRead(uint32_t index, uint8_t command, uint32_t length,
                                      std::span<uint8_t, 32> buffer) {
  if (lib_started_ == 0) return kEFail;
  auto block = std::make_shared<RequestBlock>();
  block->index = index;
  // The buffer serves both ways: its first bytes go out with the command and the reply replaces
  // them.
  block->custom = BuildCustomCommand(command, length, buffer);
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_Custom_CMD_Read(b.index, b.custom);
      },
      kCustomWorkerLimitMs);
  if (!ended) return kEFail;
  // All of the command's data is copied back, whatever the length asked for and whatever the
  // result.
  std::copy(std::begin(ended->custom.data), std::end(ended->custom.data), buffer.begin());
  return ended->result;
}

int32_t LibraryAdapter::LibCustomWrite(uint32_t index, uint8_t command, uint32_t length,
                                       std::span<const uint8_t> data) {
  if (lib_started_ == 0) return kEFail;
  auto block = std::make_shared<RequestBlock>();
  block->index = index;
  block->custom = BuildCustomCommand(command, length, data);
  auto ended = RunWorker(
      block,
      [](DeviceLibrary& library, RequestBlock& b) {
        return library.vhlib_Custom_CMD_Write(b.index, b.custom);
      },
      kCustomWorkerLimitMs);
  return ended ? ended->result : kEFail;
}

}  // namespace vendorlib
