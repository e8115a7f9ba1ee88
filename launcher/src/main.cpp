#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "app_state.hpp"
#include "commands/dispatch.hpp"
#include "config/app_context.hpp"
#include "config/page_assets.hpp"
#include "context_thread.hpp"
#include "end_bound.hpp"
#include "instance/launcher_instance.hpp"
#include "launch/main_window.hpp"
#include "leftover_files.hpp"
#include "setup.hpp"
#include "shell/app.hpp"

namespace {

// The embedded configuration and page files are built on a thread with a large stack.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// The status of a start that fails before the application exists.
constexpr int kStartFailure = 101;
// The status of a start kept out by a launcher of the player's that it could not bring forward.
constexpr int kKeptOut = 1;
// The only argument: lets a WebDriver server drive the window (the end-to-end tests).
constexpr std::string_view kAutomationArgument = "--automation";

std::expected<shell::Context, std::string> build_context() {
  try {
    return launcher::generate_app_context(launcher::asset_table());
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  shell::Builder builder;
  builder.allow_automation(argc == 2 && argv[1] == kAutomationArgument);
  builder.setup([](const shell::AppHandle& app) -> std::expected<void, std::string> {
    if (auto done = launcher::setup_app(app); !done) return std::unexpected(done.error().display());
    return {};
  });
  // The guard of the data directory, once had: a start made while this launcher ends waits for it.
  std::optional<launcher::LauncherInstance> instance;
  builder.teardown({.hook =
                        [&instance](const shell::AppHandle& app) {
                          if (instance) instance->end();
                          launcher::end_app(app.state<launcher::AppState>());
                        },
                    .bound = launcher::kEndBound,
                    .cut_notice = fmt::format("fin du launcher interrompue après {} s : le compte renouvelé "
                                              "n'a peut-être pas été écrit",
                                              launcher::kEndBound.count())});
  builder.invoke_handler(launcher::invoke_handler);

  std::optional<std::expected<shell::Context, std::string>> context;
  if (auto ran = launcher::run_with_stack(kContextStack, [&] { context = build_context(); }); !ran) {
    fmt::print(stderr, "impossible de démarrer le fil du contexte : {}\n", ran.error());
    return kStartFailure;
  }
  if (!*context) {
    fmt::print(stderr, "la construction du contexte généré a échoué : {}\n", context->error());
    return kStartFailure;
  }

  // A second launcher on the same data directory brings the first to the front and ends, having
  // changed nothing on disk, or says why it could not; one that meets a launcher still ending waits
  // for it, then starts. When the directory cannot be resolved, setup says why.
  const auto data_dir = shell::app_data_dir((*context)->config);
  if (data_dir) {
    auto claimed = launcher::LauncherInstance::claim(*data_dir);
    if (!claimed) {
      fmt::print(stderr, "erreur lors du démarrage du launcher: {}\n", claimed.error().display());
      return kStartFailure;
    }
    if (claimed->kept_out) {
      fmt::print(stderr, "le launcher ne s'ouvre pas : {}\n", *claimed->kept_out);
      return kKeptOut;
    }
    if (!claimed->instance) return 0;
    instance.emplace(std::move(*claimed->instance));
    if (instance->guarded_by_lock_alone())
      fmt::print(stderr,
                 "le canal du dossier est pris : un nouveau démarrage ne pourra pas afficher ce launcher\n");
  }

  auto app = builder.build(std::move(**context));
  if (!app) {
    fmt::print(stderr, "erreur lors du démarrage du launcher: {}\n", app.error());
    return kStartFailure;
  }
  if (instance) {
    auto listening = instance->listen([handle = app->handle()] {
      launcher::AppMainWindow window(handle);
      launcher::bring_to_front(window);
    });
    // Without its listener this launcher still runs; a later start only cannot bring it forward.
    if (!listening) fmt::print(stderr, "{}\n", listening.error().display());
    // The sweep passes over the files of writers that run, commands of this launcher included, so
    // the window does not wait for its walk through an installation of tens of thousands of files.
    app->handle().runtime().run_blocking(
        [directory = *data_dir] { launcher::remove_leftover_files(directory); },
        [](const std::expected<void, std::string>&) {});
  }
  app->run();
}
