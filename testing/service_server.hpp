#pragma once

#include <string>

#include "service_endpoints.hpp"
#include "testing/fake_https_server.hpp"

namespace testing {

// The one fake server of this test process behind every ServiceEndpoints address. Each service
// answers under its own path prefix, made from its variable's name: THORNVALE_ENDPOINT_FABRIC_META
// gives "/fabric-meta", so the Fabric loader list is route "/fabric-meta/v2/versions/loader".
// The first call starts the server and sets the variables; it must come before anything in the
// process reads launch_core::service_endpoints() (it throws otherwise). The Xbox Live domain is not
// an address and keeps its production value. Tests call reset() on it before registering routes.
FakeHttpsServer& service_server();

// The prefix of one service on service_server(), for example "/fabric-meta".
std::string service_prefix(std::string launch_core::ServiceEndpoints::*field);

}  // namespace testing
