/*
 * Checks refresh_microsoft_tokens, which trades the stored Microsoft refresh token for new tokens
 * and then opens a session through the same Xbox Live, XSTS, login and profile chain. Each test
 * saves an account file in a scratch directory and reads it back through AccountHolder as the
 * signed-in account. It then routes the token endpoint on the fake HTTPS server beside
 * answer_chain's replies. The client id decides the endpoint and the form: the GUID-shaped id
 * posts to the identity route, the short one to the legacy route. The tests check the form body,
 * the rotated account file, and that a refresh that fails leaves the file untouched.
 */
#include "auth/token_refresh.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth_test_support.hpp"
#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/plain_http_server.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

using namespace auth_test;

// Two client ids of different shapes; the first test shows that each one sends the refresh to a
// different endpoint with a different scope.
constexpr std::string_view kGuidClient = "3c1f5a2e-8b7d-4e90-a6c3-5d2b1f0e9a47";
constexpr std::string_view kBuiltInClient = "7a3f9c01d2e4b856";

class TokenRefreshTest : public ::testing::Test {
 protected:
  // The account file is saved under data.path(), the same directory the holder reads from, so
  // signed_in() finds the stored account.
  void SetUp() override {
    server.reset();
    answer_chain(server);
    ASSERT_TRUE(save_account(data.path(), stored));
  }

  // Only POST is routed, because both token endpoints are sent a form by POST.
  void answer_refresh(std::string path, FakeResponse reply) { server.route("POST", std::move(path), reply); }

  // Returns the account the holder reads from disk. If none is found the test fails but still gets
  // an empty HeldAccount, so the call under test runs and reports its own error.
  HeldAccount signed_in() {
    auto held = accounts.current();
    EXPECT_TRUE(held);
    return held.value_or(HeldAccount{});
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
  AccountHolder accounts{data.path()};
  // The player has been renamed since the last sign-in.
  const StoredAccount stored{"063369d4c98bb926ac9626115ecc4fad", "OldName", "old-refresh/+="};
  // The two token endpoints, each under its own service prefix on the fake server.
  const std::string current_path =
      route_path(&ServiceEndpoints::microsoft_identity, "/consumers/oauth2/v2.0/token");
  const std::string legacy_path = route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf");
};

TEST_F(TokenRefreshTest, RotatesTheStoredTokenAndGivesTheLaunchAccount) {
  struct Case {
    std::string_view client;
    std::string path;
    std::string body;
    std::string ticket;
  };
  const Case cases[] = {
      {kGuidClient, current_path,
       fmt::format("client_id={}&grant_type=refresh_token&refresh_token=old-refresh%2F%2B%3D"
                   "&scope=XboxLive.signin+offline_access",
                   kGuidClient),
       R"("RpsTicket":"d=new-access")"},
      {kBuiltInClient, legacy_path,
       fmt::format("client_id={}&grant_type=refresh_token&refresh_token=old-refresh%2F%2B%3D"
                   "&scope=service%3A%3A127.0.0.1%3A{}%3A%3AMBI_SSL",
                   kBuiltInClient, server.port()),
       R"("RpsTicket":"new-access")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client);
    // Each client starts from a fresh server and a freshly saved account, because the previous
    // case has already rotated the stored token.
    server.reset();
    answer_chain(server);
    ASSERT_TRUE(save_account(data.path(), stored));
    answer_refresh(c.path, json_reply(R"({"access_token":"new-access","refresh_token":"new-refresh"})"));

    auto account = refresh_microsoft_tokens(c.client, signed_in(), accounts);

    ASSERT_TRUE(account) << account.error().diagnostic();
    // The launch account comes from the session chain's login and profile replies, not from the
    // refresh reply's access token.
    EXPECT_EQ(*account,
              (launch_core::LaunchAccount::Microsoft{
                  .name = "Steve", .uuid = "063369d4c98bb926ac9626115ecc4fad", .access_token = "mc-token"}));
    // After a success the file holds the new refresh token and the profile's current name in place
    // of "OldName".
    EXPECT_EQ(load_account(data.path()),
              (StoredAccount{"063369d4c98bb926ac9626115ecc4fad", "Steve", "new-refresh"}));
    const auto requests = server.requests();
    // The refresh request comes first, then the four chain requests.
    ASSERT_EQ(request_paths(server),
              (std::vector{c.path, xbox_path(), xsts_path(), login_path(), profile_path()}));
    // The token request is a form post, unlike the JSON posts of the chain.
    EXPECT_EQ(application_headers(requests[0]),
              (Headers{{"User-Agent", "ThornvaleLauncher/1.1.0"},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"accept", "application/json"}}));
    EXPECT_EQ(requests[0].body, c.body);
    // The new access token reaches the Xbox Live step, with the "d=" prefix only for the
    // GUID-shaped client.
    EXPECT_NE(requests[1].body.find(c.ticket), std::string::npos) << requests[1].body;
  }
}

TEST_F(TokenRefreshTest, AFailedRefreshLeavesTheAccountFileAsItWas) {
  struct Case {
    std::string name;
    FakeResponse reply;
    std::string text;
  };
  const std::string kAuth = "Erreur de connexion Microsoft : ";
  // An error_description is shown as it is; without one, the error code is wrapped. An error field
  // wins even beside tokens, and a null refresh_token counts as an expired session. Bodies that do
  // not decode become network errors.
  const std::vector<Case> cases = {
      {"refused with a description",
       json_reply(R"({"error":"invalid_grant","error_description":"AADSTS70000: The grant is expired."})",
                  400),
       kAuth + "AADSTS70000: The grant is expired."},
      {"refused without a description", json_reply(R"({"error":"invalid_grant"})", 400),
       kAuth + "session expirée (invalid_grant)"},
      {"an error beside tokens", json_reply(R"({"error":"x","access_token":"a","refresh_token":"r"})"),
       kAuth + "session expirée (x)"},
      {"no new refresh token", json_reply(R"({"access_token":"new-access","refresh_token":null})"),
       kAuth + "session Microsoft expirée"},
      {"web page",
       {.status = 503, .body = "<html>Service Unavailable</html>"},
       "Erreur réseau : error decoding response body: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'"},
      {"a token that is not text", json_reply(R"({"access_token":"new-access","refresh_token":false})"),
       "Erreur réseau : error decoding response body: invalid type: found boolean false, expected a string "
       "at "
       "refresh_token"},
  };
  // Read once before the loop: every case must leave this exact text.
  const std::string before = testing::read_file(data / "account.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    answer_chain(server);
    // Only the current endpoint is routed, because every case uses kGuidClient.
    answer_refresh(current_path, c.reply);

    EXPECT_EQ(failure_text(refresh_microsoft_tokens(kGuidClient, signed_in(), accounts)), c.text);
    // Only the token request is made; the session chain never starts.
    EXPECT_EQ(server.requests().size(), 1u) << "no session is opened";
    EXPECT_EQ(testing::read_file(data / "account.json"), before);
  }
}

// The refresh token never leaves in clear text, whatever the token endpoint redirects to.
TEST_F(TokenRefreshTest, ARedirectToClearTextIsRefused) {
  // A plain-HTTP server that records whatever reaches it.
  testing::PlainHttpServer clear_text;
  // A 307 keeps the method and body, so following this redirect would post the refresh token over
  // plain HTTP.
  answer_refresh(current_path, {.status = 307, .headers = {{"Location", clear_text.url("/token")}}});
  const std::string before = testing::read_file(data / "account.json");

  const std::string text = failure_text(refresh_microsoft_tokens(kGuidClient, signed_in(), accounts));

  EXPECT_TRUE(text.starts_with("Erreur réseau : ")) << text;
  // No request reached the clear-text server.
  EXPECT_TRUE(clear_text.received().empty());
  EXPECT_EQ(testing::read_file(data / "account.json"), before);
}

// The session's failure is returned unchanged; the rotated token is kept all the same, with the
// profile as it was.
TEST_F(TokenRefreshTest, ASessionThatFailsIsReturnedUnchanged) {
  // The refresh succeeds, and only the profile step is set to fail.
  answer_refresh(current_path, json_reply(R"({"access_token":"new-access","refresh_token":"new-refresh"})"));
  server.route("GET", profile_path(),
               json_reply(R"({"id":"069a","name":"Steve","skins":[],"capes":[],"error":"NOT_FOUND"})"));

  EXPECT_EQ(failure_text(refresh_microsoft_tokens(kGuidClient, signed_in(), accounts)),
            "Erreur de connexion Microsoft : ce compte ne possède pas Minecraft Java Edition");
  // The new refresh token is saved even though the session failed, while the name stays "OldName";
  // the failing profile's name is not taken.
  EXPECT_EQ(load_account(data.path()),
            (StoredAccount{"063369d4c98bb926ac9626115ecc4fad", "OldName", "new-refresh"}));
}

}  // namespace
}  // namespace launcher
