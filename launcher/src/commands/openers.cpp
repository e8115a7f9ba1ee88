/*
 * Implements the two opener commands. Each does its process work on the blocking pool through
 * await_blocking and replies with no value. The openers span is only a view captured into that
 * work, so its storage has to live until the work ends.
 */
#include "commands/openers.hpp"

#include <system_error>
#include <utility>

#include "app_state.hpp"
#include "commands/await_blocking.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

// The openers are the program's own list, or a test's that outlives the reply.

void open_external(std::string url, shell::Runtime& runtime, Reply<void> reply,
                   std::span<const std::string> openers) {
  // The url is moved into the work, while openers is copied only as a span.
  await_blocking(
      runtime, [url = std::move(url), openers] { return open_link(url, openers); }, std::move(reply));
}

void open_game_folder(const std::filesystem::path& data_dir, shell::Runtime& runtime, Reply<void> reply,
                      std::span<const std::string> openers) {
  // The game folder is created first, on the command thread, so a first start still has a folder
  // to open; a creation error replies at once and nothing is opened.
  auto instance = data_dir / "instance";
  std::error_code ec;
  std::filesystem::create_directories(instance, ec);
  if (ec) return reply(app_fail(ec));
  await_blocking(
      runtime, [instance = std::move(instance), openers] { return open_folder(instance, openers); },
      std::move(reply));
}

void handle_open_external(shell::Invocation invocation) {
  auto url = invocation.arg<std::string>("url");
  // An argument that cannot be read as a string rejects the page call before any work starts.
  if (!url) return invocation.reject(std::move(url.error()));
  auto& runtime = invocation.app().runtime();
  // No openers are passed, so the declaration's default list applies.
  open_external(std::move(*url), runtime, reply_to<void>(std::move(invocation)));
}

void handle_open_game_folder(shell::Invocation invocation) {
  const auto app = invocation.app();
  // The data directory is read from the shared AppState, which lives for the whole run.
  open_game_folder(app.state<AppState>().data_dir, app.runtime(), reply_to<void>(std::move(invocation)));
}

}  // namespace launcher
