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

// The engine lends a message's value, and the script context it lives in, for the length of the
// callback only: it lets that context go after some seconds without messages and makes a new one for
// later ones. A context kept past that and released late by us would take its virtual machine down
// under the engine's new one, which kills the process. Answers, which may come an hour later (a game
// session), are therefore made in a context of our own that lives as long as the program.
JSCContext* answer_context() {
  static JSCContext* const context = jsc_context_new();  // main thread only; never released
  return context;
}

// Answers one page message on the main thread, whichever thread the answer comes from.
class ScriptReplySink final : public ReplySink {
 public:
  ScriptReplySink(WebKitScriptMessageReply* reply, std::string command, bool trace)
      : reply_(webkit_script_message_reply_ref(reply)), command_(std::move(command)), trace_(trace) {}

  ~ScriptReplySink() override {
    if (reply_) post_to_main([reply = reply_] { webkit_script_message_reply_unref(reply); });
  }

  void send(bool ok, std::string text) override {
    if (trace_) fmt::print(stderr, "shell: answer {} {} {}\n", command_, ok ? "ok" : "error", text);
    auto envelope = ok ? fmt::format("{{\"ok\":{}}}", text) : fmt::format("{{\"error\":{}}}", dump(text));
    post_to_main([reply = std::exchange(reply_, nullptr), envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(answer_context(), envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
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

void handle_message(WebWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto& core = *window.core;
  gchar* raw = jsc_value_to_string(value);
  const auto message = nlohmann::json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  const bool well_formed = message.is_object() && message.contains("cmd") && message["cmd"].is_string();
  std::string command = well_formed ? message["cmd"].get<std::string>() : "";
  auto sink = std::make_shared<ScriptReplySink>(reply, command, core.trace);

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

  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
  g_signal_connect(content, fmt::format("script-message-with-reply-received::{}", kChannel).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     guarded("bridge message",
                             [&] { handle_message(*static_cast<WebWindow*>(data), value, reply); });
                     return TRUE;
                   }),
                   &window);
}

void deliver_event(AppCore& core, const std::string& event, const std::string& payload_json) {
  for (const auto& window : core.windows) {
    if (!window->view || !is_app_page(webkit_web_view_get_uri(window->view))) continue;
    const auto it = window->listeners.find(event);
    if (it == window->listeners.end() || it->second.empty()) continue;
    const auto script = fmt::format("window.__THORNVALE__.deliver({}, {}, {});", dump(event),
                                    dump(it->second), dump(payload_json));
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace shell::detail
