#include "commands/settings_arg.hpp"

#include <fmt/format.h>

#include "json/json.hpp"

namespace shell {

std::expected<launcher::Settings, std::string> ArgReader<launcher::Settings>::read(
    const nlohmann::json& value) {
  // Through the text form, so that the page's object meets exactly the reader of the stores.
  const auto text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto settings = launch_core::json::read<launcher::Settings>(text);
  if (!settings) return std::unexpected(fmt::format("a Settings object ({})", settings.error().message));
  return std::move(*settings);
}

}  // namespace shell
