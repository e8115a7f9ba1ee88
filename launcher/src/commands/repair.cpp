#include "commands/repair.hpp"

#include "app_state.hpp"
#include "commands/command_answer.hpp"
#include "store/install_state.hpp"

namespace launcher {

AppResult<void> repair(const std::filesystem::path& data_dir) {
  auto state = load_install_state(data_dir);
  state.minecraftVersion.reset();
  state.loaderSignature.reset();
  state.managedFiles.clear();
  return save_install_state(data_dir, state);
}

void handle_repair(shell::Invocation invocation) {
  answer(invocation, repair(invocation.app().state<AppState>().data_dir));
}

}  // namespace launcher
