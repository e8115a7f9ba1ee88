#pragma once

#include <expected>
#include <optional>
#include <string>

#include "io/http_client.hpp"

namespace launcher {

// A reply as far as it arrived: its status when one came, the body received, and how the
// transfer ended. Some sign-in steps judge the status even when the body was cut off.
struct ReceivedReply {
  std::optional<launch_core::http::ResponseHead> head;
  std::string body;
  std::expected<void, launch_core::http::HttpError> transfer;
};

// The body is read up to the ceiling of a document; a longer one ends the transfer as oversized.
ReceivedReply receive_reply(launch_core::http::Client& client, const launch_core::http::Request& request);

}  // namespace launcher
