#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/http_client.hpp"

namespace launcher {

// Which Microsoft endpoint family serves a client identifier: true for the identity platform (an
// identifier in GUID form, the only form with a '-'), false for the legacy account login host.
// The same answer decides the Xbox Live ticket form, so every step of a sign-in agrees on it.
bool select_endpoints(std::string_view client_id);

// The addresses and scope of one endpoint family.
struct MicrosoftEndpoints {
  std::string device_code_url;
  std::string token_url;
  std::string scope;
};

MicrosoftEndpoints microsoft_endpoints(bool current_endpoints);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A POST of a URL-encoded form that asks for a JSON reply, as every Microsoft request is sent.
launch_core::http::Request microsoft_form_request(std::string url, const FormFields& fields);

}  // namespace launcher
