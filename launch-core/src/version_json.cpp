/*
 * Reads and writes version documents through the generic json layer and the Record descriptions of
 * VersionJson's types.
 */
#include "version_json.hpp"

namespace launch_core {

std::expected<VersionJson, json::JsonError> parse_version_json(std::string_view bytes) {
  return json::read<VersionJson>(bytes);
}

void write_version_json(const VersionJson& version, std::string& out) {
  json::write_pretty(out, version);
}

}  // namespace launch_core
