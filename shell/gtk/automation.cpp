/*
 * Gives WebKit's automation support the application's own window to drive, and closes the remote
 * inspector otherwise. The core is passed to the signal handlers as a raw pointer, so it must
 * outlive the default web context. Each session is labelled with the package name and version.
 */
#include <cstdlib>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell::detail {
namespace {

// The session's browser name is the package name: a WebDriver client asks for it as `browserName`.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& core = *static_cast<AppCore*>(data);
  const auto& package = core.context.config.package_info;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, package.package_name.c_str());
  webkit_application_info_set_version(info, package.version.major, package.version.minor,
                                      package.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the application's own first window rather than a new browser window.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer core_data) -> WebKitWebView* {
                     auto& owner = *static_cast<AppCore*>(core_data);
                     // With no window created yet, the session receives null and gets no view.
                     return owner.windows.empty() ? nullptr : owner.windows.front()->view;
                   }),
                   &core);
}

}  // namespace

// Both variables are cleared only in the process's own environment, before WebKit reads them.
void close_remote_inspector() {
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

void allow_automation(AppCore& core) {
  WebKitWebContext* context = webkit_web_context_get_default();
  // The start handler runs under guarded, so an exception in it is reported and does not cross
  // into GLib.
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext* web_context, WebKitAutomationSession* session, gpointer data) {
        guarded("automation start", [&] { on_automation_started(web_context, session, data); });
      }),
      &core);
}

}  // namespace shell::detail
