/*
 * Checks play, which guards launches with a shared atomic flag; the helper below turns play's
 * reply callback into a returned result. Eight plays started together must give exactly one run
 * and seven immediate refusals. The flag must be free again once the run ends, whether it returned
 * an error or threw, and a flag that is already set refuses without running.
 */
#include "commands/play.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <stdexcept>
#include <vector>

#include "reply_test_support.hpp"

namespace launcher {
namespace {

// Blocks until play has answered, so each test can check the result and the flag right after the
// call.
AppResult<void> played(std::atomic<bool>& launching, shell::Runtime& runtime, PlayRun run) {
  return reply_test::replied<void>(
      [&](auto reply) { play(launching, runtime, std::move(run), std::move(reply)); });
}

TEST(Play, OfPlaysSentTogetherExactlyOneRunsAndTheOthersAreRefusedAtOnce) {
  constexpr int kPlays = 8;
  shell::Runtime runtime(1, kPlays);
  std::atomic<bool> launching{false};
  std::atomic<int> runs{0};
  std::atomic<int> answered{0};
  std::promise<void> game_exits;
  const auto exited = game_exits.get_future().share();
  // Each thread waits here until all eight have arrived, so the plays reach play at nearly the
  // same moment and race for the flag.
  std::latch together(kPlays);
  std::vector<std::future<AppResult<void>>> answers;
  for (int i = 0; i < kPlays; ++i)
    answers.push_back(std::async(std::launch::async, [&] {
      together.arrive_and_wait();
      auto result = played(launching, runtime, [&] {
        // fetch_add returns the count before the increment, so only the first run sees 0 and keeps
        // the flag taken by blocking; any further run would push the count past 1 and fail the
        // final check.
        if (runs.fetch_add(1) == 0) exited.wait();  // the game runs until the test lets it exit
        return AppResult<void>();
      });
      answered.fetch_add(1);
      answered.notify_all();
      return result;
    }));

  // Every other play answers while the one run still waits for its game.
  for (int seen = answered.load(); seen < kPlays - 1; seen = answered.load()) answered.wait(seen);
  // Seven answers have come while the one run is still blocked, so the flag must still be held;
  // the game is released only after this check, so the refusals happen while a launch is running.
  EXPECT_TRUE(launching);
  game_exits.set_value();
  int refused = 0;
  for (auto& answer : answers) {
    const auto result = answer.get();
    if (result) continue;
    // A refusal is an Other error carrying the already-running message.
    EXPECT_EQ(result.error().diagnostic(), R"(Other("un lancement est déjà en cours"))");
    ++refused;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(refused, kPlays - 1);
  EXPECT_FALSE(launching) << "the flag is given back once the game has exited";
}

TEST(Play, TheRunsErrorIsTheAnswerAndTheNextPlayMayRun) {
  shell::Runtime runtime(1, 1);
  std::atomic<bool> launching{false};
  const auto failed = played(
      launching, runtime, [] { return AppResult<void>(app_fail(app_error::Auth{"aucun compte connecté"})); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Erreur de connexion Microsoft : aucun compte connecté");
  EXPECT_FALSE(launching);

  const auto thrown =
      played(launching, runtime, []() -> AppResult<void> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().diagnostic(), R"(Other("blocking task failed: boom"))");
  EXPECT_FALSE(launching) << "a run that threw is over too";

  EXPECT_TRUE(played(launching, runtime, [] { return AppResult<void>(); }));
}

TEST(Play, AFlagAlreadyTakenRefusesWithoutRunning) {
  shell::Runtime runtime(1, 1);
  std::atomic<bool> launching{true};
  bool ran = false;
  const auto refused = played(launching, runtime, [&] {
    ran = true;
    return AppResult<void>();
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "un lancement est déjà en cours");
  EXPECT_FALSE(ran);
  EXPECT_TRUE(launching) << "the refused play leaves the running launch's flag alone";
}

}  // namespace
}  // namespace launcher
