#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/invocation.hpp"
#include "store/settings.hpp"

namespace shell {

// The page's Settings object, read by the same rules as settings.json: unknown keys ignored, a
// missing key at its default, a value of the wrong type (a fraction, a negative or too large
// number, null where no null is allowed) refused with the reader's message.
template <>
struct ArgReader<launcher::Settings> {
  static std::expected<launcher::Settings, std::string> read(const nlohmann::json& value);
};

}  // namespace shell
