/*
 * Checks how a command's result becomes the text and success flag sent back to the page, and how
 * await_blocking turns a worker's result or exception into a reply. Both tests collect the reply
 * through test sinks, so each call can be checked on its return value alone.
 */
#include "commands/command_answer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "commands/await_blocking.hpp"
#include "invocation_test_support.hpp"
#include "reply_test_support.hpp"
#include "store/account_store.hpp"

namespace launcher {
namespace {

using invocation_test::Answer;
using invocation_test::invocation;

TEST(CommandAnswer, AValueAsCompactJsonNothingAsNullAFailureAsItsText) {
  // Each call builds a fresh invocation named "c" whose sink fills the shared Answer, then returns
  // a copy of what the sink received.
  const auto answer_of = [](auto result) {
    auto answer = std::make_shared<Answer>();
    auto inv = invocation(answer, "c");
    launcher::answer(inv, std::move(result));
    return *answer;
  };
  // Values become compact JSON, and the quote inside the username stays escaped in the output.
  EXPECT_EQ(answer_of(AppResult<AccountSummary>(AccountSummary{"u", "n\"ame"})),
            (Answer{true, R"({"uuid":"u","username":"n\"ame"})"}));
  EXPECT_EQ(answer_of(AppResult<std::string>("data:image/png;base64,AA==")),
            (Answer{true, R"("data:image/png;base64,AA==")"}));
  EXPECT_EQ(answer_of(AppResult<void>()), (Answer{true, "null"}));
  // Auth failures gain the "Erreur de connexion Microsoft : " prefix, while Other failures answer
  // their text unchanged.
  EXPECT_EQ(answer_of(AppResult<void>(app_fail(app_error::Auth{"aucun compte connecté"}))),
            (Answer{false, "Erreur de connexion Microsoft : aucun compte connecté"}));
  EXPECT_EQ(answer_of(AppResult<std::string>(app_fail(app_error::Other{"un lancement est déjà en cours"}))),
            (Answer{false, "un lancement est déjà en cours"}));
}

// Takes the reply type from the value_type of the AppResult that the work returns, so int work
// yields an AppResult<int> to compare.
template <class F>
auto awaited(shell::Runtime& runtime, F work) {
  using Value = typename std::invoke_result_t<F&>::value_type;
  return reply_test::replied<Value>(
      [&](auto reply) { await_blocking(runtime, std::move(work), std::move(reply)); });
}

TEST(AwaitBlocking, AWorkerThatThrowsFailsWithTheRuntimeText) {
  shell::Runtime runtime(1, 1);
  EXPECT_EQ(awaited(runtime, [] { return AppResult<int>(7); }), 7);
  const auto failed = awaited(runtime, [] { return AppResult<int>(app_fail(app_error::Other{"x"})); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "x");
  const auto thrown = awaited(runtime, []() -> AppResult<void> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  // A thrown exception becomes an Other error whose text is the exception message after "blocking
  // task failed: ".
  EXPECT_EQ(thrown.error().diagnostic(), R"(Other("blocking task failed: boom"))");
}

}  // namespace
}  // namespace launcher
