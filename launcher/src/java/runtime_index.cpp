/*
 * Parses the index of Java runtimes and picks, for a component, the runtime to install and the
 * platform key it comes from.
 */
#include "java/runtime_index.hpp"

#include <fmt/format.h>

#include <utility>

namespace launcher {

AppResult<RuntimeIndex> read_runtime_index(std::string_view text) {
  auto index = launch_core::json::read<RuntimeIndex>(text);
  if (!index) {
    return app_fail(
        app_error::Install{fmt::format("liste des runtimes Java illisible ({})", index.error().message)});
  }
  return std::move(*index);
}

AppResult<ChosenRuntime> choose_runtime(const RuntimeIndex& index, std::string_view component) {
  for (std::string_view platform : runtime_platform_keys()) {
    const auto components = index.find(std::string(platform));
    if (components == index.end()) continue;
    const auto entries = components->second.find(std::string(component));
    // A platform whose list for the component is empty counts as absent: with an empty
    // "mac-os-arm64" list and one "mac-os" entry, "mac-os" is chosen.
    if (entries == components->second.end() || entries->second.empty()) continue;
    return ChosenRuntime{std::string(platform), entries->second.front()};
  }
  return app_fail(app_error::Install{
      fmt::format("aucun runtime Java « {} » disponible pour cette plateforme", component)});
}

}  // namespace launcher
