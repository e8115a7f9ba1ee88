/*
 * Checks check_status under two acceptance rules against the same status codes: keeps_body_as_file
 * for file downloads and is_document_success for documents. Each case gives the expected outcome
 * under both rules and the refusal text built from reason_phrase.
 */
#include "io/body_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "io/http_reason.hpp"

namespace launch_core::http {
namespace {

// A file needs a whole body; a document needs the success class and then its own checks. Either
// refusal names the status and the address.
TEST(FinalStatus, AFileNeedsAWholeBodyADocumentTheSuccessClass) {
  // file and document say whether keeps_body_as_file and is_document_success accept the status.
  struct Case {
    int status;
    bool file;
    bool document;
    std::string message;
  };
  // Only 200 and 203 pass for files, while every 2xx passes for documents; 299, 399, 599 and 600
  // have no phrase, so their text ends after the number.
  const Case cases[] = {
      {200, true, true, "HTTP status 200 OK for URL"},
      {203, true, true, "HTTP status 203 Non-Authoritative Information for URL"},
      {201, false, true, "HTTP status 201 Created for URL"},
      {204, false, true, "HTTP status 204 No Content for URL"},
      {206, false, true, "HTTP status 206 Partial Content for URL"},
      {299, false, true, "HTTP status 299 for URL"},
      {300, false, false, "HTTP status 300 Multiple Choices for URL"},
      {304, false, false, "HTTP status 304 Not Modified for URL"},
      {399, false, false, "HTTP status 399 for URL"},
      {404, false, false, "HTTP status 404 Not Found for URL"},
      {503, false, false, "HTTP status 503 Service Unavailable for URL"},
      {599, false, false, "HTTP status 599 for URL"},
      {600, false, false, "HTTP status 600 for URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // The head takes its phrase from reason_phrase, so the expected texts also test that table.
    const ResponseHead head{c.status, std::string(reason_phrase(c.status))};
    for (const auto& [rule, taken] :
         {std::pair{&keeps_body_as_file, c.file}, {&is_document_success, c.document}}) {
      auto checked = check_status(head, "URL", rule);
      // The message is checked only on refusal, since an accepted status carries no error.
      EXPECT_EQ(bool(checked), taken);
      if (!checked) {
        EXPECT_EQ(checked.error().message, c.message);
      }
    }
  }
}

}  // namespace
}  // namespace launch_core::http
