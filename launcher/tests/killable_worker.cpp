// A separate program that does one piece of the launcher's work, so that a test can kill a real
// process in the middle of it, or watch its system calls. Exit 0 when the work succeeded.
//   killable_worker install-runtime DATA_DIR COMPONENT
//   killable_worker sync DATA_DIR MOD...          (mods served from the launcher directory; a MOD
//                                                  is PATH[,sha1=HEX][,if-missing])
//   killable_worker download DATA_DIR URL PATH [SHA1]
//                                                 (the core's download of URL to DATA_DIR/PATH,
//                                                  IfMissing, or checked against SHA1)
//   killable_worker install-game DATA_DIR VERSION (installs vanilla VERSION and records it)
//   killable_worker save-account DATA_DIR         (rewrites a large account until killed)
//   killable_worker rotate-token DATA_DIR TOKEN   (saves the account once with a new refresh token)
#include <span>
#include <string>
#include <string_view>

#include "download/sync.hpp"
#include "io/download_all.hpp"
#include "java/runtime.hpp"
#include "launch/installation.hpp"
#include "launch/loader_choice.hpp"
#include "progress.hpp"
#include "store/account_store.hpp"

namespace {

// A manifest mod entry from "PATH[,sha1=HEX][,if-missing]".
launcher::RemoteFile mod_entry(std::string_view text) {
  launcher::RemoteFile entry;
  const auto comma = text.find(',');
  entry.path = std::string(text.substr(0, comma));
  for (auto rest = comma == std::string_view::npos ? "" : text.substr(comma + 1); !rest.empty();) {
    const auto end = rest.find(',');
    const auto field = rest.substr(0, end);
    if (field == "if-missing") entry.overwrite = launcher::OverwritePolicy::IfMissing;
    if (field.starts_with("sha1=")) entry.sha1 = std::string(field.substr(5));
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  return entry;
}

}  // namespace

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
    for (const char* mod : args.subspan(3)) manifest.mods.push_back(mod_entry(mod));
    launcher::InstallStateRecord record(data_dir);
    auto state = record.begin_run();
    return launcher::sync_game_files(manifest, state, data_dir, reporter) ? 0 : 1;
  }
  if (work == "download" && (args.size() == 5 || args.size() == 6)) {
    const launch_core::DownloadCheck check =
        args.size() == 6 ? launch_core::DownloadCheck(launch_core::download_check::Sha1{args[5]})
                         : launch_core::download_check::IfMissing{};
    const launch_core::DownloadTask task{check, args[3], std::filesystem::path(data_dir) / args[4], "file"};
    return launch_core::download_all(std::span(&task, 1), launch_core::ignore_install_event) ? 0 : 1;
  }
  if (work == "install-game" && args.size() == 4) {
    launcher::Manifest manifest;
    manifest.minecraft.version = args[3];
    launcher::InstallStateRecord record(data_dir);
    auto state = record.begin_run();
    return launcher::install_game_version(data_dir, manifest, launcher::Settings{},
                                          launcher::loader_signature(manifest), state, reporter)
               ? 0
               : 1;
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
