/*
 * Checks that in tests each service endpoint points at the shared fake server under a path prefix
 * of its own. A real request to fabric_meta reaches the route registered under /fabric-meta, and
 * the other addresses equal server.url of their prefix; xbox_auth_domain keeps its bare production
 * domain.
 */
#include "testing/service_server.hpp"

#include <gtest/gtest.h>

#include "io/http_client.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

TEST(ServiceServer, EveryAddressLeadsToItsPrefixOnTheFakeServer) {
  auto& server = testing::service_server();
  // The server is shared, so it is reset before this test registers its own route.
  server.reset();
  server.route("GET", "/fabric-meta/v2/versions/loader", testing::FakeResponse{.body = "[]"});
  const auto& endpoints = service_endpoints();

  auto client = http::Client::create();
  ASSERT_TRUE(client);
  auto response = client->send({.url = endpoints.fabric_meta + "/v2/versions/loader"});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->body, "[]");

  EXPECT_EQ(testing::service_prefix(&ServiceEndpoints::neoforge_maven), "/neoforge-maven");
  EXPECT_EQ(endpoints.microsoft_legacy_login, server.url("/microsoft-legacy-login"));
  EXPECT_EQ(endpoints.distribution, server.url("/distribution"));
  EXPECT_EQ(endpoints.xbox_auth_domain, "auth.xboxlive.com");
}

}  // namespace
}  // namespace launch_core
