#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_session.h"
#include "record/recorder.h"
#include "record/recording_backends.h"

namespace record {

struct RecordingOptions {
  std::string path;
  RecordingHeader header;  // `simulated` is taken from the session
  // The IDs the simulated device's descriptors give it.
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  std::string sys_root = "/sys";  // where a real device's descriptors are read
};

// A device session that records every exchange of the session it stands in front of, and is
// otherwise that session: every call goes to it unchanged.
class RecordingSession final : public platform::DeviceSession {
 public:
  // Null with `error` when the recording cannot be written (nothing has reached the device).
  static std::unique_ptr<RecordingSession> Open(std::unique_ptr<platform::DeviceSession> inner,
                                                RecordingOptions options, std::string& error);

  platform::DeviceBackends Backends() override;
  void SetIdentities(std::vector<platform::DeviceIdentity> identities) override {
    inner_->SetIdentities(std::move(identities));
  }
  platform::DeviceLockStatus Hold(const platform::LockHolder& holder,
                                  const platform::DeviceLockWait& wait,
                                  std::string& error) override {
    return inner_->Hold(holder, wait, error);
  }
  bool Release(std::string& error) override;
  bool Held() const override { return inner_->Held(); }
  platform::LockHolder BusyHolder() const override { return inner_->BusyHolder(); }
  std::string BusyText() const override { return inner_->BusyText(); }
  std::unique_ptr<platform::DeviceWatch> Watch() override { return inner_->Watch(); }
  bool Simulated() const override { return inner_->Simulated(); }
  std::string DataFolder() const override { return inner_->DataFolder(); }
  void Replug() override { inner_->Replug(); }
  // The trace of the session and the recording reached their files.
  bool TraceWritten() override;

  // The session it records.
  platform::DeviceSession& Inner() { return *inner_; }
  // Records the simulated device's values as the program read them.
  void RecordSimulatedValues(const std::vector<std::pair<std::string, uint32_t>>& cells);

 private:
  RecordingSession(std::unique_ptr<platform::DeviceSession> inner, RecordingOptions options,
                   std::shared_ptr<RecordingContext> context)
      : inner_(std::move(inner)), options_(std::move(options)), context_(std::move(context)) {}

  std::unique_ptr<platform::DeviceSession> inner_;
  RecordingOptions options_;
  std::shared_ptr<RecordingContext> context_;
  bool backends_recorded_ = false;
};

// The command line of this process, its arguments separated by spaces.
std::string ProcessCommandLine();

}  // namespace record
