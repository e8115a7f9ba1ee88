/*
 * Completes one page call: resolve accepts only JSON text, and both it and reject go through
 * answer, which sends to the reply sink and drops the sink, so only the first answer counts.
 */
#include "shell/invocation.hpp"

#include <utility>

namespace shell {

Invocation::Invocation(AppHandle app, std::string window, std::string command, nlohmann::json args,
                       std::shared_ptr<detail::ReplySink> sink)
    : app_(std::move(app)),
      window_(std::move(window)),
      command_(std::move(command)),
      args_(std::move(args)),
      sink_(std::move(sink)) {}

Invocation::~Invocation() {
  // A moved-from invocation holds an empty sink_, so only the object still owning the call reports
  // it unanswered.
  if (sink_) answer(false, fmt::format("command {} ended without an answer", command_));
}

void Invocation::resolve(std::string json_text) {
  if (!nlohmann::json::accept(json_text)) {
    answer(false, fmt::format("command {} answered with invalid JSON", command_));
    return;
  }
  answer(true, std::move(json_text));
}

void Invocation::reject(std::string error_text) {
  answer(false, std::move(error_text));
}

void Invocation::answer(bool ok, std::string text) {
  if (!sink_) return;
  std::exchange(sink_, nullptr)->send(ok, std::move(text));
}

}  // namespace shell
