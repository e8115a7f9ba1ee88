/*
 * Tests the wait that follows the device code: wait_for_device_token polls Microsoft's token
 * endpoint until the user approves, then runs the rest of the sign-in chain and stores the
 * account. FakeTimer replaces the clock and the pauses, so polls, slow-downs, deadlines and
 * cancellation are checked without real waiting. The fixture routes poll replies by endpoint
 * family and answers the chain that follows the token through answer_chain. It then reads back
 * what the fake server received and what the account holder stored.
 */
#include "auth/device_token_wait.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "auth/microsoft_endpoints.hpp"
#include "auth_test_support.hpp"
#include "store_test_support.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

using namespace auth_test;

constexpr std::string_view kGuidClient = "3c1f5a2e-8b7d-4e90-a6c3-5d2b1f0e9a47";
constexpr std::string_view kBuiltInClient = "7a3f9c01d2e4b856";

// The reply that asks the wait to poll again at the same pace.
const FakeResponse kPending =
    json_reply(R"({"error":"authorization_pending","error_description":"AADSTS70016: pending"})", 400);
// The reply that asks the wait to poll more slowly.
const FakeResponse kSlowDown = json_reply(R"({"error":"slow_down"})", 400);
// An approval carrying both tokens. The access token goes on into the chain as its ticket, and the
// refresh token is what gets stored.
const FakeResponse kApproved = json_reply(
    R"({"token_type":"Bearer","expires_in":3600,"access_token":"ms-access","refresh_token":"ms-refresh"})");

// A clock that only moves when the poll pauses, so a wait of minutes runs at once.
class FakeTimer {
 public:
  // Called inside every pause, after the clock has moved on.
  std::function<void()> during_pause = [] {};
  std::vector<std::uint64_t> pauses;

  // now reads the fake clock. sleep records the pause asked for and moves the clock by exactly
  // that much. The cancellation flag passed to sleep is not looked at, so only the wait's own
  // checks can see a cancellation.
  PollTimer timer() {
    return {.now = [this] { return now_; },
            .sleep =
                [this](std::uint64_t seconds, const std::atomic<bool>&) {
                  pauses.push_back(seconds);
                  now_ += std::chrono::seconds(seconds);
                  during_pause();
                }};
  }

 private:
  // Starts at the clock's epoch. Assigning a fresh FakeTimer restarts the time and clears the
  // recorded pauses.
  std::chrono::steady_clock::time_point now_{};
};

class DeviceTokenWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared server is cleared of earlier routes and requests before the chain after the token
    // is routed again.
    server.reset();
    answer_chain(server);
  }

  void answer_polls(std::string_view client, testing::FakeHandler handler) {
    server.route("POST", token_path(client), std::move(handler));
  }

  static std::string token_path(std::string_view client) {
    // The token path follows the same family choice as the device-code request.
    return select_endpoints(client)
               ? route_path(&ServiceEndpoints::microsoft_identity, "/consumers/oauth2/v2.0/token")
               : route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf");
  }

  // Answers `reply` to a poll after setting the cancellation flag, as if the user cancelled while
  // the request was under way.
  testing::FakeHandler cancelling_with(FakeResponse reply) {
    // The flag is set while the request is being answered, so the reply still arrives after the
    // cancellation.
    return [this, reply](const RecordedRequest&) {
      cancelled.store(true, std::memory_order_release);
      return reply;
    };
  }

  // Every wait uses the fixture's account holder, flag and fake clock; the client defaults to the
  // legacy family.
  AppResult<AccountSummary> wait(PendingSignIn pending, std::string_view client = kBuiltInClient) {
    return wait_for_device_token(pending, client, accounts, cancelled, fake.timer());
  }

  // Only requests to the token endpoint count as polls; the chain's requests are left out.
  std::vector<RecordedRequest> polls(std::string_view client = kBuiltInClient) const {
    std::vector<RecordedRequest> out;
    for (auto& request : server.requests()) {
      if (request.path == token_path(client)) out.push_back(request);
    }
    return out;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
  // The account is stored in the scratch folder, where load_account reads it back.
  AccountHolder accounts{data.path()};
  std::atomic<bool> cancelled{false};
  FakeTimer fake;
};

// Five polls at interval 5: a pause of 5 before the first poll, then 5 after the pending reply.
// Each slow-down then raises the pause, to 10, 15 and 20.
TEST_F(DeviceTokenWaitTest, PollsUntilApprovedThenStoresTheAccount) {
  answer_polls(kBuiltInClient, in_turn({kPending, kSlowDown, kSlowDown, kSlowDown, kApproved}));
  std::vector<std::size_t> requests_before_pause;
  // Records the request count inside each pause, which shows that each pause comes before its
  // poll.
  fake.during_pause = [&] { requests_before_pause.push_back(server.requests().size()); };

  auto summary = wait({.device_code = "dc-1", .interval = 5, .expires_in = 900});

  ASSERT_TRUE(summary) << summary.error().diagnostic();
  EXPECT_EQ(*summary, (AccountSummary{"069a79f444e94726a5befca90e38aaf5", "Steve"}));
  EXPECT_EQ(load_account(data.path()),
            (StoredAccount{"069a79f444e94726a5befca90e38aaf5", "Steve", "ms-refresh"}));
  // Each slow-down adds five seconds for good; the first poll waits one interval too.
  EXPECT_EQ(fake.pauses, (std::vector<std::uint64_t>{5, 5, 10, 15, 20}));
  // A count of 0 at the first pause shows the wait pauses before it sends anything.
  EXPECT_EQ(requests_before_pause, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

  const auto sent = polls();
  ASSERT_EQ(sent.size(), 5u);
  std::set<int> connections;
  for (const auto& poll : sent) {
    EXPECT_EQ(poll.method, "POST");
    EXPECT_EQ(application_headers(poll), (Headers{{"User-Agent", "ThornvaleLauncher/1.1.0"},
                                                  {"Content-Type", "application/x-www-form-urlencoded"},
                                                  {"accept", "application/json"}}));
    EXPECT_EQ(poll.body, fmt::format("client_id={}&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3A"
                                     "device_code&device_code=dc-1",
                                     kBuiltInClient));
    connections.insert(poll.connection);
  }
  // A different connection for every poll shows that no connection is reused between polls.
  EXPECT_EQ(connections.size(), sent.size()) << "each poll has a client of its own";
  const auto all = server.requests();
  // Five polls and four chain requests. The sixth request, all[5], is the first of the chain and
  // carries the access token as its ticket.
  ASSERT_EQ(all.size(), 9u);
  EXPECT_NE(all[5].body.find(R"("RpsTicket":"ms-access")"), std::string::npos) << all[5].body;
}

// The current family's access token goes to Xbox Live with a "d=" prefix. Here one poll and four
// chain requests make five requests.
TEST_F(DeviceTokenWaitTest, AGuidClientPollsTheIdentityPlatformAndPrefixesTheTicket) {
  answer_polls(kGuidClient, in_turn({kApproved}));

  ASSERT_TRUE(wait({.device_code = "dc-1", .interval = 1, .expires_in = 900}, kGuidClient));

  EXPECT_EQ(polls(kGuidClient).size(), 1u);
  const auto all = server.requests();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1].path, xbox_path());
  EXPECT_NE(all[1].body.find(R"("RpsTicket":"d=ms-access")"), std::string::npos) << all[1].body;
}

// A lifetime under 60 counts as 60, and the wait gives up only after a poll made past the deadline
// is still pending. With lifetime 100 and interval 30, polls at 30, 60, 90 and 120 make four. With
// 0 and interval 5, polls at 5 through 65 make thirteen.
TEST_F(DeviceTokenWaitTest, GivesUpOnceTheLifetimeHasPassed) {
  struct Case {
    std::uint64_t expires_in;
    std::uint64_t interval;
    std::size_t polls;  // the last one when the clock reads just past the lifetime
  };
  // A lifetime under a minute still gets one; a poll at the very deadline still happens.
  const Case cases[] = {{0, 5, 13}, {59, 30, 3}, {100, 30, 4}, {900, 1000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("expires_in {} interval {}", c.expires_in, c.interval));
    server.reset();
    answer_polls(kBuiltInClient, in_turn({kPending}));
    // A fresh timer restarts the clock at zero for each case.
    fake = FakeTimer{};

    EXPECT_EQ(failure_text(wait({.device_code = "dc", .interval = c.interval, .expires_in = c.expires_in})),
              "Erreur de connexion Microsoft : délai de connexion dépassé");
    EXPECT_EQ(polls().size(), c.polls);
  }
  // No case stored an account.
  EXPECT_FALSE(load_account(data.path()));
}

// Each reply that ends the wait yields its own text after a single poll. Known error codes are
// translated; other codes give their description, or the bare code when there is none; codes are
// matched case-sensitively. Missing tokens are reported, and an undecodable body or a non-string
// error is a network error.
TEST_F(DeviceTokenWaitTest, RepliesThatEndTheWait) {
  struct Case {
    std::string name;
    FakeResponse reply;
    std::string text;
  };
  const std::string kAuth = "Erreur de connexion Microsoft : ";
  const std::vector<Case> cases = {
      {"expired", json_reply(R"({"error":"expired_token","error_description":"AADSTS70020"})", 400),
       kAuth + "le code de connexion a expiré, relance la connexion"},
      {"bad code", json_reply(R"({"error":"bad_verification_code"})", 400),
       kAuth + "code de vérification invalide"},
      {"declined", json_reply(R"({"error":"authorization_declined"})", 400),
       kAuth + "connexion refusée par l'utilisateur"},
      {"other error with a description",
       json_reply(R"({"error":"invalid_grant","error_description":"AADSTS9002313: Invalid request."})", 400),
       kAuth + "AADSTS9002313: Invalid request."},
      {"other error alone",
       json_reply(R"({"error":"temporarily_unavailable","error_description":null})", 503),
       kAuth + "temporarily_unavailable"},
      {"error compared exactly", json_reply(R"({"error":"Authorization_Pending"})", 400),
       kAuth + "Authorization_Pending"},
      {"no refresh token", json_reply(R"({"access_token":"ms-access","token_type":"Bearer"})"),
       kAuth + "réponse Microsoft incomplète (jetons manquants)"},
      {"empty object", json_reply("{}"), kAuth + "réponse Microsoft incomplète (jetons manquants)"},
      {"web page",
       {.status = 502, .body = "<html>Bad Gateway</html>"},
       "Erreur réseau : error decoding response body: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'"},
      {"error that is not text", json_reply(R"({"error":42})", 400),
       "Erreur réseau : error decoding response body: invalid type: found integer 42, expected a string at "
       "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    answer_chain(server);
    answer_polls(kBuiltInClient, in_turn({c.reply}));

    EXPECT_EQ(failure_text(wait({.device_code = "dc", .interval = 5, .expires_in = 900})), c.text);
    // One request in all, the poll itself, so no chain request follows a failure.
    EXPECT_EQ(server.requests().size(), 1u) << "nothing after the failing poll";
  }
  EXPECT_FALSE(load_account(data.path()));
}

// A cancellation made before a poll is sent prevents that poll. The reply of a poll already under
// way is still used, so tokens that arrive after the cancellation still complete the sign-in.
TEST_F(DeviceTokenWaitTest, CancellationStopsBeforeTheNextRequest) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::uint64_t expires_in;
    std::size_t polls;
    bool signed_in;
  };
  auto cancel = [this] { cancelled.store(true, std::memory_order_release); };
  std::size_t pause_count = 0;
  const std::vector<Case> cases = {
      {"before the wait", [&] { cancel(); }, 900, 0, false},
      {"during the first pause", [&] { fake.during_pause = cancel; }, 900, 0, false},
      {"during a pending poll", [&] { answer_polls(kBuiltInClient, cancelling_with(kPending)); }, 900, 1,
       false},
      // The reply of a request already sent still counts.
      {"during the poll that brings the tokens",
       [&] { answer_polls(kBuiltInClient, cancelling_with(kApproved)); }, 900, 1, true},
      // Such a deadline saturates instead of wrapping into the past.
      {"with a lifetime the clock cannot hold",
       [&] {
         // The cancellation comes in the third pause, so exactly two polls show that the deadline
         // did not end the wait first.
         fake.during_pause = [&] {
           if (++pause_count == 3) cancel();
         };
       },
       std::numeric_limits<std::uint64_t>::max(), 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    answer_chain(server);
    answer_polls(kBuiltInClient, in_turn({kPending}));
    // The flag, the clock and the stored account are reset, so each case starts uncancelled and
    // with nobody signed in.
    cancelled.store(false);
    fake = FakeTimer{};
    std::filesystem::remove(data / "account.json");
    c.arrange();

    auto summary = wait({.device_code = "dc", .interval = 5, .expires_in = c.expires_in});

    EXPECT_EQ(polls().size(), c.polls);
    if (c.signed_in) {
      EXPECT_TRUE(summary) << summary.error().diagnostic();
      EXPECT_TRUE(load_account(data.path()));
    } else {
      EXPECT_EQ(failure_text(summary), "Erreur de connexion Microsoft : connexion annulée");
      EXPECT_FALSE(load_account(data.path()));
    }
  }
}

// An error from the chain after approval is passed through as it is, and no account is stored.
TEST_F(DeviceTokenWaitTest, AFailureAfterApprovalIsReturnedUnchanged) {
  answer_polls(kBuiltInClient, in_turn({kApproved}));
  server.route("POST", xbox_path(), json_reply(kXboxReply, 401));

  EXPECT_EQ(failure_text(wait({.device_code = "dc", .interval = 5, .expires_in = 900})),
            "Erreur de connexion Microsoft : Xbox Live a refusé la connexion (401)");
  EXPECT_FALSE(load_account(data.path()));
}

// The approved account finds no place on disk: the sign-in fails with the write's file error, and
// what stands in the way is left as it was.
TEST_F(DeviceTokenWaitTest, AnAccountThatCannotBeWrittenFailsTheSignIn) {
  namespace fs = std::filesystem;
  // A plain file where a data folder is expected, and a folder holding a player's file where
  // account.json would go.
  store_test::write_file(data / "not-a-directory", "");
  fs::create_directories(data / "folder" / "account.json");
  store_test::write_file(data / "folder" / "account.json" / "kept", "player's");
  struct Case {
    const char* data_dir;
    std::string_view failure;
  };
  const Case cases[] = {
      {"not-a-directory", "Erreur de fichier : Not a directory"},
      // A folder named account.json: nobody is signed in, and no sign-in can replace it.
      {"folder", "Erreur de fichier : Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data_dir);
    answer_polls(kBuiltInClient, in_turn({kApproved}));
    AccountHolder unwritable(data / c.data_dir);
    // Neither holder finds an account to begin with.
    EXPECT_FALSE(unwritable.current());

    auto summary = wait_for_device_token({.device_code = "dc", .interval = 5, .expires_in = 900},
                                         kBuiltInClient, unwritable, cancelled, fake.timer());

    ASSERT_FALSE(summary);
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(summary.error())) << summary.error().diagnostic();
    EXPECT_EQ(summary.error().display(), c.failure);
  }
  // Both obstacles keep their contents after the failed writes.
  EXPECT_EQ(testing::read_file(data / "not-a-directory"), "");
  EXPECT_EQ(testing::read_file(data / "folder" / "account.json" / "kept"), "player's");
  EXPECT_EQ(std::distance(fs::directory_iterator(data / "folder"), {}), 1) << "no temporary file is left";
}

}  // namespace
}  // namespace launcher
