/*
 * Opens a link or a directory with the platform's opener program. open_link and open_folder check
 * the target first. open_with_system then tries each opener through attempt, which spawns it with
 * posix_spawn (no shell), null standard streams and an environment from opener_environment.
 * attempt polls waitpid until the watch time runs out. Failures of all openers are gathered into
 * one Other error.
 */
#include "opener.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "utils/spawn_setup.hpp"

extern char** environ;

namespace launcher {
namespace {

using namespace std::chrono_literals;

// Polled every 50 ms, so an opener is checked about 24 times before it is taken as working.
constexpr auto kWatchTime = 1200ms;
constexpr auto kWatchStep = 50ms;

// The count 10 must match the names listed.
constexpr std::array<std::string_view, 10> kCleanedVariables{
    "LD_LIBRARY_PATH",
    "LD_PRELOAD",
    "GTK_PATH",
    "GTK_IM_MODULE_FILE",
    "GIO_MODULE_DIR",
    "GSETTINGS_SCHEMA_DIR",
    "GDK_PIXBUF_MODULE_FILE",
    "GDK_PIXBUF_MODULEDIR",
    "QT_PLUGIN_PATH",
    "PYTHONHOME",
};

std::string_view entry_name(std::string_view entry) {
  // An entry without "=" makes find return npos, and the whole entry is then its name.
  return entry.substr(0, entry.find('='));
}

// The value of the first entry named `name`, as getenv would find it.
std::optional<std::string> lookup(const std::vector<std::string>& environment, std::string_view name) {
  for (std::string_view entry : environment) {
    // The size test guarantees an "=" follows the name: "FOO" alone is skipped, and "FOO=" gives
    // an empty value.
    if (entry_name(entry) == name && entry.size() > name.size()) {
      return std::string(entry.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  // Copies environ into owned strings, so editing the list never changes the launcher's own
  // environment.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::string signal_name(int signal) {
  constexpr std::array<std::pair<int, std::string_view>, 29> kNames{{
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},   {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"},   {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},   {SIGCHLD, "SIGCHLD"},
      {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},   {SIGTTIN, "SIGTTIN"},
      {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"}, {SIGIO, "SIGIO"},
      {SIGSYS, "SIGSYS"},
  }};
  for (const auto& [number, name] : kNames) {
    // SIGSEGV becomes "<its number> (SIGSEGV)"; a signal not listed falls through to the bare
    // number.
    if (number == signal) return fmt::format("{} ({})", signal, name);
  }
  return std::to_string(signal);
}

std::string exit_status_text(int status) {
  // WEXITSTATUS is read for any status that is not signalled; waitpid is called without WUNTRACED,
  // so a stopped child is not reported.
  if (WIFSIGNALED(status)) return fmt::format("signal: {}", signal_name(WTERMSIG(status)));
  return fmt::format("exit status: {}", WEXITSTATUS(status));
}

std::string os_error_text(int error) {
  return std::system_category().message(error);
}

// One opener run: nothing when it exited with 0 or still runs after the watch time, else why not.
std::optional<std::string> attempt(const std::string& program, std::string_view target) {
  std::string argument(target);
  // The target is copied into a string because a string_view need not end in NUL. The const_cast
  // only fits posix_spawn's char* argument type.
  std::array<char*, 3> argv{const_cast<char*>(program.c_str()), argument.data(), nullptr};
  auto environment = opener_environment(current_environment());
  std::vector<char*> envp;
  // envp points into environment's strings, which live until this function returns, past
  // posix_spawn.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The null device on the opener's standard streams: it has nothing to say to the launcher.
  launch_core::SpawnSetup setup;
  // Starts from the setup's own error, so each later step runs only while nothing earlier has
  // failed, and the first nonzero code is the one reported.
  int error = setup.error();
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (error == 0)
      error = ::posix_spawn_file_actions_addopen(setup.actions(), fd, "/dev/null",
                                                 fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  if (error == 0)
    error =
        ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) return os_error_text(error);
  // An opener that hands the target over exits at once; one that stays (a browser started in the
  // foreground) is taken as working, so the worker is never held longer than the watch time.
  const auto deadline = std::chrono::steady_clock::now() + kWatchTime;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // On EINTR the loop simply goes on to the deadline check and the next wait.
    if (done < 0 && errno != EINTR) return os_error_text(errno);
    if (done == pid) {
      // An opener exiting with 3 is reported as "code de sortie exit status: 3".
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
      return fmt::format("code de sortie {}", exit_status_text(status));
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kWatchStep);
  }
}

}  // namespace

std::span<const std::string> system_openers() {
#ifdef __APPLE__
  // Static, so the span handed out stays valid for the program's life.
  static const std::array<std::string, 1> openers{"/usr/bin/open"};
#else
  static const std::array<std::string, 1> openers{"/usr/bin/xdg-open"};
#endif
  return openers;
}

std::vector<std::string> opener_environment(std::vector<std::string> environment) {
  for (std::string_view name : kCleanedVariables) {
    // Only variables the launcher actually has are touched; a lone "<NAME>_ORIG" does not create
    // one.
    if (!lookup(environment, name)) continue;
    // Read before the erase. LD_PRELOAD=/x with LD_PRELOAD_ORIG=/y ends as LD_PRELOAD=/y appended
    // at the end, and with LD_PRELOAD_ORIG empty it is dropped. The _ORIG entry itself is kept.
    const auto original = lookup(environment, fmt::format("{}_ORIG", name));
    // Removes every entry of that name, duplicates included.
    std::erase_if(environment, [name](std::string_view entry) { return entry_name(entry) == name; });
    if (original && !original->empty()) environment.push_back(fmt::format("{}={}", name, *original));
  }
  return environment;
}

AppResult<void> open_with_system(std::string_view target, std::string_view failure_message,
                                 std::span<const std::string> openers) {
  std::vector<std::string> reports;
  for (const auto& program : openers) {
    auto failure = attempt(program, target);
    // The first opener that works ends the search; later ones are never run.
    if (!failure) return {};
    reports.push_back(fmt::format("{} : {}", program, *failure));
  }
  // An empty openers list yields a fixed text instead of an empty report.
  const std::string tried = reports.empty() ? std::string("aucun programme d'ouverture disponible")
                                            : fmt::format("{}", fmt::join(reports, " ; "));
  return app_fail(app_error::Other{fmt::format("{}. Essais : {}", failure_message, tried)});
}

AppResult<void> open_link(std::string_view link, std::span<const std::string> openers) {
  if (!link.starts_with("https://") && !link.starts_with("http://")) {
    return app_fail(app_error::Other{"lien non autorisé"});
  }
  return open_with_system(link, "impossible d'ouvrir le navigateur", openers);
}

AppResult<void> open_folder(const std::filesystem::path& directory, std::span<const std::string> openers) {
  std::error_code ignored;
  // The error_code overload makes a failed status check read as "not a directory" instead of
  // throwing.
  if (!directory.is_absolute() || !std::filesystem::is_directory(directory, ignored)) {
    return app_fail(app_error::Other{"dossier non autorisé"});
  }
  // The path's own bytes: a directory whose name is not valid UTF-8 is still the one shown.
  return open_with_system(directory.native(), "impossible d'ouvrir le dossier", openers);
}

}  // namespace launcher
