// A minimal application on the shell: its page (probe/) calls these commands and reports what it
// observed through "report", which prints the report and ends the process.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/shell.hpp"

namespace probe {
shell::AssetTable probe_assets();
}

namespace {

// The counter shared by every state call; setup registers it with manage so that state can look it
// up.
struct CallCount {
  std::atomic<int> calls{0};
};

using Handler = std::function<void(shell::Invocation)>;

// Maps command names to handlers; std::less<> allows lookup with any string-like key. Each handler
// takes ownership of its Invocation and either answers it or lets it go.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = {
      {"echo",
       [](shell::Invocation inv) {
         auto args = inv.args();
         auto& runtime = inv.app().runtime();
         // The JSON is serialised on a blocking thread; inv moves into the callback, which answers
         // with the text or with the failure.
         runtime.run_blocking([args = std::move(args)] { return args.dump(); },
                              [inv = std::move(inv)](std::expected<std::string, std::string> text) mutable {
                                text ? inv.resolve(*text) : inv.reject(text.error());
                              });
       }},
      {"echo_text",
       [](shell::Invocation inv) {
         auto text = inv.arg<std::string>("text");
         // The string is encoded again as JSON, so the page receives a quoted string and not raw
         // text.
         text ? inv.resolve(nlohmann::json(*text).dump()) : inv.reject(text.error());
       }},
      {"fail", [](shell::Invocation inv) { inv.reject("boom"); }},
      {"later",
       [](shell::Invocation inv) {
         auto ms = inv.arg<int>("ms");
         // A missing or non-integer ms is rejected at once, before any blocking work starts.
         if (!ms) return inv.reject(ms.error());
         auto args = inv.args();
         inv.app().runtime().run_blocking(
             [ms = *ms, args = std::move(args)] {
               std::this_thread::sleep_for(std::chrono::milliseconds(ms));
               return args;
             },
             [inv = std::move(inv)](std::expected<nlohmann::json, std::string> args) mutable {
               if (!args) return inv.reject(args.error());
               // After the wait the arguments are echoed back, unless they carry fail: true, in
               // which case the call is rejected.
               args->value("fail", false) ? inv.reject("late failure") : inv.resolve(args->dump());
             });
       }},
      {"drop", [](shell::Invocation) {}},
      {"blocking_throw",
       [](shell::Invocation inv) {
         auto& runtime = inv.app().runtime();
         runtime.run_blocking([]() -> int { throw std::runtime_error("disk on fire"); },
                              [inv = std::move(inv)](std::expected<int, std::string> value) mutable {
                                // The thrown error reaches the callback as the failure text and is
                                // passed on; an unexpected success is also rejected, with the text
                                // no failure.
                                inv.reject(value ? "no failure" : value.error());
                              });
       }},
      {"emit_from_blocking",
       [](shell::Invocation inv) {
         auto count = inv.arg<int>("count");
         if (!count) return inv.reject(count.error());
         const auto app = inv.app();
         app.runtime().run_blocking(
             [app, count = *count] {
               // Emits count events from the blocking thread, then resolves with JSON null once
               // they have all been emitted.
               for (int i = 0; i < count; ++i) app.emit("probe://tick", nlohmann::json{{"n", i}}.dump());
             },
             [inv = std::move(inv)](std::expected<void, std::string> done) mutable {
               done ? inv.resolve("null") : inv.reject(done.error());
             });
       }},
      {"window",
       [](shell::Invocation inv) {
         auto op = inv.arg<std::string>("op");
         auto window = inv.app().window("main");
         // A missing op is rejected with its argument error; otherwise a missing main window is
         // rejected.
         if (!op || !window) return inv.reject(op ? "no window main" : op.error());
         if (*op == "hide") window->hide();
         if (*op == "show") window->show();
         if (*op == "unminimize") window->unminimize();
         if (*op == "focus") window->focus();
         // An unknown op changes nothing; the answer is whether a window labelled nope exists.
         inv.resolve(nlohmann::json(inv.app().window("nope").has_value()).dump());
       }},
      {"state",
       [](shell::Invocation inv) {
         // The count persists across calls, so successive calls answer 1, 2, 3 and so on.
         const int calls = ++inv.app().state<CallCount>().calls;
         inv.resolve(std::to_string(calls));
       }},
      {"report",
       [](shell::Invocation inv) {
         fmt::print("probe-report: {}\n", inv.args().dump());
         // _Exit skips stdio flushing and all teardown, so the report is flushed first; the
         // process then ends with status 0.
         std::fflush(stdout);
         std::_Exit(0);
       }},
  };
  return table;
}

shell::Context probe_context(std::string page) {
  shell::WindowSettings window;
  window.label = "main";
  window.url = std::move(page);
  window.title = "Shell Probe";
  window.width = 700;
  window.height = 400;
  shell::ShellConfig config;
  config.product_name = "Shell Probe";
  config.bundle_identifier = "org.example.shell-probe";
  config.window_settings = {window};
  config.security_policy = "default-src 'self'; connect-src 'self'";
  config.package_info.name = "Shell Probe";
  config.package_info.package_name = "shell-probe";
  // By the grant rules this resolves to event listen and unlisten for main only.
  config.window_grant = shell::Grant{.windows = {"main"}, .local = true, .permissions = {"event:default"}};
  auto allowed = shell::resolve_grant(config.window_grant);
  return shell::Context{.config = config, .allow_list = *allowed, .assets = probe::probe_assets()};
}

// The teardown a test asks for: a hook that takes SHELL_PROBE_TEARDOWN seconds, or never returns
// ("never", as one whose read a network home never answers), within SHELL_PROBE_TEARDOWN_BOUND
// seconds (0 or unset: none).
std::optional<shell::Teardown> asked_teardown() {
  const char* takes = std::getenv("SHELL_PROBE_TEARDOWN");
  if (takes == nullptr) return std::nullopt;
  const char* bound = std::getenv("SHELL_PROBE_TEARDOWN_BOUND");
  // An unset bound gives 0 seconds, and so does non-numeric text under atoi.
  const std::chrono::seconds seconds(bound != nullptr ? std::atoi(bound) : 0);
  return shell::Teardown{.hook =
                             [takes = std::string(takes)](const shell::AppHandle&) {
                               fmt::print("probe-teardown: started\n");
                               std::fflush(stdout);
                               while (takes == "never") std::this_thread::sleep_for(std::chrono::hours(1));
                               std::this_thread::sleep_for(std::chrono::seconds(std::stoi(takes)));
                               fmt::print("probe-teardown: done\n");
                             },
                         .bound = seconds,
                         .cut_notice = fmt::format("probe: fin interrompue après {} s", seconds.count())};
}

}  // namespace

// The page to show may be given, with its query: `shell_probe late.html?rounds=5`.
int main(int argc, char** argv) {
  shell::Builder builder;
  builder.setup([](const shell::AppHandle& app) -> std::expected<void, std::string> {
    // Registers the CallCount that the state handler reads.
    app.manage<CallCount>();
    return {};
  });
  if (auto teardown = asked_teardown()) builder.teardown(std::move(*teardown));
  builder.invoke_handler([](shell::Invocation& inv) {
    const auto it = handlers().find(inv.command());
    // Unknown commands are declined with false, which leaves them to the shell.
    if (it == handlers().end()) return false;
    inv.app().runtime().spawn(
        [handler = it->second, inv = std::move(inv)]() mutable { handler(std::move(inv)); });
    return true;
  });
  // The page defaults to index.html; a page given as an argument may carry a query.
  auto app = builder.build(probe_context(argc > 1 ? argv[1] : "index.html"));
  if (!app) {
    fmt::print(stderr, "probe: {}\n", app.error());
    return 1;
  }
  app->run();
}
