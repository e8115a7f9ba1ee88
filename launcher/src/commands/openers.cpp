#include "commands/openers.hpp"

#include <system_error>
#include <utility>

#include "app_state.hpp"
#include "commands/await_blocking.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

AppResult<void> open_external(std::string url, shell::Runtime& runtime,
                              std::span<const std::string> openers) {
  return await_blocking(runtime, [url = std::move(url), openers] { return open_link(url, openers); });
}

AppResult<void> open_game_folder(const std::filesystem::path& data_dir, shell::Runtime& runtime,
                                 std::span<const std::string> openers) {
  auto instance = data_dir / "instance";
  std::error_code ec;
  std::filesystem::create_directories(instance, ec);
  if (ec) return app_fail(ec);
  return await_blocking(runtime,
                        [instance = std::move(instance), openers] { return open_folder(instance, openers); });
}

void handle_open_external(shell::Invocation invocation) {
  auto url = invocation.arg<std::string>("url");
  if (!url) return invocation.reject(std::move(url.error()));
  answer(invocation, open_external(std::move(*url), invocation.app().runtime()));
}

void handle_open_game_folder(shell::Invocation invocation) {
  const auto& app = invocation.app();
  answer(invocation, open_game_folder(app.state<AppState>().data_dir, app.runtime()));
}

}  // namespace launcher
