// A separate program that does one piece of the launcher's work, so that a test can kill a real
// process in the middle of it. Exit 0 when the work succeeded.
//   killable_worker install-runtime DATA_DIR COMPONENT
//   killable_worker sync DATA_DIR MOD_PATH...     (mods served from the launcher directory)
#include <span>
#include <string>
#include <string_view>

#include "download/sync.hpp"
#include "java/runtime.hpp"
#include "progress.hpp"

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
  return 2;
}
