#include "launch/game_process.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "io/unique_fd.hpp"
#include "launcher_log.hpp"
#include "utf8.hpp"
#include "utils/spawn_setup.hpp"

extern char** environ;

namespace launcher {
namespace {

using launch_core::LaunchCommand;
using launch_core::UniqueFd;

std::error_code last_os_error() {
  return {errno, std::system_category()};
}

// This process's environment with the command's pairs set over it, in list order.
std::vector<std::string> game_environment(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : pairs) {
    const std::string prefix = name + "=";
    const auto same =
        std::ranges::find_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
    if (same == entries.end()) {
      entries.push_back(prefix + value);
    } else {
      *same = prefix + value;
    }
  }
  return entries;
}

// The argv/envp form of a list of texts; valid while the texts are neither changed nor dropped.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the process; the result is 0 or the system's error number. The child is set up by the
// spawn itself, so nothing runs between its creation and the exec that could allocate or take a
// lock another thread holds.
int spawn_game(pid_t& pid, const LaunchCommand& command, int log, int error_log) {
  std::vector<std::string> argv_texts{command.program.native()};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = game_environment(command.env);
  const std::vector<char*> argv = c_strings(argv_texts);
  const std::vector<char*> envp = c_strings(env_texts);

  // Its own process group, so that a signal aimed at the launcher's terminal group spares it.
  launch_core::SpawnSetup setup(POSIX_SPAWN_SETPGROUP);
  if (setup.error() != 0) return setup.error();

  // Output first: with one of the launcher's own standard descriptors closed, the log may sit on
  // 0, 1 or 2, and it must be in place before the null device takes 0. (A dup2 onto the same
  // number clears close-on-exec.)
  for (const int error : {
           ::posix_spawn_file_actions_adddup2(setup.actions(), log, STDOUT_FILENO),
           ::posix_spawn_file_actions_adddup2(setup.actions(), error_log, STDERR_FILENO),
           ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0),
           ::posix_spawn_file_actions_addchdir_np(setup.actions(), command.working_directory.c_str()),
           ::posix_spawnattr_setpgroup(setup.attributes(), 0),
       }) {
    if (error != 0) return error;
  }
  return ::posix_spawnp(&pid, argv.front(), setup.actions(), setup.attributes(), argv.data(), envp.data());
}

}  // namespace

std::filesystem::path game_log_path(const std::filesystem::path& data_dir) {
  return logs_dir(data_dir) / "selbor-latest.log";
}

std::expected<GameExit, std::error_code> GameProcess::wait() const {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
  if (WIFEXITED(status)) return GameExit{WEXITSTATUS(status)};
  return GameExit{};
}

AppResult<GameProcess> start_game(const std::filesystem::path& data_dir, const LaunchCommand& command,
                                  ProgressReporter& reporter) {
  std::error_code error;
  std::filesystem::create_directories(logs_dir(data_dir), error);
  if (error) return app_fail(error);
  // Both handles close on exec: only the game's own standard streams may keep the log open, not
  // whatever else this process starts meanwhile.
  UniqueFd log(::open(game_log_path(data_dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!log.valid()) return app_fail(last_os_error());
  UniqueFd error_log(::fcntl(log.get(), F_DUPFD_CLOEXEC, 0));
  if (!error_log.valid()) return app_fail(last_os_error());
  std::filesystem::create_directories(command.working_directory, error);
  if (error) return app_fail(error);

  reporter.set_stage("Démarrage du jeu");
  pid_t pid = 0;
  if (const int spawn_error = spawn_game(pid, command, log.get(), error_log.get()); spawn_error != 0) {
    return app_fail(app_error::Launch{fmt::format("impossible de démarrer {} ({})",
                                                  launch_core::utf8_lossy(command.program.native()),
                                                  std::system_category().message(spawn_error))});
  }
  return GameProcess(pid);
}

AppResult<GameExit> game_exit_result(std::expected<GameExit, std::error_code> outcome) {
  if (!outcome) {
    return app_fail(
        app_error::Launch{fmt::format("suivi du processus impossible ({})", outcome.error().message())});
  }
  return *outcome;
}

}  // namespace launcher
