/*
 * Tests the device-code step of Microsoft sign-in against a fake HTTPS server. select_endpoints
 * picks the endpoint family from the client identifier. request_device_code then posts a form to
 * that family's endpoint and splits the JSON reply into a prompt for the page and a pending
 * sign-in for the later token wait. The fixture clears the shared server before each test and
 * routes replies by path. The failure cases pin the exact texts users see for refusals, cut
 * transfers and malformed replies.
 */
#include "auth/device_code.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/microsoft_endpoints.hpp"
#include "auth_test_support.hpp"

namespace launcher {
namespace {

using namespace auth_test;

// A client identifier containing dashes, which selects the current endpoint family.
constexpr std::string_view kGuidClient = "3c1f5a2e-8b7d-4e90-a6c3-5d2b1f0e9a47";
// A client identifier without any dash, which selects the legacy family.
constexpr std::string_view kBuiltInClient = "7a3f9c01d2e4b856";

// The choice rests on a dash alone: a trailing dash or a lone dash is enough. An empty identifier,
// or one using underscores, selects the legacy family.
TEST(SelectEndpointsTest, ADashAnywhereMeansTheCurrentFamily) {
  EXPECT_TRUE(select_endpoints(kGuidClient));
  EXPECT_TRUE(select_endpoints("7a3f9c01d2e4b856-"));
  EXPECT_TRUE(select_endpoints("-"));
  EXPECT_FALSE(select_endpoints(kBuiltInClient));
  EXPECT_FALSE(select_endpoints(""));
  EXPECT_FALSE(select_endpoints("3c1f5a2e_8b7d"));
}

class DeviceCodeTest : public ::testing::Test {
 protected:
  // The server is shared by every test, so routes and recorded requests from earlier tests are
  // cleared first.
  void SetUp() override { server.reset(); }

  void answer(std::string_view path, FakeResponse reply) { server.route("POST", std::string(path), reply); }

  // A reference to the one server that all tests share, not a server per fixture.
  testing::FakeHttpsServer& server = testing::service_server();
  // The paths the device-code request must arrive on, one per endpoint family.
  const std::string current_path =
      route_path(&ServiceEndpoints::microsoft_identity, "/consumers/oauth2/v2.0/devicecode");
  const std::string legacy_path =
      route_path(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_connect.srf");
};

// The current family asks for the XboxLive scope. The legacy family sends a percent-encoded
// service scope that includes the fake server's port, plus response_type=device_code.
TEST_F(DeviceCodeTest, EachFamilyAsksItsOwnEndpointWithItsScope) {
  struct Case {
    std::string_view client;
    std::string path;
    std::string body;
  };
  const Case cases[] = {
      {kGuidClient, current_path,
       fmt::format("client_id={}&scope=XboxLive.signin+offline_access", kGuidClient)},
      {kBuiltInClient, legacy_path,
       fmt::format("client_id={}&scope=service%3A%3A127.0.0.1%3A{}%3A%3AMBI_SSL&response_type=device_code",
                   kBuiltInClient, server.port())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client);
    // Reset for each case, so the request count starts from zero and only this case's route is
    // answered.
    server.reset();
    answer(c.path, json_reply(R"({"device_code":"dc","user_code":"ABCD-EFGH",)"
                              R"("verification_uri":"https://microsoft.com/link","expires_in":900})"));

    ASSERT_TRUE(request_device_code(c.client));

    const auto requests = server.requests();
    // Exactly one request, so there is no retry or second call.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, c.path);
    // These are the headers the launcher sets; "accept" is expected in lower case.
    EXPECT_EQ(application_headers(requests[0]),
              (Headers{{"User-Agent", "ThornvaleLauncher/1.1.0"},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"accept", "application/json"}}));
    EXPECT_EQ(requests[0].body, c.body);
  }
}

// A missing or null interval becomes 5, and 0 becomes 1, while any other given value is kept. The
// reply's message member plays no part in the result.
TEST_F(DeviceCodeTest, TheReplyBecomesThePromptAndThePendingSignIn) {
  struct Case {
    std::string_view interval;  // the member as the reply writes it, or empty
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"", 5}, {R"(,"interval":null)", 5}, {R"(,"interval":0)", 1}, {R"(,"interval":7)", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    answer(legacy_path, json_reply(fmt::format(
                            R"({{"device_code":"dc-1","user_code":"ABCD-EFGH","message":"ignored",)"
                            R"("verification_uri":"https://www.microsoft.com/link","expires_in":900{}}})",
                            c.interval)));

    // Each case replaces the route on the legacy path, and the request uses the legacy family.
    auto start = request_device_code(kBuiltInClient);

    ASSERT_TRUE(start) << start.error().diagnostic();
    // The user code, URI and lifetime go to the prompt. The pending half keeps the device code and
    // interval and repeats the lifetime.
    EXPECT_EQ(*start, (DeviceCodeStart{
                          .prompt = {.userCode = "ABCD-EFGH",
                                     .verificationUri = "https://www.microsoft.com/link",
                                     .expiresIn = 900},
                          .pending = {.device_code = "dc-1", .interval = c.expected, .expires_in = 900},
                      }));
  }
}

// The prompt reaches the page with camel-case keys, in the order its members are declared.
TEST_F(DeviceCodeTest, ThePromptIsWrittenForThePage) {
  std::string json;
  launch_core::json::write_compact(json, SignInPrompt{"ABCD-EFGH", "https://www.microsoft.com/link", 900});
  EXPECT_EQ(json,
            R"({"userCode":"ABCD-EFGH","verificationUri":"https://www.microsoft.com/link","expiresIn":900})");
}

// Every way the request can fail yields one exact text. An unauthorized or invalid client gets its
// own text, even when the client is named only in the description; other refusals and server
// errors report the status; a dropped connection or a body that cannot be decoded is a network
// error.
TEST_F(DeviceCodeTest, Failures) {
  struct Case {
    std::string name;
    FakeResponse reply;
    std::string text;
  };
  const std::string kAuth = "Erreur de connexion Microsoft : ";
  const std::string kUnauthorized = R"({"error":"unauthorized_client","error_description":"AADSTS700016"})";
  // abort_after limits how many body bytes are sent. With 0 and no status set, the transfer error
  // counts every byte of kUnauthorized as remaining. With status 400 and 30 bytes, the refusal
  // cannot be parsed, so only the status is told.
  const std::vector<Case> cases = {
      {"unauthorised client", json_reply(kUnauthorized, 400),
       kAuth + "identifiant client refusé par Microsoft"},
      {"invalid client named in the description only",
       json_reply(R"({"error":"invalid_request","error_description":"see invalid_client"})", 401),
       kAuth + "identifiant client refusé par Microsoft"},
      {"another refusal", json_reply(R"({"error":"invalid_scope"})", 400), kAuth + "Microsoft a répondu 400"},
      {"server error without body", {.status = 500}, kAuth + "Microsoft a répondu 500"},
      {"refusal cut off",
       {.status = 400, .body = kUnauthorized, .abort_after = 30},
       kAuth + "Microsoft a répondu 400"},
      {"connection dropped",
       {.body = kUnauthorized, .abort_after = 0},
       fmt::format(
           "Erreur réseau : Transferred a partial file: transfer closed with {} bytes remaining to read",
           kUnauthorized.size())},
      {"success that is a web page",
       {.body = "<!doctype html>"},
       "Erreur réseau : error decoding response body: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'"},
      {"negative lifetime",
       json_reply(R"({"device_code":"d","user_code":"u","verification_uri":"v","expires_in":-1})"),
       "Erreur réseau : error decoding response body: invalid type: found integer -1, expected u64 at "
       "expires_in"},
      {"fractional interval",
       json_reply(
           R"({"device_code":"d","user_code":"u","verification_uri":"v","expires_in":900,"interval":5.5})"),
       "Erreur réseau : error decoding response body: invalid type: found number 5.5, expected u64 at "
       "interval"},
      {"no user code", json_reply(R"({"device_code":"d","verification_uri":"v","expires_in":900})"),
       R"(Erreur réseau : error decoding response body: missing field "user_code")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(current_path, c.reply);
    // Each case replaces the reply on the current path. failure_text gives the text the user would
    // see.
    EXPECT_EQ(failure_text(request_device_code(kGuidClient)), c.text);
  }
}

}  // namespace
}  // namespace launcher
