/*
 * Tests the sign-in commands over a shared AppState. sign_in_start asks for a device code and
 * stores it as the pending sign-in, sign_in_wait takes that pending code and polls until an
 * account comes back, and sign_in_cancel sets the cancelled flag and drops any pending code. The
 * fixture routes the fake HTTPS server's login endpoints and drives start and wait through
 * reply_test::replied. It gives wait a timer whose pauses take no time. Start must come before
 * wait: a wait with nothing pending fails, and a successful wait uses up the pending code.
 */
#include <gtest/gtest.h>

#include "app_state.hpp"
#include "auth_test_support.hpp"
#include "commands/sign_in.hpp"
#include "reply_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

using namespace auth_test;

// Device code reply used by most tests; the pending sign-in built from it is {"dc-1", 1, 900},
// with 1 in the place of this reply's interval of 0.
constexpr std::string_view kCodeReply = R"({"device_code":"dc-1","user_code":"ABCD-EFGH",)"
                                        R"("verification_uri":"https://microsoft.com/link","expires_in":900,)"
                                        R"("interval":0})";

class SignInCommands : public ::testing::Test {
 protected:
  // The server is shared by every test, so its routes and recorded requests are cleared before
  // answer_chain is installed afresh.
  void SetUp() override {
    server.reset();
    answer_chain(server);
  }

  // The built-in client identifier uses the legacy endpoints.
  void answer_code(FakeResponse reply) {
    server.route("POST", route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_connect.srf"),
                 reply);
  }
  void answer_polls(FakeResponse reply) {
    server.route("POST", route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf"), reply);
  }

  // Copies the pending sign-in out under pending_sign_in's guard, so the test never keeps a
  // reference into the state.
  std::optional<PendingSignIn> pending() {
    return state.pending_sign_in.with([](const std::optional<PendingSignIn>& value) { return value; });
  }

  // A poll whose pauses take no time; `during_pause` runs in each one.
  PollTimer instant_timer(std::function<void()> during_pause = [] {}) {
    // The clock stands still at the epoch, so a 900-second expiry is never reached, and sleep
    // ignores both its duration and the flag it is passed, only calling during_pause.
    return {.now = [] { return std::chrono::steady_clock::time_point{}; },
            .sleep = [during_pause](std::uint64_t, const std::atomic<bool>&) { during_pause(); }};
  }

  AppResult<SignInPrompt> start() {
    return reply_test::replied<SignInPrompt>(
        [&](auto reply) { sign_in_start(state, runtime, std::move(reply)); });
  }
  AppResult<AccountSummary> wait(PollTimer timer) {
    return reply_test::replied<AccountSummary>(
        [&](auto reply) { sign_in_wait(state, runtime, std::move(reply), std::move(timer)); });
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
  AppState state{data.path()};
  shell::Runtime runtime{1, 1};
};

TEST_F(SignInCommands, StartKeepsThePendingCodeAndAnswersThePrompt) {
  answer_code(json_reply(kCodeReply));
  state.sign_in_cancelled = true;  // left from an earlier sign-in

  auto prompt = start();

  ASSERT_TRUE(prompt) << prompt.error().diagnostic();
  EXPECT_EQ(*prompt, (SignInPrompt{"ABCD-EFGH", "https://microsoft.com/link", 900}));
  EXPECT_EQ(pending(), (PendingSignIn{"dc-1", 1, 900}));
  // A successful start clears the stale flag.
  EXPECT_FALSE(state.sign_in_cancelled);
}

// With an azureClientId in the cached manifest, start posts to the consumers devicecode path
// instead of the legacy one, and the request body begins with that client identifier.
TEST_F(SignInCommands, StartUsesTheClientOfTheCachedManifest) {
  const std::string client = "3c1f5a2e-8b7d-4e90-a6c3-5d2b1f0e9a47";
  store_manifest(state.manifest_cache, Manifest{.manifestVersion = 1,
                                                .auth = {.azureClientId = client},
                                                .minecraft = {.version = "1.21"},
                                                .server = {.host = "h"}});
  server.route("POST", route_path(&ServiceEndpoints::microsoft_identity, "/consumers/oauth2/v2.0/devicecode"),
               json_reply(kCodeReply));

  ASSERT_TRUE(start());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].body.starts_with("client_id=" + client)) << requests[0].body;
}

TEST_F(SignInCommands, AFailedStartKeepsNothing) {
  // A 400 invalid_client reply fails the start; the earlier pending sign-in set just below must
  // survive it.
  answer_code(json_reply(R"({"error":"invalid_client"})", 400));
  state.pending_sign_in.with([](std::optional<PendingSignIn>& value) {
    value = PendingSignIn{"earlier", 5, 900};
  });

  EXPECT_EQ(failure_text(start()), "Erreur de connexion Microsoft : identifiant client refusé par Microsoft");
  EXPECT_EQ(pending(), (PendingSignIn{"earlier", 5, 900}));
}

TEST_F(SignInCommands, WaitTakesThePendingCodeOnce) {
  answer_code(json_reply(kCodeReply));
  answer_polls(json_reply(R"({"access_token":"ms-access","refresh_token":"ms-refresh"})"));
  ASSERT_TRUE(start());

  auto account = wait(instant_timer());

  ASSERT_TRUE(account) << account.error().diagnostic();
  EXPECT_EQ(*account, (AccountSummary{"069a79f444e94726a5befca90e38aaf5", "Steve"}));
  // The account is stored with the refresh token from the poll reply.
  EXPECT_EQ(load_account(data.path()),
            (StoredAccount{"069a79f444e94726a5befca90e38aaf5", "Steve", "ms-refresh"}));
  // Wait has used up the pending code, so a second wait fails at once.
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_EQ(failure_text(wait(instant_timer())), "Erreur de connexion Microsoft : aucune connexion en cours");
}

TEST_F(SignInCommands, CancelStopsARunningWaitBeforeItsNextRequest) {
  answer_code(json_reply(kCodeReply));
  ASSERT_TRUE(start());

  // No poll route exists; the cancel runs in the first pause, before any poll is sent, so wait
  // answers cancelled.
  auto account = wait(instant_timer([this] { sign_in_cancel(state); }));

  EXPECT_EQ(failure_text(account), "Erreur de connexion Microsoft : connexion annulée");
  EXPECT_EQ(request_paths(server).size(), 1u) << "only the device code was requested";
}

TEST_F(SignInCommands, CancelForgetsThePendingCodeAndANewStartWorks) {
  sign_in_cancel(state);  // nothing pending: no failure
  // Cancelling with nothing pending still sets the flag.
  EXPECT_TRUE(state.sign_in_cancelled);

  answer_code(json_reply(kCodeReply));
  ASSERT_TRUE(start());
  // A cancel after a start drops the pending code, so wait finds nothing to take.
  sign_in_cancel(state);
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_EQ(failure_text(wait(instant_timer())), "Erreur de connexion Microsoft : aucune connexion en cours");

  ASSERT_TRUE(start());
  // Start clears the flag the cancels left and stores a fresh pending code.
  EXPECT_FALSE(state.sign_in_cancelled);
  EXPECT_EQ(pending(), (PendingSignIn{"dc-1", 1, 900}));
}

}  // namespace
}  // namespace launcher
