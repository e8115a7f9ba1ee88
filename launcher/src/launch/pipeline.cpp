/*
 * Runs one play request from start to finish: manifest, sign-in, reuse or install of the version,
 * Java, file sync, then the game itself. Each step returns an AppResult and the first failure ends
 * the run; run_play logs it and turns an exception from the pipeline into an Other error. The
 * install state is begun once and saved by the install and Java steps.
 */
#include "launch/pipeline.hpp"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <string>

#include "auth/client_id.hpp"
#include "auth/token_refresh.hpp"
#include "download/sync.hpp"
#include "launch/game_command.hpp"
#include "launch/game_java.hpp"
#include "launch/game_process.hpp"
#include "launch/game_supervision.hpp"
#include "launch/install_error.hpp"
#include "launch/installation.hpp"
#include "launch/launch_options.hpp"
#include "launch/loader_choice.hpp"
#include "launch_command.hpp"
#include "launcher_dirs.hpp"
#include "launcher_log.hpp"
#include "load_version.hpp"
#include "manifest/fetch.hpp"
#include "store/account_holder.hpp"
#include "store/install_state_record.hpp"
#include "store/memory_limit.hpp"
#include "store/settings.hpp"
#include "utils/path_text.hpp"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The text an unexpected failure carries, when it carries one.
std::string failure_message(std::exception_ptr failure) {
  // Rethrowing is the only way to reach the type behind an exception_ptr; each catch then takes
  // the text that type carries.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text;
  } catch (...) {
    // Anything else, such as a thrown int, has no text and gets a fixed message.
    return "erreur inattendue";
  }
}

// The manifest of this run, cached for the commands that come later even when the run fails.
AppResult<Manifest> check_for_updates(const PlayContext& context, ProgressReporter& reporter) {
  reporter.set_stage("Vérification des mises à jour");
  auto manifest = fetch_manifest();
  if (!manifest) return manifest;
  store_manifest(context.state.manifest_cache, *manifest);
  append_launcher_log(context.data_dir,
                      fmt::format("manifest : Minecraft {} / {} / {} mod(s)", manifest->minecraft.version,
                                  loader_signature(*manifest), manifest->mods.size()));
  return manifest;
}

// The signed-in account's session renewed, its rotated refresh token kept.
AppResult<launch_core::LaunchAccount> renew_sign_in(AccountHolder& accounts, const Manifest& manifest,
                                                    ProgressReporter& reporter) {
  reporter.set_stage("Connexion à ton compte Microsoft");
  // The client id comes from the manifest, which is why sign-in follows the update check.
  const std::string client_id = choose_client_id(manifest);
  const auto signed_in = accounts.current();
  if (!signed_in) return app_fail(app_error::Auth{"aucun compte connecté"});
  return refresh_microsoft_tokens(client_id, *signed_in, accounts);
}

// The game's Java, recorded in the state and the log before anything else can fail.
AppResult<fs::path> record_game_java(const fs::path& data_dir, const launch_core::VersionJson& version,
                                     const Settings& settings, RunInstallState& state,
                                     ProgressReporter& reporter) {
  auto java = game_java(data_dir, version, settings, reporter);
  if (!java) return java;
  const std::string text = launch_core::path_text(*java);
  state.value.javaExecutable = text;
  // A failed save ends the run before the log line, so "java : ..." is logged only once the state
  // holds it.
  if (auto saved = state.save(); !saved) return app_fail(std::move(saved.error()));
  append_launcher_log(data_dir, fmt::format("java : {}", text));
  return java;
}

// Builds the command, adapts it to the settings and the manifest, starts the game and follows it
// to its end.
AppResult<void> launch_game(const PlayContext& context, const launch_core::VersionJson& version,
                            launch_core::LaunchOptions options, const Settings& settings,
                            const Manifest& manifest, ProgressReporter& reporter) {
  auto command =
      launch_core::build_launch_command(context.data_dir / "minecraft", version, std::move(options));
  // A command the core cannot build is reported like an install failure, with the core's text.
  if (!command) return app_fail(to_install_error(std::move(command.error())));
  // The settings and manifest adjust the built command in place before it starts; their failure is
  // returned as is.
  if (auto applied = apply_launch_settings(*command, version, settings, manifest); !applied) return applied;
  auto game = start_game(context.data_dir, *command, reporter);
  if (!game) return app_fail(std::move(game.error()));
  // Blocks here until the game exits; keepLauncherOpen decides whether the window hides meanwhile.
  return supervise_game(context.data_dir, *game, reporter, context.window, settings.keepLauncherOpen);
}

}  // namespace

AppResult<void> play_pipeline(const PlayContext& context) {
  ProgressReporter reporter(context.emitter);
  const fs::path& data_dir = context.data_dir;
  if (auto dirs = create_launcher_dirs(data_dir); !dirs) return dirs;
  append_launcher_log(data_dir, "lancement demandé");

  auto manifest = check_for_updates(context, reporter);
  if (!manifest) return app_fail(std::move(manifest.error()));
  auto account = renew_sign_in(context.state.account, *manifest, reporter);
  if (!account) return app_fail(std::move(account.error()));

  // Loaded and normalized once against a limit derived from the machine's total memory; this one
  // copy serves install, Java and launch.
  const Settings settings = normalize_settings(load_settings(data_dir), memory_limit_mb(total_memory_mb()));
  // One run of the install state: the install and Java steps both save through it.
  RunInstallState state = context.state.install_state.begin_run();
  const std::string signature = loader_signature(*manifest);
  const fs::path root = data_dir / "minecraft";
  // A reusable id skips installation; otherwise install_game_version returns and records the new
  // id.
  auto version_id = reusable_version_id(state.value, *manifest, signature, root);
  if (!version_id) {
    auto installed = install_game_version(data_dir, *manifest, settings, signature, state, reporter);
    if (!installed) return app_fail(std::move(installed.error()));
    version_id = std::move(*installed);
  }
  // The version file is loaded whichever way the id was obtained; its failure reads as Install.
  auto version = launch_core::load_version(root, *version_id);
  if (!version) return app_fail(to_install_error(std::move(version.error())));

  auto java = record_game_java(data_dir, *version, settings, state, reporter);
  if (!java) return app_fail(std::move(java.error()));
  // Files are synced after Java is recorded and before the command is built; a failure is returned
  // unchanged.
  if (auto synced = sync_game_files(*manifest, state, data_dir, reporter); !synced) return synced;
  // The game runs in <data>/instance, apart from the installation root <data>/minecraft.
  return launch_game(context, *version,
                     play_launch_options(std::move(*account), *java, data_dir / "instance", settings),
                     settings, *manifest, reporter);
}

AppResult<void> run_play(const PlayContext& context) {
  std::exception_ptr failure;
  try {
    auto result = play_pipeline(context);
    if (!result) append_launcher_log(context.data_dir, fmt::format("échec : {}", result.error().display()));
    return result;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string message = failure_message(failure);
  append_launcher_log(context.data_dir, fmt::format("panique : {}", message));
  // An exception becomes an Other error reading "erreur interne : ...", so the caller receives it
  // as a failed AppResult.
  return app_fail(app_error::Other{fmt::format("erreur interne : {}", message)});
}

}  // namespace launcher
