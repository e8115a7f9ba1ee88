/*
 * Points every address-valued endpoint variable at one process-wide fake HTTPS server.
 * service_server() starts it once through a function-local static, sets the variables, and checks
 * that the endpoints have not already been cached. service_prefix maps a ServiceEndpoints field to
 * the path prefix derived from its variable.
 */
#include "testing/service_server.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testing {
namespace {

constexpr std::string_view kVariablePrefix = "THORNVALE_ENDPOINT_";

bool is_address(std::string_view production) {
  return production.find("://") != std::string_view::npos;
}

// Strips kVariablePrefix, lowercases the rest and turns each underscore into a dash. A variable
// shorter than the prefix makes substr throw std::out_of_range.
std::string prefix_of(std::string_view variable) {
  std::string prefix = "/";
  for (char c : variable.substr(kVariablePrefix.size())) {
    prefix += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return prefix;
}

FakeHttpsServer& start_service_server() {
  static FakeHttpsServer server;
  for (const auto& setting : launch_core::endpoint_settings()) {
    if (is_address(setting.production)) {
      setenv(std::string(setting.variable).c_str(), server.url(prefix_of(setting.variable)).c_str(), 1);
    }
  }
  const auto& endpoints = launch_core::service_endpoints();
  // Comparing one field against the fake URL detects endpoints that were cached before the setenv
  // calls.
  if (endpoints.mojang_meta != server.url(service_prefix(&launch_core::ServiceEndpoints::mojang_meta))) {
    throw std::logic_error(
        "service_endpoints() was read before service_server() pointed it at the fake server");
  }
  return server;
}

}  // namespace

FakeHttpsServer& service_server() {
  static FakeHttpsServer& server = start_service_server();
  return server;
}

std::string service_prefix(std::string launch_core::ServiceEndpoints::*field) {
  const auto settings = launch_core::endpoint_settings();
  const auto found = std::find_if(settings.begin(), settings.end(),
                                  [field](const auto& setting) { return setting.field == field; });
  if (found == settings.end()) throw std::invalid_argument("not a ServiceEndpoints field");
  return prefix_of(found->variable);
}

}  // namespace testing
