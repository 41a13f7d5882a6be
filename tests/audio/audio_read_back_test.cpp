// Every changing operation on every variant, with each fault kind at each exchange of the
// operation: the read-back may call a change kept only when the device holds exactly what a
// fault-free run leaves there, every register and every bit of it, not just the field asked for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_channels.h"
#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "audio/hid_identities.h"
#include "devsim/sim_audio_session.h"
#include "tests/support/audio_fixture.h"

namespace {

using audio::AudioChannel;
using devsim::FaultKind;

// One changing operation; true when its read-back says the device kept the change.
struct Change {
  const char* name;
  std::function<bool(audio::AudioContext&)> kept;
};

const std::vector<Change> kChanges = {
    {"set earphone 20",
     [](audio::AudioContext& a) {
       return audio::SetVolumeAndReadBack(a, AudioChannel::kEarphone, 20).kept;
     }},
    {"set mic 3",
     [](audio::AudioContext& a) {
       return audio::SetVolumeAndReadBack(a, AudioChannel::kMic, 3).kept;
     }},
    {"mute input on",
     [](audio::AudioContext& a) {
       return audio::SetMuteAndReadBack(a, AudioChannel::kInput, 1).kept;
     }},
    {"switch on", [](audio::AudioContext& a) { return audio::SetSwitchAndReadBack(a, 1).kept; }},
};

const std::pair<FaultKind, const char*> kFaultKinds[] = {{FaultKind::kRefuse, "refuse"},
                                                         {FaultKind::kDrop, "drop"},
                                                         {FaultKind::kCorrupt, "corrupt"},
                                                         {FaultKind::kDisconnect, "disconnect"}};

// What one run of a change on a fresh simulated device of the variant left.
struct Outcome {
  bool found = false;
  bool kept = false;
  uint64_t exchanges_before = 0;  // the detection's
  uint64_t exchanges_after = 0;
  std::vector<devsim::AudioCell> cells;  // everything the device holds afterwards
};

Outcome RunChange(int type, const Change& change, std::vector<devsim::ExchangeFault> faults) {
  testing_support::TempDir dir;
  testing_support::TempDir lock_dir;
  devsim::SimAudioSessionOptions options;
  options.type = type;
  options.sim_dir = dir.path();
  options.vendor_id = audio::AudioHidIdentities()[1].vendor_id;
  options.product_id = audio::AudioHidIdentities()[1].product_id;
  options.faults = std::move(faults);
  std::string error;
  std::unique_ptr<devsim::SimAudioSession> session = devsim::SimAudioSession::Open(options, error);
  Outcome outcome;
  if (!session || session->Hold({}, {}, error) != platform::DeviceLockStatus::kHeld) {
    ADD_FAILURE() << error;
    return outcome;
  }
  const platform::DeviceBackends backends = session->Backends();
  audio::AudioContext context(audio::AudioEnvironment{
      backends.hid, backends.video, backends.usb, backends.clock, nullptr, lock_dir.path(),
      std::make_shared<testing_support::ScriptedWorkerWaiter>()});
  outcome.found = audio::FindAudioDevice(context, audio::AudioHidIdentities());
  outcome.exchanges_before = session->ExchangeCount();
  if (outcome.found) outcome.kept = change.kept(context);
  outcome.exchanges_after = session->ExchangeCount();
  outcome.cells = session->Machine().Cells();
  audio::TAVRO_Audio_Release(context);
  session->Release(error);
  return outcome;
}

std::string CellsText(const std::vector<devsim::AudioCell>& cells) {
  std::string text;
  for (const devsim::AudioCell& cell : cells)
    text += cell.name + "=" + std::to_string(cell.value) + " ";
  return text;
}

class EveryVariantChange : public ::testing::TestWithParam<int> {};

TEST_P(EveryVariantChange, KeptMeansTheDeviceHoldsExactlyWhatAFaultFreeRunLeaves) {
  const int type = GetParam();
  int kept = 0;
  int refused = 0;
  for (const Change& change : kChanges) {
    const Outcome clean = RunChange(type, change, {});
    ASSERT_TRUE(clean.found) << type;
    if (!clean.kept) continue;  // the variant has no such operation
    for (const auto& [kind, kind_name] : kFaultKinds) {
      for (uint64_t at = clean.exchanges_before + 1; at <= clean.exchanges_after; ++at) {
        const Outcome faulted = RunChange(type, change, {{kind, at}});
        const std::string label = "type " + std::to_string(type) + " " + change.name + " " +
                                  kind_name + "@" + std::to_string(at);
        if (!faulted.kept) {
          ++refused;
          continue;
        }
        ++kept;
        EXPECT_EQ(CellsText(faulted.cells), CellsText(clean.cells))
            << label << ": the read-back says kept, but the device holds something else";
      }
    }
  }
  EXPECT_GT(refused, 0) << "no fault reached a change";
  EXPECT_GT(kept, 0) << "no change outlived its fault";
}

INSTANTIATE_TEST_SUITE_P(Variants, EveryVariantChange, ::testing::Range(0, 7));

}  // namespace
