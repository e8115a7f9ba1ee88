// A separate program that does one piece of the launcher's work, so that a test can kill a real
// process in the middle of it, or watch its system calls. Exit 0 when the work succeeded.
//   killable_worker install-runtime DATA_DIR COMPONENT
//   killable_worker sync DATA_DIR MOD_PATH...     (mods served from the launcher directory)
//   killable_worker download DATA_DIR URL PATH    (the core's download of URL to DATA_DIR/PATH)
//   killable_worker save-account DATA_DIR         (rewrites a large account until killed)
//   killable_worker rotate-token DATA_DIR TOKEN   (saves the account once with a new refresh token)
#include <span>
#include <string>
#include <string_view>

#include "download/sync.hpp"
#include "io/download_all.hpp"
#include "java/runtime.hpp"
#include "progress.hpp"
#include "store/account_store.hpp"

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() < 3) return 2;
  const std::string_view work = args[1];
  const std::string data_dir = args[2];
  launcher::ProgressReporter reporter([](std::string, std::string) {});
  if (work == "install-runtime" && args.size() == 4) {
    return launcher::install_java_runtime(data_dir, args[3], reporter) ? 0 : 1;
  }
  if (work == "sync") {
    launcher::Manifest manifest;
    for (const char* path : args.subspan(3)) manifest.mods.push_back({.path = path});
    launcher::InstallStateRecord record(data_dir);
    auto state = record.begin_run();
    return launcher::sync_game_files(manifest, state, data_dir, reporter) ? 0 : 1;
  }
  if (work == "download" && args.size() == 5) {
    const launch_core::DownloadTask task{launch_core::download_check::IfMissing{}, args[3],
                                         std::filesystem::path(data_dir) / args[4], "file"};
    return launch_core::download_all(std::span(&task, 1), launch_core::ignore_install_event) ? 0 : 1;
  }
  if (work == "rotate-token" && args.size() == 4) {
    return launcher::save_account(data_dir, {"u-1", "Steve", args[3]}) ? 0 : 1;
  }
  if (work == "save-account") {
    // Large, so that a write takes long enough for a kill to land in the middle of one.
    const launcher::StoredAccount account{"u-1", "Steve", "secret-" + std::string(8 << 20, 'x')};
    while (launcher::save_account(data_dir, account)) {
    }
    return 1;
  }
  return 2;
}
