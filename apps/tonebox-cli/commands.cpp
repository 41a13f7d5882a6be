/*
 * Runs one command on an opened session and reports its result. RunCommand first searches for the
 * device, since the functions behind it decide by the device type in the shared AudioContext what
 * is supported. Readings are gathered in plain structs before anything is printed. A command that
 * gets its answer then calls Save, claims standard output and prints, in that order, so a result
 * is not announced when its state could not be kept. Failures go through Fail, which makes the
 * claim itself. main calls Save once more at the end, so a command may return early without
 * saving, and Save has to bear a second call.
 */
#include "apps/tonebox-cli/commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/sim_options.h"
#include "apps/cli_common/text_safety.h"
#include "audio/audio_channels.h"
#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "audio/hid_identities.h"

namespace tonebox_cli {
namespace {

using audio::AudioChannel;

struct ChannelLabel {
  AudioChannel channel;
  const char* key;   // in JSON and on the command line
  const char* text;  // in the text output
};

// The order matters: StatusReport::channels is filled and printed with the same index as this
// table. Its length, 3, is repeated in that array and in the loops over it.
constexpr ChannelLabel kChannelLabels[] = {{AudioChannel::kInput, "input", "Input audio"},
                                           {AudioChannel::kEarphone, "earphone", "Earphone"},
                                           {AudioChannel::kMic, "mic", "Microphone"}};

// One channel as read from the device.
struct ChannelReading {
  // `volume` and `mute` mean something only when their own read flag is set; until then their 0 is
  // just the initial value.
  bool supported = false;
  bool volume_read = false;
  uint8_t volume = 0;
  bool mute_read = false;
  uint8_t mute = 0;

  // A channel the variant lacks counts as complete, so status can still succeed on a device
  // without channels.
  bool Complete() const { return !supported || (volume_read && mute_read); }
};

ChannelReading ReadChannel(audio::AudioContext& context, AudioChannel channel) {
  ChannelReading reading;
  reading.supported = audio::SupportOf(context.device_type).channels;
  // Returns before any exchange with the device, leaving both read flags false.
  if (!reading.supported) return reading;
  reading.volume_read =
      audio::ChannelVolume(context, channel, audio::kDirectionGet, reading.volume);
  // The mute is read even when the volume could not be, so that a partial result can still be
  // shown.
  reading.mute_read = audio::ChannelMute(context, channel, audio::kDirectionGet, reading.mute);
  return reading;
}

// A status that a variant may not report, or whose read may fail.
struct StatusReading {
  bool supported = false;
  bool read = false;
  uint8_t value = 0;
};

using StatusRead = bool (*)(audio::AudioContext&, uint8_t&);

// The getter runs only when the variant supports the status. The result therefore has three cases:
// not supported, supported but not read, and read with a value.
StatusReading ReadStatus(audio::AudioContext& context, bool supported, StatusRead read) {
  StatusReading reading;
  reading.supported = supported;
  if (supported) reading.read = read(context, reading.value);
  return reading;
}

// A member that was not read becomes null, so it cannot be mistaken for volume 0 or for an unmuted
// channel.
cli::JsonValue ChannelJson(const ChannelReading& reading) {
  cli::JsonValue value = cli::JsonValue::Object();
  value.Set("volume",
            reading.volume_read ? cli::JsonValue::Number(reading.volume) : cli::JsonValue::Null());
  value.Set("muted",
            reading.mute_read ? cli::JsonValue::Bool(reading.mute != 0) : cli::JsonValue::Null());
  return value;
}

// Each half is worded on its own: a volume of 20 with a failed mute read gives "volume 20, mute
// unreadable".
std::string ChannelText(const ChannelReading& reading) {
  if (!reading.supported) return "not available on this device";
  const std::string volume =
      reading.volume_read ? "volume " + std::to_string(reading.volume) : "volume unreadable";
  const std::string mute = !reading.mute_read  ? "mute unreadable"
                           : reading.mute != 0 ? "muted"
                                               : "sounding";
  return volume + ", " + mute;
}

// Null covers both a status the variant lacks and one whose read failed, because `read` stays
// false in both. Only the failed read also turns the document's "ok" to false.
cli::JsonValue StatusJson(const StatusReading& reading) {
  return reading.read ? cli::JsonValue::Number(reading.value) : cli::JsonValue::Null();
}

// The raw value follows the words, so a headset value of 1 prints as "plugged in (1)". Any other
// nonzero value gets the same words but shows its own number.
std::string StatusText(const StatusReading& reading, const char* yes, const char* no) {
  if (!reading.supported) return "not reported by this device";
  if (!reading.read) return "unreadable";
  return std::string(reading.value != 0 ? yes : no) + " (" + std::to_string(reading.value) + ")";
}

// The run's one document, which ends with the exit status the run ends with.
void PrintJson(cli::JsonValue document, int status) {
  document.Set("exit_status", status);
  std::printf("%s\n", document.Dump().c_str());
}

// A failure: a JSON document with the message, or the message on standard error.
int Fail(const CliArgs& args, const AudioSession& session, int status, const std::string& message) {
  // When the claim is refused, a signal is already ending the run and reports it itself. Printing
  // here as well would put a second document on standard output.
  if (!session.ClaimOutput()) return status;
  if (args.json) {
    cli::JsonValue document = cli::JsonValue::Object();
    document.Set("ok", false);
    document.Set("error", message);
    PrintJson(std::move(document), status);
  } else {
    std::fprintf(stderr, "tonebox-cli: %s\n", cli::TerminalSafe(message).c_str());
  }
  return status;
}

// A command the detected variant has no means for.
int Unsupported(const CliArgs& args, AudioSession& session, const char* what) {
  // `what` completes the sentence "this device (...) has no ...", so callers pass a bare noun such
  // as "switch".
  const audio::AudioContext& context = session.Audio();
  return Fail(args, session, cli::kExitFailure,
              std::string("this device (") + audio::AudioDeviceTypeName(context.device_type) +
                  ") has no " + what);
}

using SimulatedValues = std::optional<std::vector<std::pair<std::string, uint32_t>>>;

cli::JsonValue SimulatedCells(const std::vector<std::pair<std::string, uint32_t>>& values) {
  cli::JsonValue cells = cli::JsonValue::Object();
  // Widening to 64 bits keeps large values positive: 0xFFFFFFFF is written as 4294967295 and not
  // as -1.
  for (const auto& [name, value] : values) cells.Set(name, static_cast<int64_t>(value));
  return cells;
}

// The text form shows the values in hexadecimal, where the JSON form has them in decimal: 31
// appears here as 0x1F.
void PrintSimulatedCells(const std::vector<std::pair<std::string, uint32_t>>& values) {
  std::printf("Simulated device:");
  for (const auto& [name, value] : values) std::printf(" %s=0x%X", name.c_str(), value);
  std::printf("\n");
}

// Everything `status` reads from the device.
struct StatusReport {
  audio::AudioDeviceType type = audio::AudioDeviceType::AUDIO_DEV_REG;
  audio::AudioSupport support;
  int32_t product_kind = 0;
  // Indexed like kChannelLabels.
  ChannelReading channels[3];
  StatusReading headset;
  StatusReading input;
  StatusReading controller;

  // Every read the variant has succeeded.
  bool Complete() const {
    bool complete = true;
    for (const ChannelReading& channel : channels) complete = complete && channel.Complete();
    for (const StatusReading* status : {&headset, &input, &controller}) {
      // A status the variant lacks does not count against completeness; one it has but did not
      // answer does.
      complete = complete && (!status->supported || status->read);
    }
    return complete;
  }
};

StatusReport ReadStatusReport(audio::AudioContext& context) {
  StatusReport report;
  report.type = context.device_type;
  report.support = audio::SupportOf(context.device_type);
  // The product kind comes back without a success flag, so it plays no part in Complete().
  report.product_kind = audio::TAVRO_Audio_Get_Product_Kind(context);
  for (size_t i = 0; i < 3; ++i)
    report.channels[i] = ReadChannel(context, kChannelLabels[i].channel);
  report.headset =
      ReadStatus(context, report.support.headset, audio::TAVRO_Audio_Get_Headset_Status);
  report.input = ReadStatus(context, report.support.input, audio::TAVRO_Audio_Get_Input_Status);
  report.controller =
      ReadStatus(context, report.support.controller, audio::TAVRO_Audio_Get_Controller_Status);
  return report;
}

constexpr const char* kReadingsMissing =
    "the device did not answer every reading (the members it did not answer are null)";

// `status` must come from the same Complete() that sets "ok" here, as RunStatus does it, or the
// document would contradict its own exit status.
void PrintStatusJson(const StatusReport& report, const SimulatedValues& sim, int status) {
  cli::JsonValue document = cli::JsonValue::Object();
  document.Set("ok", report.Complete());
  if (!report.Complete()) document.Set("error", kReadingsMissing);
  document.Set("device_type", static_cast<int64_t>(report.type));
  document.Set("device_type_name", audio::AudioDeviceTypeName(report.type));
  document.Set("product_kind", static_cast<int64_t>(report.product_kind));
  cli::JsonValue channels = cli::JsonValue::Object();
  for (size_t i = 0; i < 3; ++i) {
    const ChannelReading& reading = report.channels[i];
    // A channel the variant lacks is null as a whole, while a supported one that could not be read
    // stays an object with null members.
    channels.Set(kChannelLabels[i].key,
                 reading.supported ? ChannelJson(reading) : cli::JsonValue::Null());
  }
  document.Set("channels", std::move(channels));
  document.Set("headset", StatusJson(report.headset));
  document.Set("input_audio", StatusJson(report.input));
  document.Set("controller", StatusJson(report.controller));
  document.Set("switch", cli::JsonValue::Null());  // the device takes it but never reports it
  if (sim) document.Set("simulated_device", SimulatedCells(*sim));
  PrintJson(std::move(document), status);
}

void PrintStatusText(const StatusReport& report, const SimulatedValues& sim) {
  std::printf("Device type:  %d (%s)\n", static_cast<int>(report.type),
              audio::AudioDeviceTypeName(report.type));
  std::printf("Product kind: %d\n", report.product_kind);
  for (size_t i = 0; i < 3; ++i) {
    // Padding to 13 plus the space puts the values in column 15, in line with the fixed labels
    // around this loop. The temporary strings live until printf returns, so their c_str() pointers
    // are valid for the call.
    std::printf("%-13s %s\n", (std::string(kChannelLabels[i].text) + ":").c_str(),
                ChannelText(report.channels[i]).c_str());
  }
  std::printf("Headset:      %s\n",
              StatusText(report.headset, "plugged in", "not plugged in").c_str());
  std::printf("Input audio:  %s\n", StatusText(report.input, "present", "absent").c_str());
  std::printf("Controller:   %s\n",
              StatusText(report.controller, "attached", "not attached").c_str());
  std::printf("Switch:       %s\n", report.support.hdcp_switch
                                        ? "set only (the device does not report it)"
                                        : "not available on this device");
  if (sim) PrintSimulatedCells(*sim);
}

int RunStatus(const CliArgs& args, AudioSession& session) {
  const StatusReport report = ReadStatusReport(session.Audio());
  // Taken before Save, because Save gives the device back.
  const SimulatedValues sim = session.SimulatedValues();
  std::string error;
  if (!session.Save(error)) return Fail(args, session, cli::kExitFailure, error);
  // The reading was not delivered, so the run does not count as a success even if every value was
  // read.
  if (!session.ClaimOutput()) return cli::kExitFailure;
  const int status = report.Complete() ? cli::kExitSuccess : cli::kExitFailure;
  if (args.json)
    PrintStatusJson(report, sim, status);
  else
    PrintStatusText(report, sim);
  return status;
}

int RunGet(const CliArgs& args, AudioSession& session) {
  audio::AudioContext& context = session.Audio();
  const ChannelReading reading = ReadChannel(context, args.channel);
  // This return skips Save; the closing Save in main gives the device back in that case.
  if (!reading.supported) return Unsupported(args, session, "volume or mute");
  std::string error;
  if (!session.Save(error)) return Fail(args, session, cli::kExitFailure, error);
  if (!session.ClaimOutput()) return cli::kExitFailure;
  const int status = reading.Complete() ? cli::kExitSuccess : cli::kExitFailure;
  if (args.json) {
    cli::JsonValue document = cli::JsonValue::Object();
    document.Set("ok", reading.Complete());
    if (!reading.Complete()) {
      // At least one of the two reads failed here, so a volume that was read means the mute is
      // missing. With only the mute of mic unread, the text is "the device's mic mute could not be
      // read".
      document.Set("error", "the device's " + args.channel_name + " " +
                                (reading.volume_read ? "mute"
                                 : reading.mute_read ? "volume"
                                                     : "volume and mute") +
                                " could not be read");
    }
    document.Set("channel", args.channel_name);
    document.Set("volume", reading.volume_read ? cli::JsonValue::Number(reading.volume)
                                               : cli::JsonValue::Null());
    document.Set("muted", reading.mute_read ? cli::JsonValue::Bool(reading.mute != 0)
                                            : cli::JsonValue::Null());
    PrintJson(std::move(document), status);
  } else {
    std::printf("%s: %s\n", args.channel_name.c_str(), ChannelText(reading).c_str());
  }
  return status;
}

// A set, mute or switch command that the device holds; `document` holds what was asked for.
// The device is given back first (as by status and get): a change the simulated device's state
// folder (or the recording) could not take fails the command, and the report says so instead.
int Report(const CliArgs& args, AudioSession& session, const std::string& what,
           cli::JsonValue document) {
  std::string error;
  if (!session.Save(error)) return Fail(args, session, cli::kExitFailure, error);
  // By now the device holds the change and it is saved, so the status is success even though
  // nothing is printed. RunStatus and RunGet return failure at the same point, because their
  // output is the whole result.
  if (!session.ClaimOutput()) return cli::kExitSuccess;
  if (args.json) {
    // Replaces the false that the callers put in as a placeholder, once the save has succeeded.
    document.Set("ok", true);
    PrintJson(std::move(document), cli::kExitSuccess);
  } else {
    std::printf("%s\n", what.c_str());
  }
  return cli::kExitSuccess;
}

cli::JsonValue ChannelDocument(const CliArgs& args) {
  cli::JsonValue document = cli::JsonValue::Object();
  document.Set("ok", false);  // a place at the front; Report sets it
  document.Set("channel", args.channel_name);
  return document;
}

// A channel's volume or mute as the set and mute commands send it and read it back.
struct ChannelSetting {
  // SetVolumeAndReadBack or SetMuteAndReadBack.
  audio::ChannelCheck (*send)(audio::AudioContext&, AudioChannel, uint8_t value);
  const char* field;                       // "volume", "" (what the register holds)
  std::string (*held_text)(uint8_t held);  // "volume is 0", "is muted"
};

std::string VolumeHeld(uint8_t held) {
  return "volume is " + std::to_string(held);
}
std::string MuteHeld(uint8_t held) {
  return held != 0 ? "is muted" : "is sounding";
}

// The field text is appended directly to the channel's name, hence its leading space. For mute it
// is empty, and the message names just the channel.
constexpr ChannelSetting kVolume{audio::SetVolumeAndReadBack, " volume", VolumeHeld};
constexpr ChannelSetting kMute{audio::SetMuteAndReadBack, "", MuteHeld};

// Sends `wanted` (`what` in words) and reads back the whole register that holds the channel:
// every variant with channels can report them, so a send the device refused, one it
// acknowledged but does not hold, or one that left anything else in the register fails the
// command, naming what the device holds. Nullopt when the device holds the setting; otherwise
// the failure's text.
std::optional<std::string> SendAndReadBack(audio::AudioContext& context, const CliArgs& args,
                                           const ChannelSetting& setting, uint8_t wanted,
                                           const std::string& what) {
  // The flags of the check are tested in the order of the exchange: prepared, sent, read, kept.
  // Each message relies on the earlier steps having worked, so the order of these tests must stay.
  const audio::ChannelCheck check = setting.send(context, args.channel, wanted);
  const std::string channel = "the device's " + args.channel_name;
  if (!check.prepared) {
    return "nothing was sent: " + channel + " could not be read reliably before the change (" +
           what + ")";
  }
  if (!check.sent) return "the device did not take " + what;
  if (!check.read) return what + " was sent, but " + channel + " could not be read back";
  if (check.kept) return std::nullopt;
  // The channel's own value is named when it is known and differs. If 20 was wanted for mic and
  // the device holds 12, the text ends in "the device's mic volume is 12".
  if (check.value && *check.value != wanted)
    return "the device did not keep " + what + ": " + channel + " " +
           setting.held_text(*check.value);
  // Reached when the channel's value is as wanted or unknown, yet the register differs from what
  // was written. Only the raw contents can show that difference. With two values of at most eight
  // hex digits each, the text fits the 64 bytes.
  char registers[64];
  std::snprintf(registers, sizeof registers, " holds 0x%02X, not 0x%02X", check.held,
                check.written);
  return "the device did not keep " + what + ": the register that holds " + channel +
         setting.field + registers;
}

int RunSet(const CliArgs& args, AudioSession& session) {
  audio::AudioContext& context = session.Audio();
  const audio::AudioSupport support = audio::SupportOf(context.device_type);
  if (!support.channels) return Unsupported(args, session, "volume or mute");
  // The parser lets through anything up to 255, so the limit of the device found is applied here,
  // before anything is sent. With a maximum of 31, a request for 40 fails and the device's volume
  // stays as it was.
  if (args.value > support.max_volume) {
    return Fail(args, session, cli::kExitFailure,
                "this device's volumes go from 0 to " + std::to_string(support.max_volume));
  }
  // The same words serve as the success line and as part of each failure text, for example "mic
  // volume 20".
  const std::string what = args.channel_name + " volume " + std::to_string(args.value);
  if (auto failure = SendAndReadBack(context, args, kVolume, args.value, what))
    return Fail(args, session, cli::kExitFailure, *failure);
  cli::JsonValue document = ChannelDocument(args);
  document.Set("volume", static_cast<int64_t>(args.value));
  return Report(args, session, what, std::move(document));
}

int RunMute(const CliArgs& args, AudioSession& session) {
  audio::AudioContext& context = session.Audio();
  if (!audio::SupportOf(context.device_type).channels) {
    return Unsupported(args, session, "volume or mute");
  }
  const std::string what = args.channel_name + (args.value != 0 ? " muted" : " sounding");
  // The value is reduced to 0 or 1, since SendAndReadBack compares it for equality with what the
  // device reports.
  if (auto failure = SendAndReadBack(context, args, kMute, args.value != 0 ? 1 : 0, what))
    return Fail(args, session, cli::kExitFailure, *failure);
  cli::JsonValue document = ChannelDocument(args);
  document.Set("muted", args.value != 0);
  return Report(args, session, what, std::move(document));
}

// What the device holds after a switch send it did not keep.
std::string SwitchHeldText(const audio::SwitchCheck& check, uint8_t wanted) {
  // Both sides are compared as on or off, not as numbers. A flag of 0 when 1 was wanted gives "the
  // device's switch is off"; when both mean the same state, the difference lies elsewhere in the
  // register and the general text is used.
  if ((check.flag != 0) != (wanted != 0))
    return std::string("the device's switch is ") + (check.flag != 0 ? "on" : "off");
  return "the register that holds the device's switch does not hold what was sent";
}

int RunSwitch(const CliArgs& args, AudioSession& session) {
  audio::AudioContext& context = session.Audio();
  if (!audio::SupportOf(context.device_type).hdcp_switch)
    return Unsupported(args, session, "switch");
  const std::string what = std::string("switch ") + (args.value != 0 ? "on" : "off");
  const uint8_t wanted = args.value != 0 ? 1 : 0;
  const audio::SwitchCheck check = audio::SetSwitchAndReadBack(context, wanted);
  // Stays empty only when the switch was sent, read back and kept; that emptiness is the test for
  // success below.
  std::string failure;
  if (!check.sent) {
    failure = "the device did not take " + what;
  } else if (!check.read) {
    failure = what + " was sent, but the device's switch could not be read back";
  } else if (!check.kept) {
    failure = "the device did not keep " + what + ": " + SwitchHeldText(check, wanted);
  }
  if (!failure.empty()) return Fail(args, session, cli::kExitFailure, failure);
  cli::JsonValue document = cli::JsonValue::Object();
  // Holds the first place in the document for "ok"; Report sets it to true after saving.
  document.Set("ok", false);
  document.Set("switch", args.value != 0);
  return Report(args, session, what, std::move(document));
}

}  // namespace

int RunCommand(const CliArgs& args, AudioSession& session) {
  audio::AudioContext& context = session.Audio();
  const audio::SearchResult found = audio::SearchAudioDevice(context, audio::AudioHidIdentities());
  // Kept apart from the case below because a busy library does not mean that no device is there:
  // it ends with the general failure status instead of the one for no device.
  if (found == audio::SearchResult::kLibraryBusy) {
    return Fail(args, session, cli::kExitFailure,
                "the capture device is busy: another program holds its device library");
  }
  if (found != audio::SearchResult::kFound) {
    // Both outcomes return the no-device status; the message is what tells a missing permission
    // from a missing device.
    if (context.discovery.access_denied) {
      return Fail(args, session, cli::kExitNoDevice,
                  "the capture device was found but cannot be opened: permission denied (install "
                  "the udev rule, see README)");
    }
    return Fail(args, session, cli::kExitNoDevice, "no capture device found");
  }
  if (args.command == "status") return RunStatus(args, session);
  if (args.command == "get") return RunGet(args, session);
  if (args.command == "set") return RunSet(args, session);
  if (args.command == "mute") return RunMute(args, session);
  // Only "switch" is left: ParseOperands refuses unknown words and main handles help and version
  // itself. A new command needs its own line above, or it would run as a switch command.
  return RunSwitch(args, session);
}

}  // namespace tonebox_cli
