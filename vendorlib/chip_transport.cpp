/*
 * Chooses the protocol object that carries a row's requests and supplies the base class's fallback
 * answers. MakeTransport branches on the library kind first and looks at the extension-unit kind
 * only for Video Class rows. It passes on the row's filter or HID connection, and a null result
 * means the row has no way to its chip.
 */
#include "vendorlib/chip_transport.h"

#include "vendorlib/hid_transport.h"
#include "vendorlib/property_transport.h"
#include "vendorlib/xu_2595.h"
#include "vendorlib/xu_block.h"
#include "vendorlib/xu_native.h"

namespace vendorlib {

platform::Status ChipTransport::CustomRead(const TransportContext&, CustomCommand&) {
  return platform::Status::Failure(platform::ErrorCause::kNotSupported);
}

platform::Status ChipTransport::CustomWrite(const TransportContext&, const CustomCommand&) {
  return platform::Status::Failure(platform::ErrorCause::kNotSupported);
}

int ChipTransport::ChipGeneration(const TransportContext&) {
  return 0;
}

namespace {

std::shared_ptr<ChipTransport> MakeVideoClassTransport(
    XuKind xu_kind, std::shared_ptr<platform::CaptureFilter> filter) {
  switch (xu_kind) {
    case XuKind::kNative:
      return MakeNativeXuTransport(std::move(filter));
    case XuKind::k2595:
      return Make2595XuTransport(std::move(filter));
    case XuKind::kBlock:
      return MakeBlockXuTransport(std::move(filter));
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ChipTransport> MakeTransport(DeviceKind kind, XuKind xu_kind,
                                             const RowControl& control) {
  switch (kind) {
    case DeviceKind::kVideoClass:
      // FilterTransport::filter() dereferences its pointer unchecked, so a null filter has to end
      // here as a null transport instead of reaching a factory.
      return control.filter ? MakeVideoClassTransport(xu_kind, control.filter) : nullptr;
    case DeviceKind::kHid:
      return control.hid ? MakeHidTransport(control.hid) : nullptr;
    case DeviceKind::kVendorVideo:
      return control.filter ? MakeVendorVideoTransport(control.filter) : nullptr;
    case DeviceKind::kBdaVendor:
      return control.filter ? MakeBdaVendorTransport(control.filter) : nullptr;
    case DeviceKind::kNone:
      break;
  }
  return nullptr;
}

}  // namespace vendorlib
