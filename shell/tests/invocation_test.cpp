#include "shell/invocation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "shell/runtime.hpp"

namespace {

struct Answer {
  bool ok = false;
  std::string text;
  int count = 0;
};

class RecordingSink : public shell::detail::ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  void send(bool ok, std::string text) override {
    answer_->ok = ok;
    answer_->text = std::move(text);
    ++answer_->count;
  }

 private:
  std::shared_ptr<Answer> answer_;
};

shell::Invocation make(std::shared_ptr<Answer> answer, nlohmann::json args = nlohmann::json::object()) {
  return shell::Invocation(shell::AppHandle(nullptr), "main", "save", std::move(args),
                           std::make_shared<RecordingSink>(std::move(answer)));
}

TEST(Invocation, ReadsArgumentsByKeyIntoTheirType) {
  auto answer = std::make_shared<Answer>();
  auto inv =
      make(answer, {{"url", "https://x"}, {"n", 300}, {"neg", -1}, {"flag", true}, {"nothing", nullptr}});
  EXPECT_EQ(inv.arg<std::string>("url"), "https://x");
  EXPECT_EQ(inv.arg<int>("n"), 300);
  EXPECT_EQ(inv.arg<bool>("flag"), true);
  EXPECT_EQ(inv.arg<std::int64_t>("neg"), -1);

  const std::pair<std::expected<std::string, std::string>, const char*> failures[] = {
      {inv.arg<std::string>("missing"), "command save: missing argument missing"},
      {inv.arg<std::string>("n"), "command save: argument n must be a string"},
      {inv.arg<std::string>("nothing"), "command save: argument nothing must be a string"},
  };
  for (const auto& [result, text] : failures) EXPECT_EQ(result.error(), text);
  EXPECT_EQ(inv.arg<std::uint8_t>("n").error(), "command save: argument n must be an integer from 0 to 255");
  EXPECT_EQ(inv.arg<unsigned>("neg").error(),
            "command save: argument neg must be an integer from 0 to 4294967295");
  EXPECT_FALSE(inv.arg<bool>("n"));
}

TEST(Invocation, AnswersExactlyOnce) {
  auto answer = std::make_shared<Answer>();
  {
    auto inv = make(answer);
    inv.resolve(R"({"a":1})");
    inv.reject("late");
  }
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, R"({"a":1})");
  EXPECT_EQ(answer->count, 1);
}

TEST(Invocation, InvalidJsonOrNoAnswerFailsTheCall) {
  auto invalid = std::make_shared<Answer>();
  make(invalid).resolve("{not json");
  EXPECT_FALSE(invalid->ok);
  EXPECT_EQ(invalid->text, "command save answered with invalid JSON");

  auto dropped = std::make_shared<Answer>();
  {
    auto inv = make(dropped);
    auto moved = std::move(inv);
  }
  EXPECT_FALSE(dropped->ok);
  EXPECT_EQ(dropped->text, "command save ended without an answer");
  EXPECT_EQ(dropped->count, 1);
}

TEST(Runtime, RunBlockingGivesTheResultOrAFailureText) {
  shell::Runtime runtime(2, 2);
  EXPECT_EQ(runtime.run_blocking([] { return 42; }), 42);
  int side_effect = 0;
  EXPECT_TRUE(runtime.run_blocking([&] { side_effect = 7; }));
  EXPECT_EQ(side_effect, 7);
  EXPECT_EQ(runtime.run_blocking([]() -> int { throw std::runtime_error("no space"); }).error(),
            "blocking task failed: no space");
  EXPECT_EQ(runtime.run_blocking([]() -> int { throw 5; }).error(),
            "blocking task failed with an unknown error");
}

TEST(Runtime, SpawnedTasksRunAndMayAwaitBlockingWork) {
  shell::Runtime runtime(1, 1);
  std::promise<int> seen;
  runtime.spawn([&] { seen.set_value(runtime.run_blocking([] { return 3; }).value_or(-1)); });
  runtime.spawn([] { throw std::runtime_error("stays in the task"); });
  EXPECT_EQ(seen.get_future().get(), 3);
}

}  // namespace
