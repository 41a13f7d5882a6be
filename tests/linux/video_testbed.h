#pragma once

#include <linux/uvcvideo.h>
#include <umockdev.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/xu_video_device.h"
#include "umockdev_support.h"

namespace video_testing {

using umockdev_support::GObjectPtr;
using umockdev_support::UnderUmockdevWrapper;

// What VIDIOC_QUERYCAP of a node reports in device_caps.
enum class NodeFunction { kCapture, kMetadata };

// Answers the ioctls of one /dev/videoN node as the uvcvideo driver would: VIDIOC_QUERYCAP,
// and UVCIOC_CTRL_QUERY GET_CUR/SET_CUR passed to the simulated chip's extension unit, with the
// driver's size check (the size must equal the control's length, read from the unit once, at the
// first query of that control). umockdev calls the handler on its own worker thread.
class VideoNode {
 public:
  VideoNode(std::shared_ptr<devsim::XuVideoDevice> chip, NodeFunction function, std::string card);
  ~VideoNode();
  VideoNode(const VideoNode&) = delete;
  VideoNode& operator=(const VideoNode&) = delete;

  UMockdevIoctlBase* Handler() const { return handler_.get(); }
  // Number of UVCIOC_CTRL_QUERY calls that reached the node.
  int QueryCount() const;

 private:
  static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  long Answer(unsigned long request, UMockdevIoctlData* arg, int& error);
  long QueryCapabilities(UMockdevIoctlData* arg, int& error);
  long QueryControl(UMockdevIoctlData* arg, int& error);
  long AnswerControlInfo(UMockdevIoctlData* data, const uvc_xu_control_query& query,
                         uint16_t length, int& error);

  std::shared_ptr<devsim::XuVideoDevice> chip_;
  NodeFunction function_;
  std::string card_;
  mutable std::mutex mutex_;
  std::map<std::pair<uint8_t, uint8_t>, uint16_t> control_lengths_;
  int query_count_ = 0;
  GObjectPtr<UMockdevIoctlBase> handler_;
  gulong signal_id_ = 0;
};

// One USB capture device to fake: its chip, its port name ("1-2"), the sysfs `descriptors`
// blob (by default the chip's own) and the V4L2 name of its nodes.
struct FakeCaptureDevice {
  std::shared_ptr<devsim::XuVideoDevice> chip;
  std::string port;
  std::vector<uint8_t> descriptors;
  std::string name = "USB Capture HDMI";
  uint16_t vendor_id = 0x1E4E;
  uint16_t product_id = 0x7101;
};

// A umockdev testbed with fake video4linux nodes. Create one per test.
class VideoTestbed {
 public:
  VideoTestbed();
  ~VideoTestbed();
  VideoTestbed(const VideoTestbed&) = delete;
  VideoTestbed& operator=(const VideoTestbed&) = delete;

  // Adds the USB device, its VideoControl interface 0, and below it /dev/video<first_node>
  // (capture) and /dev/video<first_node + 1> (metadata). False after recording a failure.
  bool AddUsbDevice(const FakeCaptureDevice& device, unsigned first_node);
  // Adds /dev/video<number>, a capture node that belongs to no USB device.
  bool AddVirtualNode(unsigned number, std::shared_ptr<devsim::XuVideoDevice> chip);
  VideoNode& Node(unsigned number) { return *nodes_.at(number); }

 private:
  bool AddRecord(const std::string& record);
  bool AttachNode(unsigned number, std::unique_ptr<VideoNode> node);

  GObjectPtr<UMockdevTestbed> testbed_;
  std::map<unsigned, std::unique_ptr<VideoNode>> nodes_;
};

}  // namespace video_testing
