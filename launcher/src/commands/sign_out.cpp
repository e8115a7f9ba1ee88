#include "commands/sign_out.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app_state.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

AppResult<void> sign_out(const std::filesystem::path& data_dir) {
  // unlink rather than std::filesystem::remove, which would also take an empty directory of that
  // name: only the account file is ours to remove.
  const auto file = data_dir / "account.json";
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    return app_fail(std::error_code(errno, std::system_category()));
  return {};
}

void handle_sign_out(shell::Invocation invocation) {
  answer(invocation, sign_out(invocation.app().state<AppState>().data_dir));
}

}  // namespace launcher
