/*
 * Exercises Invocation and Runtime. Invocation reads a command's JSON arguments by key and sends
 * exactly one answer through a ReplySink. Runtime's run_blocking runs work away from the command
 * threads and hands the result, or a failure text, to a callback on a command thread. A recording
 * sink keeps the last answer and a call count, so each test can read what was answered and how
 * often.
 */
#include "shell/invocation.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "shell/runtime.hpp"

namespace {

// The last answer the sink saw; count tells how many times send ran, which these tests expect to
// be 1.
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

// Builds an invocation of command save from window main with no app behind it; arguments default
// to an empty JSON object.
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
  // Integers out of the target type's range fail and the error names that range: 300 does not fit
  // uint8_t's 0 to 255, and -1 does not fit unsigned.
  EXPECT_EQ(inv.arg<std::uint8_t>("n").error(), "command save: argument n must be an integer from 0 to 255");
  EXPECT_EQ(inv.arg<unsigned>("neg").error(),
            "command save: argument neg must be an integer from 0 to 4294967295");
  // A number is not read as a bool.
  EXPECT_FALSE(inv.arg<bool>("n"));
}

TEST(Invocation, AnswersExactlyOnce) {
  auto answer = std::make_shared<Answer>();
  {
    auto inv = make(answer);
    // The later reject is ignored: the first answer wins and the sink is called once.
    inv.resolve(R"({"a":1})");
    inv.reject("late");
  }
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, R"({"a":1})");
  EXPECT_EQ(answer->count, 1);
}

TEST(Invocation, InvalidJsonOrNoAnswerFailsTheCall) {
  auto invalid = std::make_shared<Answer>();
  // Text that does not parse as JSON is turned into a failure instead of being passed on.
  make(invalid).resolve("{not json");
  EXPECT_FALSE(invalid->ok);
  EXPECT_EQ(invalid->text, "command save answered with invalid JSON");

  auto dropped = std::make_shared<Answer>();
  {
    auto inv = make(dropped);
    // Destroying the moved-from object sends nothing; only the moved-to one answers, once, when it
    // leaves the scope.
    auto moved = std::move(inv);
  }
  EXPECT_FALSE(dropped->ok);
  EXPECT_EQ(dropped->text, "command save ended without an answer");
  EXPECT_EQ(dropped->count, 1);
}

// The outcome run_blocking hands on, waited for by the test.
template <class F>
auto outcome_of(shell::Runtime& runtime, F work) {
  using Outcome = std::expected<std::invoke_result_t<F&>, std::string>;
  // The promise is held through a shared_ptr so that the callback copied into the runtime keeps it
  // alive; future.get blocks until that callback has run.
  auto outcome = std::make_shared<std::promise<Outcome>>();
  auto future = outcome->get_future();
  runtime.run_blocking(std::move(work), [outcome](Outcome value) { outcome->set_value(std::move(value)); });
  return future.get();
}

TEST(Runtime, RunBlockingHandsOnTheResultOrAFailureText) {
  shell::Runtime runtime(2, 2);
  EXPECT_EQ(outcome_of(runtime, [] { return 42; }), 42);
  int side_effect = 0;
  EXPECT_TRUE(outcome_of(runtime, [&] { side_effect = 7; }));
  EXPECT_EQ(side_effect, 7);
  // A thrown std::exception becomes a failure text quoting what(); anything else thrown gets a
  // fixed text.
  EXPECT_EQ(outcome_of(runtime, []() -> int { throw std::runtime_error("no space"); }).error(),
            "blocking task failed: no space");
  EXPECT_EQ(outcome_of(runtime, []() -> int { throw 5; }).error(),
            "blocking task failed with an unknown error");
}

TEST(Runtime, TheResultComesBackOnACommandThreadAndAThrowingTaskStaysInIt) {
  shell::Runtime runtime(1, 1);
  std::promise<std::thread::id> command_thread;
  runtime.spawn([&] { command_thread.set_value(std::this_thread::get_id()); });
  const auto command_id = command_thread.get_future().get();
  std::promise<std::pair<int, std::thread::id>> seen;
  // A spawned task that throws does not stop the runtime: the blocking call made afterwards still
  // completes.
  runtime.spawn([] { throw std::runtime_error("stays in the task"); });
  runtime.run_blocking([] { return 3; },
                       [&](std::expected<int, std::string> value) {
                         seen.set_value({value.value_or(-1), std::this_thread::get_id()});
                       });
  // The callback's thread equals the one the earlier spawned command ran on.
  EXPECT_EQ(seen.get_future().get(), std::pair(3, command_id));
}

// With every command thread taken by a command awaiting held blocking work, a new command still
// runs: awaiting holds no thread.
TEST(Runtime, AwaitingBlockingWorkHoldsNoCommandThread) {
  constexpr int kSlow = 4;
  shell::Runtime runtime(2, kSlow);
  std::promise<void> release;
  const auto released = release.get_future().share();
  std::atomic<int> finished{0};
  // Each of the kSlow commands starts blocking work that waits on the shared future, and then
  // returns.
  for (int i = 0; i < kSlow; ++i)
    runtime.spawn([&] {
      runtime.run_blocking([released] { released.wait(); },
                           [&](std::expected<void, std::string>) {
                             finished.fetch_add(1);
                             finished.notify_all();
                           });
    });

  std::promise<void> quick;
  // This command runs and finishes while none of the slow work has finished, which shows that the
  // commands awaiting it do not keep command threads.
  runtime.spawn([&] { quick.set_value(); });
  quick.get_future().wait();
  EXPECT_EQ(finished, 0) << "the slow work is still held";

  release.set_value();
  // Waits with atomic wait until all kSlow callbacks have run, so the runtime and finished stay
  // alive while callbacks still touch them.
  for (int seen = finished.load(); seen < kSlow; seen = finished.load()) finished.wait(seen);
}

}  // namespace
