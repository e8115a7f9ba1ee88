#include "io/fetch.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

TEST(CoreHttpClient, OwnUserAgentAndThirtySecondWaitsOnly) {
  auto client = http_client();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->options(), (http::ClientOptions{.user_agent = "tallowmere/0.1.2",
                                                    .idle_timeout = std::chrono::seconds(30)}));
}

}  // namespace
}  // namespace launch_core
