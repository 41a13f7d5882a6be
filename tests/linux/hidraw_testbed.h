#pragma once

#include <sys/types.h>
#include <umockdev.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "devsim/sim_hid_device.h"
#include "umockdev_support.h"

namespace hidraw_testing {

using umockdev_support::GCharPtr;
using umockdev_support::GErrorPtr;
using umockdev_support::GObjectPtr;
using umockdev_support::UnderUmockdevWrapper;

// Answers the hidraw ioctls of one /dev node from a simulated device, as the kernel's hidraw
// driver would: descriptor size and bytes, bus and IDs, and the four report requests with the
// length taken from the request's size field. umockdev emits "handle-ioctl" on the testbed's own
// worker thread (a private GMainContext it iterates itself) while the test thread waits inside
// ioctl(), so the device is used from that thread; devsim devices guard their own state.
class HidrawNode {
 public:
  explicit HidrawNode(std::shared_ptr<devsim::SimHidDevice> device);
  ~HidrawNode();
  HidrawNode(const HidrawNode&) = delete;
  HidrawNode& operator=(const HidrawNode&) = delete;

  // The umockdev handler to attach to the node; owned by this object.
  UMockdevIoctlBase* Handler() const { return handler_.get(); }
  // errno of a report request the device refuses; EPIPE (a stalled control transfer) unless set.
  void SetRefusalErrno(int error) { refusal_errno_ = error; }

 private:
  static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

  std::shared_ptr<devsim::SimHidDevice> device_;
  std::atomic<int> refusal_errno_;
  // Held while the testbed's worker thread answers a request, and by the destructor: the node
  // and its device go only after the last answer has ended.
  std::mutex answering_;
  GObjectPtr<UMockdevIoctlBase> handler_;
  gulong signal_id_ = 0;
};

// A umockdev testbed holding fake hidraw devices: per device a USB device (with bcdDevice), its
// HID device (uevent HID_ID=0003:0000VVVV:0000PPPP) and the hidraw node below it, the IDs and the
// release number taken from the simulated device's attributes. Create one per test: while it
// lives, UMOCKDEV_DIR points at its directory.
class HidrawTestbed {
 public:
  HidrawTestbed();
  ~HidrawTestbed();
  HidrawTestbed(const HidrawTestbed&) = delete;
  HidrawTestbed& operator=(const HidrawTestbed&) = delete;

  // Adds /dev/hidraw<number> on USB port <number + 1>, so that udev lists the nodes by number.
  // Returns the node's path, or "" after recording a test failure.
  std::string Add(unsigned number, std::shared_ptr<devsim::SimHidDevice> device);
  // The handler of a node added before.
  HidrawNode& Node(const std::string& path) { return *nodes_.at(path); }

  // Sets the permission bits of a node (the pseudo-terminal umockdev puts behind it).
  bool SetNodeMode(const std::string& path, mode_t mode) const;
  // Lets other users reach the testbed: its directory and the nodes' ioctl sockets.
  bool OpenToOtherUsers() const;

 private:
  std::string RootDir() const;

  GObjectPtr<UMockdevTestbed> testbed_;
  std::map<std::string, std::unique_ptr<HidrawNode>> nodes_;
};

// Runs `work` on a short-lived thread whose filesystem user is "nobody", so that file
// permission bits apply even when the test runs as root (the filesystem user, and with it the
// capabilities that bypass file permissions, belong to one thread). Returns false, without
// running `work`, when that thread cannot change its identity.
bool RunAsOtherUser(const std::function<void()>& work);

}  // namespace hidraw_testing
