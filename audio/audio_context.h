#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_types.h"
#include "bridge/bridge_device.h"
#include "hid/hid_device_record.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"
#include "platform/video_backend.h"
#include "vendorlib/device_library.h"
#include "vendorlib/library_adapter.h"
#include "vendorlib/trace.h"

namespace audio {

// What the audio layer works with: the system's HID interfaces, capture filters and USB tree,
// the clock of every wait, the trace sink and where the library lock lives.
struct AudioEnvironment {
  std::shared_ptr<platform::HidBackend> hid;        // the library's HID start and the HID bridge
  std::shared_ptr<platform::VideoBackend> video;    // capture filters; may be null
  std::shared_ptr<platform::UsbTreeBackend> usb;    // the module check; may be null
  std::shared_ptr<platform::Clock> clock;           // required
  std::shared_ptr<platform::DebugSink> trace_sink;  // null: the traces go nowhere
  std::string lock_directory;                       // the library lock's folder
  std::shared_ptr<vendorlib::WorkerWaiter> waiter;  // null: the library calls wait in real time
};

// The extension-unit target of the last detection.
struct XuChannel {
  std::shared_ptr<platform::CaptureFilter> target;  // null when none
  uint32_t node = 0;  // index of the node that answered the probe on the target
  std::vector<std::shared_ptr<platform::CaptureFilter>> found;  // at most kMaxXuControls

  void Release() { *this = XuChannel{}; }
};

// The audio layer's state, one per program: the device library and its adapter, the HID
// bridge, the extension-unit target, the detected device type and the lock that keeps the
// operations of two threads apart. The public operations (audio_detect.h, audio_channels.h,
// audio_switch.h) take the lock; the helpers of audio_transports.h expect it to be held.
struct AudioContext {
  explicit AudioContext(AudioEnvironment environment);
  ~AudioContext();
  AudioContext(const AudioContext&) = delete;
  AudioContext& operator=(const AudioContext&) = delete;

  AudioEnvironment environment;
  vendorlib::Trace trace;
  std::shared_ptr<vendorlib::DeviceLibrary> library;
  vendorlib::LibraryAdapter adapter;
  hid::HidDiscovery discovery;  // the wanted IDs of the HID bridge
  bridge::BridgeDevice hid_bridge;
  XuChannel xu;
  AudioDeviceType device_type = AudioDeviceType::AUDIO_DEV_REG;

  std::mutex operation_mutex;  // held for the whole of each audio operation

  platform::Clock& Clock() { return *environment.clock; }
};

}  // namespace audio
