// usb-face: serves the simulated capture device as a USB device over the usbredir protocol, for
// a virtual machine whose kernel then drives it through its own USB, HID and UVC drivers.
//
//   usb-face --socket PATH [--mixer] [--speed high|super] [--flash-report-count N]
//            [--unplugged] [--simulate=PROFILE] [--sim-dir DIR] [--sim-fault KIND@N]...
//   usb-face --socket PATH --module [--unplugged] [--sim-dir DIR]
//
// It listens on the Unix socket PATH, takes one connection (QEMU's usb-redir chardev) and serves
// until the peer closes it or a signal ends it. With --unplugged, the device's cable is out
// until the state folder says it is plugged in. The device is the one the programs simulate with
// the same options: its state folder, profile and faults. The folder's plug state is the cable:
// unplugged there, the device disconnects; plugged in again, it connects anew.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "apps/cli_common/option_table.h"
#include "apps/device_session/audio_session.h"
#include "apps/device_session/run_hold.h"
#include "apps/device_session/session_options.h"
#include "apps/usb-face/face_builder.h"
#include "devsim/sim_bridge_session.h"
#include "devsim/sim_plug_state.h"
#include "devsim/sim_usb_tree.h"
#include "platform/linux/signal_fd.h"
#include "usbface/redir_link.h"

namespace {

// QEMU's USB core takes control transfers of at most 4096 bytes (it stalls larger ones before
// they reach the device), so under QEMU the bridge's flash data report is 4096 bytes long: the
// report ID, three zero bytes and 4092 bytes of flash. The programs take the size from the
// report descriptor.
constexpr uint16_t kQemuFlashReportCount = 4095;

struct FaceArgs {
  std::string socket_path;
  bool mixer = false;
  std::string speed;  // empty: the profile's
  uint16_t flash_report_count = kQemuFlashReportCount;
  bool start_unplugged = false;  // the cable is out until the folder says plugged
  bool module = false;           // the audio module alone, no simulated session
  app_session::SessionOptions session;
};

constexpr const char* kUsage =
    "usage: usb-face --socket PATH [--mixer] [--speed high|super] [--flash-report-count N]\n"
    "                [--unplugged] [--simulate=PROFILE] [--sim-dir DIR] [--sim-fault KIND@N]...\n"
    "       usb-face --socket PATH --module [--unplugged] [--sim-dir DIR]\n";

bool ParseCount(std::string_view text, uint16_t& count) {
  unsigned value = 0;
  const std::string copy(text);
  char extra = 0;
  if (std::sscanf(copy.c_str(), "%u%c", &value, &extra) != 1 || value < 4 || value > 16382) {
    return false;
  }
  count = static_cast<uint16_t>(value);
  return true;
}

bool ParseArgs(int argc, char** argv, FaceArgs& args, std::string& error) {
  cli::OptionTable table([](std::string_view arg, std::string& why) {
    why = "unexpected argument: " + std::string(arg);
    return false;
  });
  table.Add({{"--socket", "", cli::OptionValue::kRequired, cli::StoreIn(args.socket_path)},
             {"--mixer", "", cli::OptionValue::kNone, cli::SetTrue(args.mixer)},
             {"--speed", "", cli::OptionValue::kRequired, cli::StoreIn(args.speed)},
             {"--unplugged", "", cli::OptionValue::kNone, cli::SetTrue(args.start_unplugged)},
             {"--module", "", cli::OptionValue::kNone, cli::SetTrue(args.module)},
             {"--flash-report-count", "", cli::OptionValue::kRequired,
              [&args](std::optional<std::string_view> value, std::string& why) {
                if (value && ParseCount(*value, args.flash_report_count)) return true;
                why = "--flash-report-count takes a count from 4 to 16382";
                return false;
              }}});
  app_session::AddSessionOptions(table, args.session);
  if (!table.Parse(argc, argv, error)) return false;
  if (args.socket_path.empty()) {
    error = "--socket is required";
    return false;
  }
  if (!args.speed.empty() && args.speed != "high" && args.speed != "super") {
    error = "--speed is high or super";
    return false;
  }
  args.session.simulate = true;
  const auto family = args.mixer ? app_session::Family::kMixer : app_session::Family::kUpdater;
  return app_session::CheckSessionOptions(args.session, family, error);
}

usbface::UsbSpeed SpeedOf(const FaceArgs& args) {
  if (args.speed == "high") return usbface::UsbSpeed::kHigh;
  if (args.speed == "super") return usbface::UsbSpeed::kSuper;
  const bool usb2 = args.module || (!args.mixer && args.session.profile == "usb2");
  return usb2 ? usbface::UsbSpeed::kHigh : usbface::UsbSpeed::kSuper;
}

std::unique_ptr<platform::DeviceSession> OpenSession(const FaceArgs& args, std::string& error) {
  if (args.mixer) {
    return app_session::OpenMixerSession(args.session, {}, app_session::SimTime::kRealTime, error);
  }
  devsim::SimBridgeSessionOptions sim;
  const auto profile = devsim::FindSimProfile(args.session.profile);
  if (!profile) {
    error = "unknown simulation profile '" + args.session.profile + "'";
    return nullptr;
  }
  sim.profile = *profile;
  sim.sim_dir = app_session::SimDirectory(args.session);
  sim.vendor_id = CAPTOOLS_DEFAULT_VID;
  sim.product_id = CAPTOOLS_DEFAULT_PID;
  sim.real_time = true;
  sim.faults = args.session.sim_faults;
  sim.trace_file = args.session.trace_file;
  sim.shape.flash_count = args.flash_report_count;
  return devsim::SimBridgeSession::Open(std::move(sim), error);
}

bool Hold(platform::DeviceSession& session, std::string& error) {
  return app_session::HoldForRun(session, {static_cast<long>(getpid()), "usb-face", true}, true,
                                 error);
}

// Waits for the peer; -1 when a signal came first or accepting failed.
int WaitForPeer(int listener, platform::SignalFd& signals, std::string& error) {
  pollfd fds[2] = {{listener, POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
    if (errno != EINTR) {
      error = std::string("waiting for the peer: ") + std::strerror(errno);
      return -1;
    }
  }
  if ((fds[1].revents & POLLIN) != 0) return -1;
  return usbface::AcceptOne(listener, error);
}

// What the cable does to the device behind the face: a pulled cable ends the stretch of work
// (the simulated device saves its state), a plugged one starts a new one with the device
// afresh. False with `error` when the device cannot be taken again.
struct Cable {
  std::function<void()> pulled;
  std::function<bool(std::string&)> plugged;
};

// Serves until the peer leaves or a signal comes. The cable follows the folder's plug state;
// a device that went away by a fault stays away until the cable is pulled and plugged again.
int Serve(usbface::RedirLink& link, usbface::UsbFace& face, const Cable& cable,
          const std::string& sim_dir, platform::SignalFd& signals) {
  bool wait_for_unplug = false;
  link.OnGone([&] {
    wait_for_unplug = devsim::ReadSimPlugged(sim_dir);
    cable.pulled();
  });
  std::string error;
  for (;;) {
    if (signals.Take() != 0) return 0;
    if (!link.Pump(50)) {
      if (!link.Error().empty()) std::fprintf(stderr, "usb-face: %s\n", link.Error().c_str());
      return 0;
    }
    const bool plugged = devsim::ReadSimPlugged(sim_dir);
    if (link.Attached() && !plugged) {
      link.Detach();
      cable.pulled();
    } else if (!link.Attached()) {
      if (!plugged) wait_for_unplug = false;
      if (!plugged || wait_for_unplug) continue;
      if (!cable.plugged(error)) {
        std::fprintf(stderr, "usb-face: %s\n", error.c_str());
        return 1;
      }
      link.Attach(&face);
    }
  }
}

// Serves `face` on the socket until the peer leaves; -1 when it never came.
int ServeOnSocket(const FaceArgs& args, usbface::UsbFace& face, const Cable& cable,
                  const std::string& sim_dir, platform::SignalFd& signals) {
  std::string error;
  if (args.start_unplugged && !devsim::WriteSimPlugged(sim_dir, false, error)) {
    std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return 1;
  }
  const int listener = usbface::ListenUnix(args.socket_path, error);
  if (listener < 0) {
    std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return 1;
  }
  std::printf("usb-face: %04x:%04x on %s\n", face.Identity().vendor_id, face.Identity().product_id,
              args.socket_path.c_str());
  std::fflush(stdout);
  const int fd = WaitForPeer(listener, signals, error);
  ::close(listener);
  if (fd < 0) {
    if (!error.empty()) std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return error.empty() ? 0 : 1;
  }
  usbface::RedirLink link(fd);
  if (devsim::ReadSimPlugged(sim_dir)) link.Attach(&face);
  return Serve(link, face, cable, sim_dir, signals);
}

}  // namespace

int main(int argc, char** argv) {
  platform::SignalFd signals;
  FaceArgs args;
  std::string error;
  if (!ParseArgs(argc, argv, args, error)) {
    std::fprintf(stderr, "usb-face: %s\n%s", error.c_str(), kUsage);
    return 64;
  }
  const std::string sim_dir = app_session::SimDirectory(args.session);
  if (args.module) {
    auto face =
        usb_face_app::BareFace(devsim::kModuleVendorId, devsim::kModuleProductId, SpeedOf(args));
    const Cable cable{[] {}, [](std::string&) { return true; }};
    return ServeOnSocket(args, *face, cable, sim_dir, signals);
  }
  std::unique_ptr<platform::DeviceSession> session = OpenSession(args, error);
  if (!session || !Hold(*session, error)) {
    std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return 1;
  }
  auto face = usb_face_app::SessionFace::Build(session->Backends(), SpeedOf(args), error);
  if (!face) {
    std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return 1;
  }
  const Cable cable{[&session] {
                      std::string why;
                      if (session->Held() && !session->Release(why))
                        std::fprintf(stderr, "usb-face: %s\n", why.c_str());
                    },
                    [&session, &face](std::string& why) {
                      std::string ignored;
                      if (session->Held()) session->Release(ignored);
                      return Hold(*session, why) && face->Reconnect(session->Backends(), why);
                    }};
  const int status = ServeOnSocket(args, face->Face(), cable, sim_dir, signals);
  if (session->Held() && !session->Release(error)) {
    std::fprintf(stderr, "usb-face: %s\n", error.c_str());
    return 1;
  }
  return status;
}
