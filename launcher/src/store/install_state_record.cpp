/*
 * begin_run pairs the state read from state.json with the current generation.
 * RunInstallState::save passes through save, which writes only while that generation is still
 * current.
 */
#include "store/install_state_record.hpp"

namespace launcher {

AppResult<void> RunInstallState::save() const {
  return record_->save(generation_, value);
}

RunInstallState InstallStateRecord::begin_run() {
  std::lock_guard lock(mutex_);
  return RunInstallState(load_install_state(data_dir_), *this, generation_);
}

AppResult<void> InstallStateRecord::repair() {
  std::lock_guard lock(mutex_);
  auto state = load_install_state(data_dir_);
  state.minecraftVersion.reset();
  state.loaderSignature.reset();
  state.managedFiles.clear();
  auto saved = save_install_state(data_dir_, state);
  if (!saved) return saved;
  // Moved on only after the repaired file has been written, so a failed repair leaves runs saving
  // as before.
  ++generation_;
  return {};
}

AppResult<void> InstallStateRecord::save(std::uint64_t generation, const InstallState& state) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return {};
  return save_install_state(data_dir_, state);
}

}  // namespace launcher
