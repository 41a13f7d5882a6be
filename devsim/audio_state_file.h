#pragma once

#include <string>
#include <vector>

#include "devsim/audio_variants.h"

namespace devsim {

// The simulated audio device's state in the state folder, kept between runs: one file per
// variant ("audio-state-type0" ... "audio-state-type6") beside the files of the simulated
// bridge, each a list of "name=value" lines of the variant's stored values (AudioCell). The
// files follow the state folder's rules (sim_state_files.h).
class SimAudioStateFile {
 public:
  explicit SimAudioStateFile(std::string directory) : directory_(std::move(directory)) {}

  // Loads the variant's file into `machine` (nothing when there is none). False, with `error`
  // naming the file and line, when the file cannot be read or holds a line that is not a
  // known name with a value in range; the machine then keeps the values read before it.
  bool Load(SimAudioMachine& machine, std::string& error) const;
  // Writes the machine's values (the folder is created when missing). False with `error`.
  bool Save(const SimAudioMachine& machine, std::string& error) const;
  // Writes `cells` as the file of variant `type`.
  bool SaveCells(int type, const std::vector<AudioCell>& cells, std::string& error) const;
  // The names of the files the folder may keep.
  static std::vector<std::string> FileNames();

  // The file of `type`.
  std::string Path(int type) const;

 private:
  std::string directory_;
};

}  // namespace devsim
