#pragma once

#include <memory>

#include "devsim/fault_injection.h"
#include "platform/hid_backend.h"
#include "platform/video_backend.h"

namespace devsim {

// Backends that put one FaultSchedule in front of every exchange a program makes with the
// devices of a simulated machine: the HID reports of its connections and the requests
// to its capture filters, counted together in the order they are made. A schedule's cable
// (FaultSchedule::SetCable) takes the device off the lists while it is out.
class FaultyHidBackend final : public platform::HidBackend {
 public:
  FaultyHidBackend(std::shared_ptr<platform::HidBackend> inner,
                   std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}
  // A device off its cable is not listed and cannot be opened.
  std::optional<std::vector<platform::HidInterfaceInfo>> Enumerate() override {
    if (!schedule_->Connected()) return std::vector<platform::HidInterfaceInfo>{};
    return inner_->Enumerate();
  }
  platform::HidOpenResult Open(const std::string& path,
                               const platform::HidOpenOptions& options) override;

 private:
  std::shared_ptr<platform::HidBackend> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

class FaultyVideoBackend final : public platform::VideoBackend {
 public:
  FaultyVideoBackend(std::shared_ptr<platform::VideoBackend> inner,
                     std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}
  std::vector<platform::VideoDeviceEntry> List(platform::VideoCategory category) override {
    if (!schedule_->Connected()) return {};
    return inner_->List(category);
  }
  std::shared_ptr<platform::CaptureFilter> Bind(platform::VideoCategory category,
                                                const std::string& key) override;

 private:
  std::shared_ptr<platform::VideoBackend> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

}  // namespace devsim
