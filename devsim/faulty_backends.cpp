/*
 * Puts a FaultSchedule between a program and the HID and video backends of a simulated machine.
 * Opening or binding first asks whether the schedule's cable is in, then wraps the connection or
 * filter that the inner backend returns. The wrappers draw one fate for each report, probe or
 * property request, and then fail it, answer it as done, damage its bytes or forward it. They hold
 * the schedule through a shared pointer, so wrappers built on the same one advance a single count.
 */
#include "devsim/faulty_backends.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/vendor_property_block.h"

namespace devsim {
namespace {

// Report exchanges run through Get or Set, which draw a fate. Attributes and ReportDescriptor go
// straight to the inner connection and use up no step of the schedule.
class FaultyConnection final : public platform::HidConnection {
 public:
  FaultyConnection(std::unique_ptr<platform::HidConnection> inner,
                   std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}

  std::optional<platform::HidAttributes> Attributes() override { return inner_->Attributes(); }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    return inner_->ReportDescriptor();
  }
  platform::Status GetInputReport(uint8_t* buffer, size_t size,
                                  uint32_t requested_length) override {
    return Get(buffer, size,
               [&] { return inner_->GetInputReport(buffer, size, requested_length); });
  }
  platform::Status SetOutputReport(const uint8_t* report, size_t length) override {
    return Set(report, length,
               [&](const uint8_t* sent) { return inner_->SetOutputReport(sent, length); });
  }
  platform::Status GetFeatureReport(uint8_t* buffer, size_t size,
                                    uint32_t requested_length) override {
    return Get(buffer, size,
               [&] { return inner_->GetFeatureReport(buffer, size, requested_length); });
  }
  platform::Status SetFeatureReport(const uint8_t* report, size_t length) override {
    return Set(report, length,
               [&](const uint8_t* sent) { return inner_->SetFeatureReport(sent, length); });
  }

 private:
  static platform::Status Failed(ExchangeFate fate) {
    return platform::Status::Failure(fate == ExchangeFate::kGone ? platform::ErrorCause::kGone
                                                                 : platform::ErrorCause::kRefused);
  }
  // Draws the fate before the exchange runs, so a failed or dropped get never reaches the inner
  // connection but still counts as one step.
  template <typename Exchange>
  platform::Status Get(uint8_t* buffer, size_t size, Exchange&& exchange) {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail || fate == ExchangeFate::kGone) return Failed(fate);
    // A dropped get reports success with the buffer as the caller left it, so old bytes there pass
    // for an answer.
    if (fate == ExchangeFate::kDrop) return platform::Status();
    const platform::Status ok = exchange();
    // Only an answer that arrived is damaged; after a failed exchange the inner error goes back as
    // it is.
    if (ok && fate == ExchangeFate::kCorrupt) CorruptReport(buffer, size);
    return ok;
  }
  template <typename Exchange>
  platform::Status Set(const uint8_t* report, size_t length, Exchange&& exchange) {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail || fate == ExchangeFate::kGone) return Failed(fate);
    if (fate == ExchangeFate::kDrop) return platform::Status();
    if (fate != ExchangeFate::kCorrupt) return exchange(report);
    // The report is const and belongs to the caller, so the damage goes into a copy. This is why
    // the exchange takes the pointer to send as an argument; the copy lives until the exchange has
    // returned.
    std::vector<uint8_t> copy(report, report + length);
    CorruptReport(copy.data(), copy.size());
    return exchange(copy.data());
  }

  std::unique_ptr<platform::HidConnection> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

// A capture filter whose requests follow the schedule: refused, dropped (answered as done
// without reaching the device), or corrupted (the bytes sent, or the answer of a get).
class FaultyFilter final : public platform::CaptureFilter {
 public:
  FaultyFilter(std::shared_ptr<platform::CaptureFilter> inner,
               std::shared_ptr<FaultSchedule> schedule)
      : inner_(std::move(inner)), schedule_(std::move(schedule)) {}

  std::vector<platform::TopologyNode> Topology() override { return inner_->Topology(); }

  // A probe has no data to damage, so a corrupt fate forwards it like a normal one.
  platform::Status ProbeUnit(uint32_t node, const platform::Guid& unit) override {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail || fate == ExchangeFate::kGone) return Failed(fate);
    if (fate == ExchangeFate::kDrop) return platform::Status();
    return inner_->ProbeUnit(node, unit);
  }

  platform::Status QueryXu(const platform::XuControl& control, platform::XuRequest request,
                           std::span<uint8_t> data) override {
    // Every request except kSetCur counts as a get, which decides whether corruption hits the
    // answer or the bytes sent.
    const bool get = request != platform::XuRequest::kSetCur;
    return Faulted(get, data, [&](std::span<uint8_t> bytes) {
      return inner_->QueryXu(control, request, bytes);
    });
  }

  platform::Status VendorProperty(std::span<uint8_t> block) override {
    const std::optional<platform::VendorPropertyHeader> header =
        platform::ReadVendorPropertyHeader(block);
    // A block whose header cannot be read counts as a set, so corruption then applies to what is
    // sent.
    const bool get = header && (header->flags & platform::kVendorPropertyGet) != 0;
    return Faulted(get, block,
                   [&](std::span<uint8_t> bytes) { return inner_->VendorProperty(bytes); });
  }

 private:
  static platform::Status Failed(ExchangeFate fate) {
    return platform::Status::Failure(fate == ExchangeFate::kGone ? platform::ErrorCause::kGone
                                                                 : platform::ErrorCause::kRefused);
  }

  template <typename Call>
  platform::Status Faulted(bool get, std::span<uint8_t> data, Call call) {
    const ExchangeFate fate = schedule_->Next();
    if (fate == ExchangeFate::kFail || fate == ExchangeFate::kGone) return Failed(fate);
    if (fate == ExchangeFate::kDrop) return platform::Status();
    if (fate == ExchangeFate::kCorrupt && !get && !data.empty()) {
      std::vector<uint8_t> copy(data.begin(), data.end());
      // Flips the same four bits in each byte, so no byte keeps its value: 0x01 becomes 0x5B. For
      // a vendor property the span is the whole block, header included.
      for (uint8_t& byte : copy) byte ^= 0x5A;
      return call(std::span<uint8_t>(copy));
    }
    const platform::Status result = call(data);
    // The caller's own span is changed here, after the inner call succeeded; a refused get leaves
    // it as the inner filter did.
    if (fate == ExchangeFate::kCorrupt && get && result) {
      for (uint8_t& byte : data) byte ^= 0x5A;
    }
    return result;
  }

  std::shared_ptr<platform::CaptureFilter> inner_;
  std::shared_ptr<FaultSchedule> schedule_;
};

}  // namespace

platform::HidOpenResult FaultyHidBackend::Open(const std::string& path,
                                               const platform::HidOpenOptions& options) {
  // The cable is asked before the inner backend, and an open takes no fate from the schedule.
  if (!schedule_->Connected()) return {nullptr, platform::HidOpenError::kNotFound};
  platform::HidOpenResult result = inner_->Open(path, options);
  if (result.connection) {
    // Wraps only a successful open; a failed one keeps the inner backend's error.
    result.connection = std::make_unique<FaultyConnection>(std::move(result.connection), schedule_);
  }
  return result;
}

std::shared_ptr<platform::CaptureFilter> FaultyVideoBackend::Bind(platform::VideoCategory category,
                                                                  const std::string& key) {
  if (!schedule_->Connected()) return nullptr;
  std::shared_ptr<platform::CaptureFilter> filter = inner_->Bind(category, key);
  // A null filter must stay null, since a wrapper around it would look bound and then call through
  // a null pointer.
  if (!filter) return filter;
  return std::make_shared<FaultyFilter>(std::move(filter), schedule_);
}

}  // namespace devsim
