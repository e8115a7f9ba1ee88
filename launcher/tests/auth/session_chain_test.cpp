/*
 * Checks open_minecraft_session, which turns a Microsoft access token into a game session through
 * four requests in order: Xbox Live user authentication, XSTS authorisation, the Minecraft login
 * and the profile fetch. Each test starts from a reset fake HTTPS server and routes every step to
 * a working reply with answer_chain; a case may then re-route one step so that it fails. The
 * assertions read the server's recorded requests to check their order, headers and bodies, and
 * compare failures through failure_text. The number of recorded requests shows the step where the
 * chain stopped.
 */
#include "auth/session_chain.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "auth_test_support.hpp"

namespace launcher {
namespace {

using namespace auth_test;

class SessionChainTest : public ::testing::Test {
 protected:
  // Routes and recorded requests are cleared before each test, so nothing set or recorded by
  // another test reaches this one.
  void SetUp() override { server.reset(); }

  testing::FakeHttpsServer& server = testing::service_server();
};

TEST_F(SessionChainTest, TurnsAMicrosoftTokenIntoASession) {
  answer_chain(server);

  // Passing true is what puts the "d=" prefix on the ticket in the Xbox Live body checked below;
  // the legacy test passes false and gets the token unchanged.
  auto session = open_minecraft_session("ms-access", "ms-refresh", true);

  ASSERT_TRUE(session) << session.error().diagnostic();
  // The stored record keeps the refresh token that was passed in. The launch account takes its
  // name and id from kProfileReply and its access token from the login reply's access_token, not
  // from that reply's username field.
  EXPECT_EQ(*session,
            (MinecraftSession{
                .stored = {.uuid = "069a79f444e94726a5befca90e38aaf5",
                           .username = "Steve",
                           .refreshToken = "ms-refresh"},
                .account = launch_core::LaunchAccount::Microsoft{.name = "Steve",
                                                                 .uuid = "069a79f444e94726a5befca90e38aaf5",
                                                                 .access_token = "mc-token"},
            }));

  const auto requests = server.requests();
  // Exactly four requests, in chain order; an extra or repeated request fails here.
  ASSERT_EQ(request_paths(server), (std::vector{xbox_path(), xsts_path(), login_path(), profile_path()}));
  const auto& xbox = requests[0];
  EXPECT_EQ(xbox.method, "POST");
  EXPECT_EQ(application_headers(xbox), (Headers{{"User-Agent", "ThornvaleLauncher/1.1.0"},
                                                {"Content-Type", "application/json"},
                                                {"accept", "application/json"}}));
  // SiteName carries the fake server's address and port, so the expected body is built with
  // server.port(). The doubled braces are fmt escapes for literal JSON braces.
  EXPECT_EQ(xbox.body, fmt::format(R"({{"Properties":{{"AuthMethod":"RPS","RpsTicket":"d=ms-access",)"
                                   R"("SiteName":"127.0.0.1:{}"}},"RelyingParty":"http://auth.xboxlive.com",)"
                                   R"("TokenType":"JWT"}})",
                                   server.port()));
  // The XSTS request must carry the token from the Xbox Live reply; it is searched for anywhere in
  // the body.
  EXPECT_NE(requests[1].body.find(R"("UserTokens":["xbl-token"])"), std::string::npos) << requests[1].body;
  // The hash of the user token, not the XSTS reply's, and the first claim only.
  EXPECT_EQ(requests[2].body, R"({"identityToken":"XBL3.0 x=uhs-1;xsts-token"})");
  // The profile request sends the login reply's access_token as a bearer token.
  EXPECT_EQ(requests[3].header("Authorization"), "Bearer mc-token");
}

TEST_F(SessionChainTest, ALegacyTokenIsTheTicketAsItIs) {
  answer_chain(server);

  // false marks a legacy token, which must become the ticket as it is, with no prefix added.
  ASSERT_TRUE(open_minecraft_session("EwA4A+legacy", "r", false));

  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests[0].body.find(R"("RpsTicket":"EwA4A+legacy",)"), std::string::npos) << requests[0].body;
}

TEST_F(SessionChainTest, EachFailureHasItsOwnTextAndEndsTheChain) {
  struct Case {
    std::string name;
    std::function<void()> change;  // applied over a chain that would succeed
    std::string text;
    // The number of requests the server records before the chain stops, which is the failing
    // step's position: 1 for Xbox Live, 2 for XSTS, 3 for the login and 4 for the profile.
    std::size_t requests;
  };
  // Each helper re-routes one step. The cases call them after answer_chain, so the new reply takes
  // the place of the working one for that method and path.
  auto xbox = [this](FakeResponse reply) { server.route("POST", xbox_path(), std::move(reply)); };
  auto login = [this](FakeResponse reply) { server.route("POST", login_path(), std::move(reply)); };
  auto profile = [this](FakeResponse reply) { server.route("GET", profile_path(), std::move(reply)); };
  // Every failure in this test starts with this prefix, whichever step failed.
  const std::string kAuth = "Erreur de connexion Microsoft : ";
  const std::vector<Case> cases = {
      // The reply's head is in, its body never comes: a reply that cannot be read.
      {"xbox connection dropped", [&] { xbox({.body = std::string(kXboxReply), .abort_after = 0}); },
       kAuth + fmt::format("réponse Xbox Live illisible (Transferred a partial file: transfer closed with {} "
                           "bytes remaining to read)",
                           kXboxReply.size()),
       1},
      {"xbox refusal", [&] { xbox(json_reply(kXboxReply, 401)); },
       kAuth + "Xbox Live a refusé la connexion (401)", 1},
      {"xbox not JSON", [&] { xbox(json_reply("<html>Service Unavailable</html>")); },
       kAuth + "réponse Xbox Live illisible (error decoding response body: parse error at line 1, column 1: "
               "syntax error while parsing value - invalid literal; last read: '<')",
       1},
      {"xbox body cut off", [&] { xbox({.body = std::string(kXboxReply), .abort_after = 20}); },
       kAuth + fmt::format("réponse Xbox Live illisible (Transferred a partial file: transfer closed with {} "
                           "bytes remaining to read)",
                           kXboxReply.size() - 20),
       1},
      {"xbox without a token", [&] { xbox(json_reply(R"({"DisplayClaims":{"xui":[{"uhs":"u"}]}})")); },
       kAuth + R"(réponse Xbox Live illisible (error decoding response body: missing field "Token"))", 1},
      {"no xui", [&] { xbox(json_reply(R"({"Token":"t","DisplayClaims":{"xui":[]}})")); },
       kAuth + "réponse Xbox Live incomplète", 1},
      {"xsts refusal",
       [&] {
         // Even a 401 from XSTS is decoded. Its body has no IssueInstant, so the text reports that
         // decoding error under the no-usable-profile message instead of naming the status.
         server.route("POST", xsts_path(),
                      json_reply(R"({"Identity":"0","XErr":2148916233,"Message":""})", 401));
       },
       kAuth + R"(aucun profil Xbox Live utilisable pour ce compte (error decoding response body: )"
               R"(missing field "IssueInstant"))",
       2},
      {"login refusal", [&] { login(json_reply(R"({"path":"/authentication/login_with_xbox"})", 403)); },
       kAuth + R"(les services Minecraft ont refusé la connexion (error decoding response body: )"
               R"(missing field "username"))",
       3},
      {"empty Minecraft token",
       [&] {
         // A login reply that decodes but has an empty access_token still fails, after three
         // requests, with its own text.
         login(json_reply(
             R"({"username":"u","roles":[],"access_token":"","token_type":"Bearer","expires_in":86400})"));
       },
       kAuth + "les services Minecraft ont rejeté l'application", 3},
      {"profile service's error document",
       [&] {
         // A 404 error document is decoded as if it were a profile and fails on its missing id.
         profile(json_reply(R"({"path":"/minecraft/profile","errorType":"NOT_FOUND","error":"NOT_FOUND",)"
                            R"("errorMessage":"The server has not found anything matching the request URI"})",
                            404));
       },
       kAuth + R"(profil Minecraft illisible (error decoding response body: missing field "id"))", 4},
      {"profile with an error",
       [&] {
         // A profile that has an id but a non-null error field counts as an account that does not
         // own the game.
         profile(json_reply(R"({"id":"069a","name":"Steve","skins":[],"capes":[],"error":"NOT_FOUND"})"));
       },
       kAuth + "ce compte ne possède pas Minecraft Java Edition", 4},
      {"profile without id",
       [&] { profile(json_reply(R"({"id":"","name":"Steve","skins":[],"capes":[],"error":null})")); },
       kAuth + "ce compte ne possède pas Minecraft Java Edition", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from a full working chain, so the case's own change is the only
    // difference.
    server.reset();
    answer_chain(server);
    c.change();

    EXPECT_EQ(failure_text(open_minecraft_session("ms-access", "ms-refresh", true)), c.text);
    // No request follows the failing step.
    EXPECT_EQ(server.requests().size(), c.requests);
  }
}

}  // namespace
}  // namespace launcher
