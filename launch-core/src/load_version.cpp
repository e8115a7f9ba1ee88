#include "load_version.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/read_text_file.hpp"
#include "merge_inherited_version.hpp"
#include "version_id.hpp"

namespace launch_core {
namespace {

// The id comes from the caller or from a document's inheritsFrom, so it is checked before it
// becomes a path: "../../x" must not reach outside the version tree.
CoreResult<VersionJson> read_version_document(const std::filesystem::path& root, const std::string& id) {
  if (auto valid = check_version_id(id); !valid) return core_fail(std::move(valid.error()));
  auto text = read_text_file(root / "versions" / id / (id + ".json"));
  if (!text) return core_fail(std::move(text.error()));
  auto version = parse_version_json(*text);
  if (!version) return core_fail(core_error::Json{std::move(version.error())});
  return std::move(*version);
}

// The chain from the version asked for up to the first one without a parent. A cycle would
// otherwise be followed forever, so a repeated id or an overlong chain ends the load.
CoreResult<std::vector<VersionJson>> read_chain(const std::filesystem::path& root, std::string_view id) {
  std::vector<std::string> ids{std::string(id)};
  std::vector<VersionJson> chain;
  for (;;) {
    auto version = read_version_document(root, ids.back());
    if (!version) return core_fail(std::move(version.error()));
    chain.push_back(std::move(*version));
    const auto& parent = chain.back().inheritsFrom;
    if (!parent) return chain;
    if (std::ranges::find(ids, *parent) != ids.end()) {
      ids.push_back(*parent);
      return core_fail(core_error::Other{
          fmt::format("version {} has an inheritsFrom cycle: {}", id, fmt::join(ids, " -> "))});
    }
    if (ids.size() == max_inheritance_depth) {
      return core_fail(core_error::Other{
          fmt::format("version {} inherits through more than {} versions", id, max_inheritance_depth)});
    }
    ids.push_back(*parent);
  }
}

}  // namespace

CoreResult<VersionJson> load_version(const std::filesystem::path& root, std::string_view id) {
  auto chain = read_chain(root, id);
  if (!chain) return core_fail(std::move(chain.error()));
  VersionJson resolved = std::move(chain->back());
  for (auto child = chain->rbegin() + 1; child != chain->rend(); ++child) {
    resolved = merge_inherited_version(std::move(resolved), *child);
  }
  return resolved;
}

}  // namespace launch_core
