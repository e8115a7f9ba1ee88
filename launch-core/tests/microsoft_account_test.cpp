/*
 * Tests the three account service calls (XSTS authorization, login with an identity token, and
 * profile fetch) against a shared fake HTTPS server whose routes each test sets. Each call sends
 * one request, and the tests check its method, path, application headers and body, then how the
 * JSON reply decodes. Only decoding decides success: the HTTP status is ignored. Missing,
 * duplicate or mistyped keys give "error decoding response body" messages with curl_code 0, while
 * a transfer cut short gives a nonzero curl code. SetUp and every case loop reset the server, so
 * no routes or recorded requests carry over.
 */
#include "auth/microsoft_account.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/http_client.hpp"
#include "service_endpoints.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using http::Headers;
using testing::FakeResponse;
using testing::RecordedRequest;

// Small readable replies for each service, used where only the success of a call matters.
constexpr std::string_view kXstsReply = R"({"IssueInstant":"2024-05-01T10:00:00.000Z",)"
                                        R"("NotAfter":"2024-05-02T02:00:00.000Z","Token":"xsts-token",)"
                                        R"("DisplayClaims":{"xui":[{"uhs":"1234567890"}]}})";
constexpr std::string_view kLoginReply = R"({"username":"0b8e6c5a-1111-2222-3333-444455556666",)"
                                         R"("roles":[],"access_token":"mc-token","token_type":"Bearer",)"
                                         R"("expires_in":86400})";
constexpr std::string_view kProfileReply =
    R"({"id":"069a79f444e94726a5befca90e38aaf5","name":"Steve",)"
    R"("skins":[{"id":"s1","state":"ACTIVE","url":"https://textures.example/skin","variant":"CLASSIC"}],)"
    R"("capes":[{"id":"c1","state":"INACTIVE","url":"https://textures.example/cape","alias":"Migrator"}]})";

// Reduces a result to its error, or nullopt on success, so calls with different reply types can
// share one std::function signature.
template <class T>
std::optional<http::HttpError> failure_of(const std::expected<T, http::HttpError>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The headers a request carries beside the transport's own (Host, Content-Length).
Headers application_headers(const RecordedRequest& request) {
  Headers out;
  // Host and Content-Length are dropped because the transport adds them and they change with the
  // port and the body length.
  for (const auto& header : request.headers) {
    if (header.name != "Host" && header.name != "Content-Length") out.push_back(header);
  }
  return out;
}

// The fixture routes canned replies by service and path, and checks the single request a call
// makes.
class MicrosoftAccountTest : public ::testing::Test {
 protected:
  // The server is shared by every test, so it is cleared before each one.
  void SetUp() override { server.reset(); }

  // The full request path is the fake server's prefix for the chosen ServiceEndpoints member,
  // followed by the endpoint path.
  static std::string path_of(std::string ServiceEndpoints::*service, std::string_view path) {
    return testing::service_prefix(service) + std::string(path);
  }

  // Routes the method and path to a reply with the given status, body and a JSON Content-Type.
  void answer(std::string method, std::string ServiceEndpoints::*service, std::string_view path, int status,
              std::string_view body) {
    server.route(
        std::move(method), path_of(service, path),
        FakeResponse{
            .status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::string(body)});
  }
  void answer_xsts(std::string_view body, int status = 200) {
    answer("POST", &ServiceEndpoints::xsts, "/xsts/authorize", status, body);
  }
  void answer_login(std::string_view body, int status = 200) {
    answer("POST", &ServiceEndpoints::minecraft_services, "/authentication/login_with_xbox", status, body);
  }
  void answer_profile(std::string_view body, int status = 200) {
    answer("GET", &ServiceEndpoints::minecraft_services, "/minecraft/profile", status, body);
  }

  // Throws instead of asserting so it can return a value. Any count other than one fails the test,
  // and the message gives the count.
  RecordedRequest only_request() const {
    const auto requests = server.requests();
    if (requests.size() != 1)
      throw std::runtime_error(fmt::format("{} requests, expected 1", requests.size()));
    return requests[0];
  }

  // A reference to the one shared server returned by service_server.
  testing::FakeHttpsServer& server = testing::service_server();
};

TEST_F(MicrosoftAccountTest, AuthorizeXstsPostsTheUserTokenAndReadsTheReply) {
  // The reply has a second xui claim and an unknown "Extra" key. The unknown key is ignored and
  // both claims are kept in order.
  answer_xsts(
      R"({"IssueInstant":"2024-05-01T10:00:00.000Z","NotAfter":"2024-05-02T02:00:00.000Z",)"
      R"("Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"1234567890"},{"uhs":"2"}]},"Extra":[1]})");

  auto reply = authorize_xsts("user-token");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(*reply, (XSTSResponse{.IssueInstant = "2024-05-01T10:00:00.000Z",
                                  .NotAfter = "2024-05-02T02:00:00.000Z",
                                  .Token = "xsts-token",
                                  .DisplayClaims = {.xui = {{"1234567890"}, {"2"}}}}));
  const auto request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, path_of(&ServiceEndpoints::xsts, "/xsts/authorize"));
  // Headers are compared as an ordered list, so their order and any repeats must match as sent.
  EXPECT_EQ(application_headers(request), (Headers{{"Content-Type", "application/json"},
                                                   {"Content-Type", "application/json"},
                                                   {"user-agent", "tallowmere/glimmerhold"},
                                                   {"Accept", "application/json"}}));
  // The relying party holds the fake server's port, so the expected body is formatted with
  // server.port(). Doubled braces are literal braces for fmt.
  EXPECT_EQ(request.body,
            fmt::format(R"({{"Properties":{{"SandboxId":"RETAIL","UserTokens":["user-token"]}},)"
                        R"("RelyingParty":"rp://127.0.0.1:{}/","TokenType":"JWT"}})",
                        server.port()));
}

TEST_F(MicrosoftAccountTest, LoginWithXboxPostsTheIdentityTokenAndReadsTheReply) {
  // roles holds an object, a string and a null, and all three count, so the shape of a role entry
  // is not checked. The unknown "metadata" key is ignored.
  answer_login(R"({"username":"u","roles":[{"name":"a"},"b",null],"access_token":"mc-token",)"
               R"("token_type":"Bearer","expires_in":86400,"metadata":{}})");

  auto reply = login_with_xbox("1234567890", "xsts-token");

  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->username, "u");
  EXPECT_EQ(reply->roles.size(), 3u);
  EXPECT_EQ(reply->access_token, "mc-token");
  EXPECT_EQ(reply->token_type, "Bearer");
  EXPECT_EQ(reply->expires_in, 86400);
  const auto request = only_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, path_of(&ServiceEndpoints::minecraft_services, "/authentication/login_with_xbox"));
  EXPECT_EQ(application_headers(request), (Headers{{"Content-Type", "application/json"},
                                                   {"Content-Type", "application/json"},
                                                   {"user-agent", "tallowmere/glimmerhold"},
                                                   {"Accept", "application/json"}}));
  // The identity token is "XBL3.0 x=" followed by the uhs, a semicolon, and the XSTS token.
  EXPECT_EQ(request.body, R"({"identityToken":"XBL3.0 x=1234567890;xsts-token"})");
}

TEST_F(MicrosoftAccountTest, FetchMinecraftProfileSendsTheBearerTokenAndReadsTheProfile) {
  answer_profile(kProfileReply);

  auto profile = fetch_minecraft_profile("mc-token");

  ASSERT_TRUE(profile) << profile.error().message;
  EXPECT_EQ(*profile, (MinecraftProfileResponse{
                          .id = "069a79f444e94726a5befca90e38aaf5",
                          .name = "Steve",
                          .skins = {{"s1", "ACTIVE", "https://textures.example/skin", "CLASSIC"}},
                          .capes = {{"c1", "INACTIVE", "https://textures.example/cape", "Migrator"}},
                          .error = std::nullopt,
                          .error_message = std::nullopt,
                      }));
  const auto request = only_request();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, path_of(&ServiceEndpoints::minecraft_services, "/minecraft/profile"));
  // "Accept: */*" is the client's own default; the request adds no Accept of its own.
  EXPECT_EQ(application_headers(request), (Headers{{"Accept", "*/*"},
                                                   {"Authorization", "Bearer mc-token"},
                                                   {"user-agent", "tallowmere/glimmerhold"}}));
  // The GET request carries an empty body.
  EXPECT_EQ(request.body, "");
}

// Each call opens its own connection, so the recorded connection ids of consecutive requests
// differ.
TEST_F(MicrosoftAccountTest, EachRequestHasAClientOfItsOwn) {
  answer_xsts(kXstsReply);
  answer_login(kLoginReply);
  answer_profile(kProfileReply);

  ASSERT_TRUE(authorize_xsts("user-token"));
  ASSERT_TRUE(login_with_xbox("1234567890", "xsts-token"));
  ASSERT_TRUE(fetch_minecraft_profile("mc-token"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].connection, requests[1].connection);
  EXPECT_NE(requests[1].connection, requests[2].connection);
}

// A refusal arrives as an error document under an error status. Only the body decides, so the
// failure is the decoding error naming the first missing key, and a readable body under an error
// status is a success.
TEST_F(MicrosoftAccountTest, StatusIsNotExaminedOnlyTheBody) {
  struct Case {
    std::string name;
    std::function<void()> answer;
    std::function<std::optional<http::HttpError>()> call;
    std::string error;  // empty: the reply is read
  };
  // These wrappers let the case table hold calls with different reply types under one
  // std::function type.
  auto run_xsts = [] { return failure_of(authorize_xsts("user-token")); };
  auto run_login = [] { return failure_of(login_with_xbox("uhs", "xsts-token")); };
  auto run_profile = [] { return failure_of(fetch_minecraft_profile("mc-token")); };
  // Each case pairs a route with an error or a readable body under a non-success status. Only a
  // missing required key, or a body that is not JSON, makes the call fail.
  const std::vector<Case> cases = {
      {"xsts 401",
       [this] {
         // This error document lacks IssueInstant, the first required key, so the failure names
         // that key.
         answer_xsts(R"({"Identity":"0","XErr":2148916233,"Message":"",)"
                     R"("Redirect":"https://start.ui.xboxlive.com/CreateAccount"})",
                     401);
       },
       run_xsts, R"(error decoding response body: missing field "IssueInstant")"},
      {"xsts 500 with a readable body", [this] { answer_xsts(kXstsReply, 500); }, run_xsts, ""},
      {"login 403", [this] { answer_login(R"({"path":"/authentication/login_with_xbox"})", 403); }, run_login,
       R"(error decoding response body: missing field "username")"},
      {"login 429 not JSON", [this] { answer_login("Too Many Requests", 429); }, run_login,
       "error decoding response body: "},
      {"profile 404",
       [this] {
         answer_profile(R"({"path":"/minecraft/profile","errorType":"NOT_FOUND","error":"NOT_FOUND",)"
                        R"("errorMessage":"The server has not found anything matching the request URI"})",
                        404);
       },
       run_profile, R"(error decoding response body: missing field "id")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each case so that an earlier case's route and requests are gone.
    server.reset();
    c.answer();
    const auto failure = c.call();
    if (c.error.empty()) {
      EXPECT_FALSE(failure) << failure->message;
      continue;
    }
    ASSERT_TRUE(failure);
    // starts_with is used because the message may hold more detail after the fixed part. For the
    // non-JSON body only the prefix is fixed.
    EXPECT_TRUE(failure->message.starts_with(c.error)) << failure->message;
    // curl_code 0 shows that the transfer itself succeeded and only decoding failed.
    EXPECT_EQ(failure->curl_code, 0);
  }
}

TEST_F(MicrosoftAccountTest, XstsReplies) {
  // An empty xui list is valid. Refused are a missing xui, a claim without uhs (reported with its
  // location), a missing Token, a key that differs only in case, and a repeated key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"IssueInstant":"i","NotAfter":"n","Token":"t","DisplayClaims":{"xui":[]}})", ""},
      {R"({"IssueInstant":"i","NotAfter":"n","Token":"t","DisplayClaims":{}})", R"(missing field "xui")"},
      {R"({"IssueInstant":"i","NotAfter":"n","Token":"t","DisplayClaims":{"xui":[{}]}})",
       R"(missing field "uhs" at DisplayClaims.xui[0])"},
      {R"({"IssueInstant":"i","NotAfter":"n","DisplayClaims":{"xui":[]}})", R"(missing field "Token")"},
      {R"({"issueInstant":"i","NotAfter":"n","Token":"t","DisplayClaims":{"xui":[]}})",
       R"(missing field "IssueInstant")"},
      {R"({"IssueInstant":"i","NotAfter":"n","Token":"t","Token":"u","DisplayClaims":{"xui":[]}})",
       R"(duplicate field "Token")"},
  };
  for (const auto& [body, error] : cases) {
    SCOPED_TRACE(body);
    server.reset();
    answer_xsts(body);
    auto reply = authorize_xsts("user-token");
    if (error.empty()) {
      ASSERT_TRUE(reply) << reply.error().message;
      EXPECT_EQ(reply->Token, "t");
      EXPECT_TRUE(reply->DisplayClaims.xui.empty());
    } else {
      ASSERT_FALSE(reply);
      EXPECT_TRUE(reply.error().message.starts_with("error decoding response body: " + error))
          << reply.error().message;
    }
  }
}

// expires_in must be a plain integer from -2147483648 to 2147483647. An exponent, a decimal point,
// a string or null is refused even when the value is whole.
TEST_F(MicrosoftAccountTest, LoginRepliesExpiresInIsASigned32BitInteger) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"86400", ""},
      {"2147483647", ""},
      {"-2147483648", ""},
      {"2147483648", "invalid type: found integer 2147483648, expected i32 at expires_in"},
      {"-2147483649", "invalid type: found integer -2147483649, expected i32 at expires_in"},
      {"8.64e4", "invalid type: found number 8.64e4, expected i32 at expires_in"},
      {"86400.0", "invalid type: found number 86400.0, expected i32 at expires_in"},
      {R"("86400")", "invalid type: found string, expected i32 at expires_in"},
      {"null", "invalid type: found null, expected i32 at expires_in"},
  };
  for (const auto& [expires_in, error] : cases) {
    SCOPED_TRACE(expires_in);
    server.reset();
    answer_login(fmt::format(R"({{"username":"u","roles":[],"access_token":"a","token_type":"Bearer",)"
                             R"("expires_in":{}}})",
                             expires_in));
    auto reply = login_with_xbox("uhs", "xsts-token");
    if (error.empty()) {
      ASSERT_TRUE(reply) << reply.error().message;
      // Formatting the decoded value must give back the input text, so the bounds are read
      // exactly.
      EXPECT_EQ(fmt::format("{}", reply->expires_in), expires_in);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().message, "error decoding response body: " + error);
    }
  }
}

TEST_F(MicrosoftAccountTest, LoginRepliesNeedEveryKey) {
  // roles is required even though an empty list would do.
  answer_login(R"({"username":"u","access_token":"a","token_type":"Bearer","expires_in":1})");
  auto reply = login_with_xbox("uhs", "xsts-token");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, R"(error decoding response body: missing field "roles")");
}

TEST_F(MicrosoftAccountTest, ProfileReplies) {
  constexpr std::string_view kBase = R"("id":"abc","name":"Alex","skins":[],"capes":[])";
  struct Case {
    std::string body;
    std::optional<std::string> error;  // the profile's own error member
    std::string decoding_error;        // empty: readable
  };
  // error and error_message may be absent, null (both decode to nullopt) or strings. A non-string
  // error is a decoding error, and a missing capes list or skin variant is refused with its
  // location.
  const std::vector<Case> cases = {
      {fmt::format("{{{}}}", kBase), std::nullopt, ""},
      {fmt::format(R"({{{},"error":null,"error_message":null}})", kBase), std::nullopt, ""},
      {fmt::format(R"({{{},"error":"NOT_FOUND","error_message":"no game"}})", kBase), "NOT_FOUND", ""},
      {R"({"id":"abc","name":"Alex","skins":[]})", std::nullopt, R"(missing field "capes")"},
      {R"({"id":"abc","name":"Alex","skins":[{"id":"s","state":"ACTIVE","url":"u"}],"capes":[]})",
       std::nullopt, R"(missing field "variant" at skins[0])"},
      {fmt::format(R"({{{},"error":7}})", kBase), std::nullopt,
       "invalid type: found integer 7, expected a string at error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.reset();
    answer_profile(c.body);
    auto profile = fetch_minecraft_profile("mc-token");
    if (c.decoding_error.empty()) {
      ASSERT_TRUE(profile) << profile.error().message;
      EXPECT_EQ(profile->id, "abc");
      // The profile's own error member is data, not a failure: a body with error "NOT_FOUND" still
      // decodes as a success.
      EXPECT_EQ(profile->error, c.error);
    } else {
      ASSERT_FALSE(profile);
      EXPECT_EQ(profile.error().message, "error decoding response body: " + c.decoding_error);
    }
  }
}

TEST_F(MicrosoftAccountTest, ABodyCutShortIsATransferErrorNotADecodingError) {
  // abort_after cuts the body off after 10 bytes, so the failure comes from the transfer and
  // carries a nonzero curl code.
  server.route("GET", path_of(&ServiceEndpoints::minecraft_services, "/minecraft/profile"),
               FakeResponse{.body = std::string(kProfileReply), .abort_after = 10});
  auto profile = fetch_minecraft_profile("mc-token");
  ASSERT_FALSE(profile);
  EXPECT_NE(profile.error().curl_code, 0) << profile.error().message;
}

TEST_F(MicrosoftAccountTest, ATokenThatWouldSplitTheHeaderIsRefusedBeforeSending) {
  answer_profile(kProfileReply);
  // The CR LF in the token would start a new header line, so the call must fail before any request
  // reaches the server.
  auto profile = fetch_minecraft_profile("mc-token\r\nX-Injected: 1");
  ASSERT_FALSE(profile);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace launch_core
