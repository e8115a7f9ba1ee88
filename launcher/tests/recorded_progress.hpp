#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "progress.hpp"

namespace launcher::progress_test {

// A reporter whose every event reaches the test as a payload read back from its JSON: its clock
// moves a second at each reading, so the throttle never drops one.
class RecordedProgress {
 public:
  std::vector<ProgressPayload> payloads;

  // The stage texts in the order the page saw them, each once per visit.
  std::vector<std::string> stages() const {
    std::vector<std::string> seen;
    for (const auto& payload : payloads) {
      if (seen.empty() || seen.back() != payload.stage) seen.push_back(payload.stage);
    }
    return seen;
  }

 private:
  // Before the reporter, which reads the clock as it is built.
  std::chrono::steady_clock::time_point now_{};

 public:
  ProgressReporter reporter{[this](std::string event, std::string payload) {
                              if (event != progress_event) throw std::logic_error("not a progress event");
                              auto read = launch_core::json::read<ProgressPayload>(payload);
                              if (!read) throw std::logic_error(read.error().message);
                              payloads.push_back(std::move(*read));
                            },
                            [this] { return now_ += std::chrono::seconds(1); }};
};

}  // namespace launcher::progress_test
