#include "testing/xvfb.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : overrides) env[key] = value;
  std::vector<std::string> out;
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Starts a program in its own process group with standard output and error on `output_fd`, or on
// the null device when it is negative (standard input from /dev/null). A helper that kept the test's
// own output would hold the pipe CTest reads, and a leaked one would keep CTest waiting for good.
// Everything is prepared before fork: the child only calls async-signal-safe functions.
pid_t spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& env, int output_fd) {
  auto environment = merged_environment(env);
  auto args = c_strings(argv);
  auto envp = c_strings(environment);
  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int out = output_fd >= 0 ? output_fd : null_out;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(null_in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Also from this side, so that the group exists before anyone signals it.
  if (pid > 0) setpgid(pid, pid);
  close(null_in);
  close(null_out);
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  return pid;
}

int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Waits for the leader of a group started by spawn(). Once it has ended, what is left of its group
// (helpers that outlived it) is killed before the leader is reaped: while the leader is a zombie
// its number cannot be reused, so the signal cannot reach another test's processes.
std::optional<int> wait_pid(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) return -1;
    if (info.si_pid == pid) {
      kill(-pid, SIGKILL);
      int raw = 0;
      if (waitpid(pid, &raw, 0) != pid) return -1;
      return decode_status(raw);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void stop_group(pid_t pid) {
  kill(-pid, SIGTERM);
  if (!wait_pid(pid, 5s)) {
    kill(-pid, SIGKILL);
    wait_pid(pid, 5s);
  }
}

std::string regex_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

using namespace std::chrono_literals;

XvfbDisplay::XvfbDisplay(Options options) : options_(options) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const auto screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
  // -displayfd picks a free display number and writes it once the server accepts connections.
  // -noreset: a server that resets when its last client leaves drops the connections being opened
  // at that moment ("cannot open display"), and forgets the keyboard set up below.
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-noreset", "-screen", "0", screen,
                   "-nolisten", "tcp"},
                  {}, -1);
  close(ready[1]);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0) {
    char buffer[32];
    const auto n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    stop_group(server_);
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  if (!options_.window_manager) return;
  // The first key a test presses (through XTEST) moves the server's keyboard onto XTEST's device,
  // which tells every client that the keyboard map changed; openbox then drops all its key grabs
  // and takes them again, and a key pressed meanwhile (the F4 of alt+F4) reaches the focused window
  // instead. One key pressed before the manager starts leaves it nothing to redo.
  if (run_on_display(*this, {"xdotool", "key", "shift"}).status != 0) {
    stop_group(server_);
    throw std::runtime_error("xdotool could not press a key");
  }
  window_manager_ = spawn({"openbox"}, {{"DISPLAY", name_}}, -1);
  // The manager is ready once it publishes the current desktop; a loaded machine may take a while.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::optional<int> ended;
  while (std::chrono::steady_clock::now() < deadline && !(ended = wait_pid(window_manager_, 0ms))) {
    if (run_on_display(*this, {"xdotool", "get_desktop"}).status == 0) return;
    std::this_thread::sleep_for(50ms);
  }
  // The destructor does not run for a constructor that throws.
  if (!ended) stop_group(window_manager_);
  stop_group(server_);
  throw std::runtime_error(ended ? fmt::format("openbox ended ({}) before it was ready", *ended)
                                 : std::string("openbox did not start"));
}

XvfbDisplay::~XvfbDisplay() {
  if (window_manager_ > 0) stop_group(window_manager_);
  if (server_ > 0) stop_group(server_);
}

AppProcess::AppProcess(const XvfbDisplay& display, std::vector<std::string> argv,
                       std::map<std::string, std::string> env, std::filesystem::path output_file)
    : output_file_(std::move(output_file)) {
  env["DISPLAY"] = display.name();
  const int out = open(output_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot open " + output_file_.string());
  pid_ = spawn(std::move(argv), env, out);
  close(out);
}

AppProcess::~AppProcess() {
  stop();
}

std::string AppProcess::output() const {
  std::ifstream in(output_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool AppProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (output().find(text) != std::string::npos) return true;
    if (status_ || kill(pid_, 0) != 0) return output().find(text) != std::string::npos;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::optional<int> AppProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (!status_) status_ = wait_pid(pid_, timeout);
  return status_;
}

void AppProcess::stop() {
  if (status_) return;
  stop_group(pid_);
  status_ = wait_pid(pid_, 0ms).value_or(-1);
}

CommandResult run_on_display(const XvfbDisplay& display, const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = spawn(argv, {{"DISPLAY", display.name()}}, out[1]);
  close(out[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  result.status = wait_pid(pid, 60s).value_or(-1);
  return result;
}

std::optional<std::string> find_window(const XvfbDisplay& display, const std::string& title,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto found = run_on_display(
        display, {"xdotool", "search", "--onlyvisible", "--name", "^" + regex_escape(title) + "$"});
    if (found.status == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

std::optional<WindowGeometry> window_geometry(const XvfbDisplay& display, const std::string& window_id) {
  const auto result = run_on_display(display, {"xdotool", "getwindowgeometry", "--shell", window_id});
  if (result.status != 0) return std::nullopt;
  WindowGeometry geometry;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const auto key = line.substr(0, equals);
    const int value = std::stoi(line.substr(equals + 1));
    if (key == "X") geometry.x = value;
    if (key == "Y") geometry.y = value;
    if (key == "WIDTH") geometry.width = value;
    if (key == "HEIGHT") geometry.height = value;
  }
  return geometry;
}

bool take_screenshot(const XvfbDisplay& display, const std::filesystem::path& png) {
  return run_on_display(display, {"import", "-window", "root", png.string()}).status == 0;
}

std::optional<Rgb> pixel_at(const XvfbDisplay& display, int x, int y) {
  const auto result = run_on_display(display, {"import", "-window", "root", "-crop",
                                               fmt::format("1x1+{}+{}", x, y), "-depth", "8", "txt:-"});
  // The last line reads like "0,0: (12,14,18)  #0C0E12  srgb(12,14,18)".
  const auto open = result.output.rfind(": (");
  Rgb rgb;
  if (result.status != 0 || open == std::string::npos ||
      std::sscanf(result.output.c_str() + open, ": (%d,%d,%d", &rgb.red, &rgb.green, &rgb.blue) != 3)
    return std::nullopt;
  return rgb;
}

std::optional<Rgb> wait_for_pixel(const XvfbDisplay& display, int x, int y,
                                  const std::function<bool(const Rgb&)>& painted,
                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<Rgb> last;
  do {
    last = pixel_at(display, x, y);
    if (last && painted(*last)) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return last;
}

}  // namespace testing
