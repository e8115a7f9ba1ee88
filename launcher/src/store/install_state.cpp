/*
 * Reads and writes state.json in the data directory. A missing or invalid file reads as the
 * defaults, and the file is written with shared access.
 */
#include "store/install_state.hpp"

#include "store/store_file.hpp"

namespace launcher {
namespace {

std::filesystem::path state_file(const std::filesystem::path& data_dir) {
  return data_dir / "state.json";
}

}  // namespace

InstallState load_install_state(const std::filesystem::path& data_dir) {
  return read_store<InstallState>(state_file(data_dir)).value_or(InstallState{});
}

AppResult<void> save_install_state(const std::filesystem::path& data_dir, const InstallState& state) {
  return write_store(state_file(data_dir), state, StoreAccess::Shared);
}

}  // namespace launcher
