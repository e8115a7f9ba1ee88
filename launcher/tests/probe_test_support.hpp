#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "java/probe.hpp"

namespace launcher::probe_test {

// A short bound for every Java probe while it lives, the real one again afterwards.
class ShortProbeBound {
 public:
  explicit ShortProbeBound(std::chrono::milliseconds bound) { set_java_probe_timeout_for_tests(bound); }
  ShortProbeBound(const ShortProbeBound&) = delete;
  ShortProbeBound& operator=(const ShortProbeBound&) = delete;
  ~ShortProbeBound() { set_java_probe_timeout_for_tests(saved_); }

 private:
  std::chrono::milliseconds saved_ = java_probe_timeout();
};

// Whether this process has no child at all, running or unreaped. Tests run one per process, so
// any child is one the code under test left behind.
inline bool no_child_left() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Whether no process that has `argument` among its arguments runs any more, within a bound that
// only one left running reaches (one that is dead and waits for its parent, not us, counts as
// ended).
inline bool none_runs_with(const std::string& argument) {
  namespace fs = std::filesystem;
  const auto runs = [&] {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
      bool found = false;
      for (std::string word; std::getline(cmdline, word, '\0');) found = found || word == argument;
      if (!found) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string pid, name, state;
      if (stat >> pid >> name >> state && state != "Z") return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (runs()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace launcher::probe_test
