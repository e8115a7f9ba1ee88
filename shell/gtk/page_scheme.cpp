/*
 * Serves the application's pages on the private scheme from the embedded asset table. Each request
 * is answered synchronously on the main thread: the page response is built, its body is copied
 * into GLib bytes, and the status, media type and security policy are set as headers. is_app_page
 * decides both what is served here and where the bridge answers.
 */
#include <libsoup/soup.h>

#include <string>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/page_response.hpp"

namespace shell::detail {
namespace {

void answer_request(AppCore& core, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Another host on the scheme is not the application's page: nothing is served there.
  const std::string path = is_app_page(uri) ? webkit_uri_scheme_request_get_path(request) : "";
  // A request for another host reaches here with an empty path.
  auto page = respond(core.context.assets, core.context.config.security_policy, path);

  // g_bytes_new copies the body, so the local response may go away once the request is finished.
  GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), page.reason.c_str());
  webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
  // Once a response carries headers, WebKit takes the media type only from Content-Type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", page.content_type.c_str());
  if (page.security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", page.security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_app_page(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.starts_with(kAppOrigin) && text.size() > kAppOrigin.size() && text[kAppOrigin.size()] == '/';
}

void register_app_scheme(AppCore& core) {
  WebKitWebContext* context = webkit_web_context_get_default();
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        guarded("page request", [&] { answer_request(*static_cast<AppCore*>(data), request); });
      },
      &core, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme secure and CORS enabled lets its pages behave like secure-origin pages and
  // make cross-origin requests on the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::detail
