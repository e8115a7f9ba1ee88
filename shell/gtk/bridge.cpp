#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>

#include "shell/grant.hpp"
#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell::detail {

std::span<const std::uint8_t> bridge_script();  // generated from shell/bridge.js

namespace {

constexpr const char* kChannel = "shell";

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Runs script in the window's page, as long as it shows one of the application's pages; its result is
// not asked for, so nothing of the engine's comes back to be kept.
void run_in_app_page(const WebWindow& window, const std::string& script) {
  if (!window.view || !is_app_page(webkit_web_view_get_uri(window.view))) return;
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Answers one page message on the main thread, whichever thread the answer comes from, as script
// evaluated in the window's page: the shell keeps no object of the web engine's past the callback
// that lent it, and makes no script object of its own. The engine lets its script context go after
// some idle seconds and tears its virtual machine down then; a second machine alive on this thread
// at that moment, ours or one of its we kept, can bring the process down. An answer that comes when
// the window shows another document, or none, is dropped by the page or here.
class ScriptReplySink final : public ReplySink {
 public:
  ScriptReplySink(AppCore& core, std::string window, std::string page, std::int64_t id, std::string command)
      : core_(core.weak_from_this()),
        window_(std::move(window)),
        page_(std::move(page)),
        id_(id),
        command_(std::move(command)),
        trace_(core.trace) {}

  void send(bool ok, std::string text) override {
    if (trace_) fmt::print(stderr, "shell: answer {} {} {}\n", command_, ok ? "ok" : "error", text);
    const auto envelope =
        ok ? fmt::format("{{\"ok\":{}}}", text) : fmt::format("{{\"error\":{}}}", dump(text));
    auto script = fmt::format("window.__THORNVALE__.answer({}, {}, {});", dump(page_), id_, dump(envelope));
    post_to_main([core = core_, window = window_, script = std::move(script)] {
      const auto alive = core.lock();
      if (const WebWindow* target = alive ? alive->find_window(window) : nullptr)
        run_in_app_page(*target, script);
    });
  }

 private:
  std::weak_ptr<AppCore> core_;
  std::string window_;
  std::string page_;
  std::int64_t id_;
  std::string command_;
  bool trace_;
};

void handle_shell_command(WebWindow& window, Invocation& invocation) {
  const auto& command = invocation.command();
  if (!command_allowed(window.core->context.allow_list, command, window.label)) {
    invocation.reject(fmt::format("command {} not allowed on window {}", command, window.label));
    return;
  }
  auto event = invocation.arg<std::string>("event");
  auto id = invocation.arg<std::int64_t>("id");
  if (!event) return invocation.reject(event.error());
  if (!id) return invocation.reject(id.error());
  if (command == "shell:event.listen") {
    window.listeners[*event].push_back(*id);
  } else if (command == "shell:event.unlisten") {
    if (const auto it = window.listeners.find(*event); it != window.listeners.end())
      std::erase(it->second, *id);
  } else {
    return invocation.reject(fmt::format("command {} not found", command));
  }
  invocation.resolve("null");
}

void handle_message(WebWindow& window, JSCValue* value) {
  auto& core = *window.core;
  gchar* raw = jsc_value_to_string(value);
  const auto message = nlohmann::json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  // Without the page's token and call id there is no call to answer: only our bridge script posts
  // on this channel, and it always sends both.
  const bool answerable = message.is_object() && message.contains("page") && message["page"].is_string() &&
                          message.contains("id") && message["id"].is_number_integer();
  if (!answerable) {
    fmt::print(stderr, "shell: a bridge message without a call to answer was dropped\n");
    return;
  }
  const bool well_formed = message.contains("cmd") && message["cmd"].is_string();
  std::string command = well_formed ? message["cmd"].get<std::string>() : "";
  auto sink = std::make_shared<ScriptReplySink>(core, window.label, message["page"].get<std::string>(),
                                                message["id"].get<std::int64_t>(), command);

  if (!is_app_page(webkit_web_view_get_uri(window.view)))
    return sink->send(false, "the bridge is only available to the application's own pages");
  if (!well_formed) return sink->send(false, "malformed bridge message");
  auto args = message.contains("args") ? message["args"] : nlohmann::json::object();
  if (!args.is_object())
    return sink->send(false, fmt::format("command {}: arguments must be an object", command));

  Invocation invocation(AppHandle(core.shared_from_this()), window.label, command, std::move(args),
                        std::move(sink));
  if (command.starts_with(kShellCommandPrefix)) return handle_shell_command(window, invocation);
  if (!core.dispatcher || !core.dispatcher(invocation))
    invocation.reject(fmt::format("command {} not found", command));
}

}  // namespace

void attach_bridge(WebWindow& window, WebKitUserContentManager* content) {
  const auto bytes = bridge_script();
  const std::string source(bytes.begin(), bytes.end());
  const std::string allowed_pages = fmt::format("{}/*", kAppOrigin);
  const char* allow_list[] = {allowed_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // Connected before the channel is registered, so that no message can come unheard.
  g_signal_connect(content, fmt::format("script-message-received::{}", kChannel).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     guarded("bridge message", [&] {
                       handle_message(*static_cast<WebWindow*>(data),
                                      webkit_javascript_result_get_js_value(result));
                     });
                   }),
                   &window);
  webkit_user_content_manager_register_script_message_handler(content, kChannel);
}

void deliver_event(AppCore& core, const std::string& event, const std::string& payload_json) {
  for (const auto& window : core.windows) {
    const auto it = window->listeners.find(event);
    if (it == window->listeners.end() || it->second.empty()) continue;
    run_in_app_page(*window, fmt::format("window.__THORNVALE__.deliver({}, {}, {});", dump(event),
                                         dump(it->second), dump(payload_json)));
  }
}

}  // namespace shell::detail
