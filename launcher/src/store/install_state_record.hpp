#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "app_error.hpp"
#include "store/install_state.hpp"

namespace launcher {

class InstallStateRecord;

// The installation state one play run works on: state.json as the run read it, changed by the
// run's steps and saved after each of them.
class RunInstallState {
 public:
  InstallState value;

  // Saves `value`, unless a repair came since the run read the state: the repair then stands, and
  // skipping the save is no failure.
  AppResult<void> save() const;

 private:
  friend class InstallStateRecord;
  RunInstallState(InstallState value, InstallStateRecord& record, std::uint64_t generation)
      : value(std::move(value)), record_(&record), generation_(generation) {}

  InstallStateRecord* record_;
  std::uint64_t generation_;
};

// state.json as the play runs and "repair" share it for the whole run of the launcher. A repair
// moves the generation on, so that a play run that read the state before it does not write its
// records over it: the next run then installs and synchronises everything again, as the repair
// promised. The file is changed only under the lock, so a check and its write never interleave
// with a repair.
class InstallStateRecord {
 public:
  explicit InstallStateRecord(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  InstallStateRecord(const InstallStateRecord&) = delete;
  InstallStateRecord& operator=(const InstallStateRecord&) = delete;

  // The state as a play run starts with it (load_install_state).
  RunInstallState begin_run();

  // The work of "repair": forgets which Minecraft version and loader were installed and which
  // files the synchronisation manages. The version id and the Java executable stay recorded.
  AppResult<void> repair();

 private:
  friend class RunInstallState;
  AppResult<void> save(std::uint64_t generation, const InstallState& state);

  const std::filesystem::path data_dir_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
};

}  // namespace launcher
