#include "loaders/installer_process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "utils/spawn_setup.hpp"

extern char** environ;

namespace launch_core {

CoreResult<void> run_loader_installer(const InstallerRun& run) {
  // Paths go over as their bytes: a path that is not valid UTF-8 still names the same file.
  std::string java = run.java.native();
  std::string jar_option = "-jar";
  std::string installer = run.installer.native();
  std::string mode = "--installClient";
  std::string game_directory = run.game_directory.native();
  std::array<char*, 6> argv{java.data(), jar_option.data(),     installer.data(),
                            mode.data(), game_directory.data(), nullptr};

  // posix_spawnp searches the PATH this process has now, which the caller may have extended.
  SpawnSetup setup;
  pid_t pid = 0;
  int error = setup.error();
  if (error == 0)
    error = ::posix_spawnp(&pid, java.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (error != 0) return io_fail({error, std::system_category()});
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return io_fail({errno, std::system_category()});
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  std::optional<std::int32_t> exit_status;
  if (WIFEXITED(status)) exit_status = WEXITSTATUS(status);
  return core_fail(core_error::InstallerFailed{run.loader, exit_status});
}

}  // namespace launch_core
