/*
 * Refuses a --trace or --record path that would overwrite a file the run depends on.
 * CheckOutputFiles() gathers the simulated device's state files and the caller's own files, then
 * compares each output with them through SameFile(). It has to run before the session is opened,
 * since opening a trace truncates the file.
 */
#include "apps/device_session/output_files.h"

#include <utility>

#include "devsim/audio_state_file.h"
#include "devsim/sim_plug_state.h"
#include "devsim/sim_profiles.h"
#include "platform/device_lock.h"

namespace app_session {
namespace {

namespace fs = std::filesystem;

// Whether `a` and `b` name one file: the same inode when both exist, else the same path.
bool SameFile(const fs::path& a, const fs::path& b) {
  // The error_code overloads keep file system errors from throwing. Comparing inodes catches links
  // to one file; a file not yet created can only be compared by its resolved path, so "x/../a"
  // matches "a" when x is a directory.
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::vector<fs::path> SimStateFiles(const SessionOptions& options) {
  const fs::path folder = SimDirectory(options);
  std::vector<fs::path> files;
  for (const std::string& name : devsim::SimStateDir::FileNames()) files.push_back(folder / name);
  for (const std::string& name : devsim::SimAudioStateFile::FileNames())
    files.push_back(folder / name);
  files.emplace_back(devsim::SimPlugStatePath(folder.string()));
  files.push_back(folder / platform::kStateFolderLockName);
  return files;
}

bool CheckOutputFiles(const SessionOptions& options, const std::vector<fs::path>& also,
                      std::string& error) {
  std::vector<fs::path> in_use = SimStateFiles(options);
  in_use.insert(in_use.end(), also.begin(), also.end());
  for (const auto& [option, output] :
       {std::pair{"--trace", &options.trace_file}, std::pair{"--record", &options.record_file}}) {
    // An empty path means that the option was not given.
    if (output->empty()) continue;
    for (const fs::path& file : in_use) {
      if (SameFile(*output, file)) {
        const std::string named = std::string(option) + " " + *output;
        error = file == fs::path(*output)
                    ? named + ": this run reads or writes that file"
                    : named + " is " + file.string() + ", which this run reads or writes";
        return false;
      }
    }
  }
  return true;
}

}  // namespace app_session
