#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace launch_core {

namespace install_event {
// The task's file is about to be downloaded.
struct Started {
  std::string label;
  std::filesystem::path path;
  bool operator==(const Started&) const = default;
};
// The file was already in place: kept as present (`if_missing`) or because its SHA-1 matched.
struct Skipped {
  bool if_missing;
  std::string label;
  bool operator==(const Skipped&) const = default;
};
// The file was downloaded and, for a SHA-1 check, verified.
struct Finished {
  std::string label;
  bool operator==(const Finished&) const = default;
};
}  // namespace install_event

using InstallEvent = std::variant<install_event::Started, install_event::Skipped, install_event::Finished>;

// Receives each event, inline on the downloading thread, in task order. Its state belongs to the
// caller, which keeps it alive for the whole run.
using InstallCallback = std::function<void(InstallEvent)>;

// An install callback for runs nobody watches.
void ignore_install_event(InstallEvent event);

}  // namespace launch_core
