#pragma once

// What every umockdev test bed needs: owners for the GLib objects umockdev hands out, the check
// that the process runs under umockdev-wrapper, and the calls that add records and attach or
// detach ioctl handlers with their GError turned into a message.

#include <umockdev.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace umockdev_support {

// Drops one GObject reference.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// True when the process runs under umockdev-wrapper (its preload library is in LD_PRELOAD);
// without it the backends would see the machine's real /sys and /dev.
inline bool UnderUmockdevWrapper() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// printf into a std::string, for sysfs records (at most 511 characters a call).
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The message of a GError that `raw_error` received (and frees it); "?" when none was set.
inline std::string TakeErrorMessage(GError* raw_error) {
  GErrorPtr error(raw_error);
  return error ? error->message : "?";
}

// Adds devices written as umockdev-record writes them ("P:", "E:", "A:", "N:" lines). Returns
// an empty text, or why they could not be added.
inline std::string AddRecords(UMockdevTestbed* testbed, const std::string& records) {
  GError* raw_error = nullptr;
  if (umockdev_testbed_add_from_string(testbed, records.c_str(), &raw_error)) return {};
  return TakeErrorMessage(raw_error);
}

// Lets `handler` answer the ioctls of the node at `path`. Returns an empty text, or why not.
inline std::string AttachIoctl(UMockdevTestbed* testbed, const std::string& path,
                               UMockdevIoctlBase* handler) {
  GError* raw_error = nullptr;
  if (umockdev_testbed_attach_ioctl(testbed, path.c_str(), handler, &raw_error)) return {};
  return TakeErrorMessage(raw_error);
}

// Takes the handler off the node at `path`; a node without one is left as it is.
inline void DetachIoctl(UMockdevTestbed* testbed, const std::string& path) {
  GError* raw_error = nullptr;
  umockdev_testbed_detach_ioctl(testbed, path.c_str(), &raw_error);
  GErrorPtr error(raw_error);
}

// The client memory of `length` bytes at `offset` of an ioctl's argument `parent`; null when it
// cannot be read whole.
inline GObjectPtr<UMockdevIoctlData> ResolveIoctlData(UMockdevIoctlData* parent, size_t offset,
                                                      size_t length) {
  GError* raw_error = nullptr;
  GObjectPtr<UMockdevIoctlData> data(
      umockdev_ioctl_data_resolve(parent, offset, length, &raw_error));
  GErrorPtr error(raw_error);
  if (!data || static_cast<size_t>(data->data_len) < length) return nullptr;
  return data;
}

}  // namespace umockdev_support
