#include <fmt/format.h>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell::detail {
namespace {

void set_icon(GtkWindow* window, const Image& icon) {
  if (icon.rgba.empty() || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  // Listeners belong to the page that registered them.
  if (event == WEBKIT_LOAD_STARTED) window.listeners.clear();
  if (event == WEBKIT_LOAD_FINISHED && window.core->trace)
    fmt::print(stderr, "shell: loaded {}\n", webkit_web_view_get_uri(view));
}

// The window only ever shows the application's own pages: a link, a script or a file dropped on the
// view (which WebKit turns into a navigation when the page does not take the drop) would otherwise
// replace the page with one that has no bridge. Outside links go through the system opener.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (is_app_page(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  window.window = nullptr;
  window.view = nullptr;
  const auto& windows = window.core->windows;
  if (std::ranges::none_of(windows, [](const auto& w) { return w->window != nullptr; })) gtk_main_quit();
}

}  // namespace

WebWindow& create_window(AppCore& core, const WindowSettings& settings) {
  auto& window = *core.windows.emplace_back(std::make_unique<WebWindow>());
  window.core = &core;
  window.label = settings.label;
  window.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window.window, settings.title.c_str());
  gtk_window_set_default_size(window.window, settings.width, settings.height);
  if (settings.min_width || settings.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = settings.min_width.value_or(0);
    geometry.min_height = settings.min_height.value_or(0);
    gtk_window_set_geometry_hints(window.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (settings.center) gtk_window_set_position(window.window, GTK_WIN_POS_CENTER);
  if (settings.theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *settings.theme == Theme::Dark ? TRUE : FALSE, nullptr);
  set_icon(window.window, core.context.config.window_icon);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  attach_bridge(window, content);
  // Whether a WebDriver session may drive the view can only be given when it is made.
  window.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                   "is-controlled-by-automation", core.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_signal_connect(window.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     guarded("page load", [&] { on_load_changed(view, event, data); });
                   }),
                   &window);
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // A session that ends closes its view; the window goes with it, and with the last one the program.
  if (core.automation)
    g_signal_connect(window.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       auto& closing = *static_cast<WebWindow*>(data);
                       if (closing.window != nullptr) gtk_widget_destroy(GTK_WIDGET(closing.window));
                     }),
                     &window);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
  g_signal_connect(window.window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     guarded("window close", [&] { on_destroy(widget, data); });
                   }),
                   &window);
  gtk_widget_show_all(GTK_WIDGET(window.window));
  return window;
}

}  // namespace shell::detail
