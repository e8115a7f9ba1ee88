/*
 * Keeps whatever part of a reply arrived, so callers can judge a status even when the body failed
 * later. The request is copied, so the document ceiling applies without changing the caller's
 * max_body.
 */
#include "auth/http_reply.hpp"

namespace launcher {

ReceivedReply receive_reply(launch_core::http::Client& client, const launch_core::http::Request& request) {
  ReceivedReply reply;
  launch_core::http::Request bounded = request;
  bounded.max_body = launch_core::kDocumentCeiling;
  reply.transfer = client.stream(
      bounded,
      [&reply](const launch_core::http::ResponseHead& head) {
        reply.head = head;
        return true;
      },
      [&reply](std::string_view chunk) {
        reply.body.append(chunk);
        return true;
      });
  return reply;
}

}  // namespace launcher
