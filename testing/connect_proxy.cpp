/*
 * Runs the connect_proxy program as a child whose standard output is a pipe. Its first line is the
 * listening port, and each later line beginning "tunnel " names a tunnel's host:port. unread_
 * keeps bytes not yet split into whole lines between reads, so url and tunnels rely on the
 * constructor having consumed the port line.
 */
#include "testing/connect_proxy.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace testing {
namespace {

// Appends what the pipe holds now, waiting at most `wait` for the first bytes; false once the
// writer is gone or the wait ran out with nothing new.
bool read_more(int fd, std::string& into, std::chrono::milliseconds wait) {
  pollfd readable{fd, POLLIN, 0};
  // A timeout and a poll error both give false, as does read returning 0 at end of file.
  if (::poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  const auto got = ::read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

ScopedEnvironment::Values proxy_settings(const ScopedEnvironment::Values& set) {
  ScopedEnvironment::Values values;
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    values.emplace_back(name, std::nullopt);
  }
  values.insert(values.end(), set.begin(), set.end());
  return values;
}

ConnectProxy::ConnectProxy() {
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("connect proxy: pipe failed");
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  char* const argv[] = {const_cast<char*>(THORNVALE_CONNECT_PROXY), nullptr};
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test process that dies without its destructors must not leave the proxy behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(null, 0);
    ::dup2(output[1], 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(null);
  // The parent has already closed its copy of the write end, so the pipe reports end of file once
  // the child exits.
  output_ = output[0];
  if (pid_ < 0) {
    ::close(output_);
    throw std::runtime_error("connect proxy: fork failed");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reads until a newline arrives, 30 seconds pass, or one read waits a full second with nothing
  // arriving.
  while (unread_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         read_more(output_, unread_, std::chrono::seconds(1))) {
  }
  const auto end = unread_.find('\n');
  // A first line that is not a positive number leaves port_ at 0 or below, which counts as a
  // failed start.
  if (end != std::string::npos) port_ = std::atoi(unread_.substr(0, end).c_str());
  if (port_ <= 0) {
    stop();
    throw std::runtime_error("connect proxy: did not start");
  }
  unread_.erase(0, end + 1);
}

ConnectProxy::~ConnectProxy() {
  stop();
}

// stop may run more than once: pid_ and output_ are reset to -1 after use.
void ConnectProxy::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

std::string ConnectProxy::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ConnectProxy::tunnels() {
  // Drains the pipe without waiting. Each complete line is then consumed: tunnel lines are kept in
  // order and other lines are dropped, while a partial last line stays in unread_.
  while (read_more(output_, unread_, std::chrono::milliseconds(0))) {
  }
  constexpr std::string_view kTunnel = "tunnel ";
  for (auto end = unread_.find('\n'); end != std::string::npos; end = unread_.find('\n')) {
    const std::string_view line = std::string_view(unread_).substr(0, end);
    if (line.starts_with(kTunnel)) tunnels_.emplace_back(line.substr(kTunnel.size()));
    unread_.erase(0, end + 1);
  }
  return tunnels_;
}

}  // namespace testing
