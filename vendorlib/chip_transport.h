#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/device_error.h"
#include "platform/video_backend.h"
#include "vendorlib/library_types.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

namespace vendorlib {

// The node ids of the last successful native, 2595 and block probes.
struct XuNodeIds {
  uint32_t native = 0;
  uint32_t xu2595 = 0;
  uint32_t block = 0;
};

// What a request needs besides its row: the node ids the library's probes found, the trace and
// the clock of every wait.
struct TransportContext {
  const XuNodeIds& nodes;
  const Trace& trace;
  platform::Clock& clock;
};

// One row's way to the chip: HID feature reports, one of the three extension-unit protocols or
// one of the two vendor property sets. Every request runs with the library lock held by the
// caller; requests that do not fit the transport fail before anything is sent.
class ChipTransport {
 public:
  virtual ~ChipTransport() = default;

  // `request.length` (1 to 4) bytes at `request.address` into `request.value`.
  virtual platform::Status RegRead(const TransportContext& context, RegRequest& request) = 0;
  virtual platform::Status RegWrite(const TransportContext& context, const RegRequest& request) = 0;
  // An I2C transfer on the chip's bus.
  virtual platform::Status I2CRead(const TransportContext& context, I2CRequest& request) = 0;
  virtual platform::Status I2CWrite(const TransportContext& context, const I2CRequest& request) = 0;
  // A vendor custom command; a read replaces the command's data with the reply. Only the
  // extension units have them.
  virtual platform::Status CustomRead(const TransportContext& context, CustomCommand& command);
  virtual platform::Status CustomWrite(const TransportContext& context,
                                       const CustomCommand& command);

  // Whether a first-generation chip's I2C clock is chosen through register 6 before a transfer
  // (all transports but the 2595 and block units).
  virtual bool SelectsI2CClock() const { return true; }
  // 1 when the chip is of the newer generation, else 0 (also when it cannot be asked).
  virtual int ChipGeneration(const TransportContext& context);
};

// A transport over a capture filter: the extension units and the vendor property sets. The
// filter is shared, so that a request in progress keeps it alive through a stop.
class FilterTransport : public ChipTransport {
 public:
  explicit FilterTransport(std::shared_ptr<platform::CaptureFilter> filter)
      : filter_(std::move(filter)) {}

 protected:
  platform::CaptureFilter& filter() const { return *filter_; }

 private:
  std::shared_ptr<platform::CaptureFilter> filter_;
};

// The transport of a row of library kind `kind` whose extension unit is `xu_kind` (Video Class
// only), over the row's control; null for an empty control or a kind without a transport.
std::shared_ptr<ChipTransport> MakeTransport(DeviceKind kind, XuKind xu_kind,
                                             const RowControl& control);

}  // namespace vendorlib
