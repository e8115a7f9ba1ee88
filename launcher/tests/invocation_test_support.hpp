#pragma once

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/invocation.hpp"

namespace launcher::invocation_test {

// How a test invocation was answered.
struct Answer {
  bool ok = false;
  std::string text;
  bool operator==(const Answer&) const = default;
};

class RecordingSink : public shell::detail::ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  void send(bool ok, std::string text) override { *answer_ = {ok, std::move(text)}; }

 private:
  std::shared_ptr<Answer> answer_;
};

// An invocation of `command` outside any application: its arguments and its answer work, its
// application handle must not be used.
inline shell::Invocation invocation(std::shared_ptr<Answer> answer, std::string command,
                                    nlohmann::json args = nlohmann::json::object()) {
  return shell::Invocation(shell::AppHandle(nullptr), "main", std::move(command), std::move(args),
                           std::make_shared<RecordingSink>(std::move(answer)));
}

// Hands the answer to a waiting test, whichever thread gives it.
class PromiseSink : public shell::detail::ReplySink {
 public:
  explicit PromiseSink(std::promise<Answer>& answer) : answer_(answer) {}
  void send(bool ok, std::string text) override { answer_.set_value({ok, std::move(text)}); }

 private:
  std::promise<Answer>& answer_;
};

}  // namespace launcher::invocation_test
