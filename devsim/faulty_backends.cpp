#include "devsim/faulty_backends.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

class FaultyConnection final : public platform::HidConnection {
 public:
  FaultyConnection(std::unique_ptr<platform::HidConnection> inner,
                   std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}

  std::optional<platform::HidAttributes> Attributes() override { return inner_->Attributes(); }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    return inner_->ReportDescriptor();
  }
  bool GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    return Get(buffer, size,
               [&] { return inner_->GetInputReport(buffer, size, requested_length); });
  }
  bool SetOutputReport(const uint8_t* report, size_t length) override {
    return Set(report, length,
               [&](const uint8_t* sent) { return inner_->SetOutputReport(sent, length); });
  }
  bool GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) override {
    return Get(buffer, size,
               [&] { return inner_->GetFeatureReport(buffer, size, requested_length); });
  }
  bool SetFeatureReport(const uint8_t* report, size_t length) override {
    return Set(report, length,
               [&](const uint8_t* sent) { return inner_->SetFeatureReport(sent, length); });
  }

 private:
  template <typename Exchange>
  bool Get(uint8_t* buffer, size_t size, Exchange&& exchange) {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail) return false;
    if (fate == ExchangeFate::kDrop) return true;
    const bool ok = exchange();
    if (ok && fate == ExchangeFate::kCorrupt) CorruptReport(buffer, size);
    return ok;
  }
  template <typename Exchange>
  bool Set(const uint8_t* report, size_t length, Exchange&& exchange) {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail) return false;
    if (fate == ExchangeFate::kDrop) return true;
    if (fate != ExchangeFate::kCorrupt) return exchange(report);
    std::vector<uint8_t> copy(report, report + length);
    CorruptReport(copy.data(), copy.size());
    return exchange(copy.data());
  }

  std::unique_ptr<platform::HidConnection> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

// The flags of a property block: after the set's GUID and the property ID.
uint32_t PropertyFlags(std::span<const uint8_t> property) {
  uint32_t flags = 0;
  if (property.size() >= 24) std::memcpy(&flags, property.data() + 20, sizeof flags);
  return flags;
}

class FaultyFilter final : public platform::KsFilterControl {
 public:
  FaultyFilter(std::shared_ptr<platform::KsFilterControl> inner,
               std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}

  std::vector<platform::Guid> NodeTypes() override { return inner_->NodeTypes(); }
  int32_t KsProperty(std::span<const uint8_t> property, std::span<uint8_t> data,
                     uint32_t& bytes_returned) override {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail) return platform::kEFail;
    if (fate == ExchangeFate::kDrop) return platform::kSOk;
    const bool get = (PropertyFlags(property) & platform::kKsPropertyGet) != 0;
    if (fate == ExchangeFate::kCorrupt && !get && !data.empty()) {
      std::vector<uint8_t> copy(data.begin(), data.end());
      for (uint8_t& byte : copy) byte ^= 0x5A;
      return inner_->KsProperty(property, copy, bytes_returned);
    }
    const int32_t result = inner_->KsProperty(property, data, bytes_returned);
    if (fate == ExchangeFate::kCorrupt && get && result >= 0) {
      for (uint8_t& byte : data.first(std::min<size_t>(bytes_returned, data.size()))) byte ^= 0x5A;
    }
    return result;
  }

 private:
  std::shared_ptr<platform::KsFilterControl> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

}  // namespace

platform::HidOpenResult FaultyHidBackend::Open(const std::string& path,
                                               const platform::HidOpenOptions& options) {
  platform::HidOpenResult result = inner_->Open(path, options);
  if (result.connection) {
    result.connection = std::make_unique<FaultyConnection>(std::move(result.connection), schedule_);
  }
  return result;
}

std::shared_ptr<platform::KsFilterControl> FaultyVideoBackend::Bind(
    platform::VideoCategory category, const std::string& key) {
  std::shared_ptr<platform::KsFilterControl> filter = inner_->Bind(category, key);
  if (!filter) return filter;
  return std::make_shared<FaultyFilter>(std::move(filter), schedule_);
}

}  // namespace devsim
