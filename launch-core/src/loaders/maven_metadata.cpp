/*
 * Pulls the latest, release and version texts out of Maven metadata using three precompiled RE2
 * patterns. parse_maven_metadata asks capture_first for the two required single values, failing on
 * the first one missing, then walks the text once to collect every version element.
 */
#include "loaders/maven_metadata.hpp"

namespace launch_core {
namespace {

// Lazy groups, and "." stops at a line end, so one match never spans two elements or two lines.
const re2::RE2& latest_pattern() {
  static const re2::RE2 pattern("<latest>(.*?)</latest>");
  return pattern;
}
const re2::RE2& release_pattern() {
  static const re2::RE2 pattern("<release>(.*?)</release>");
  return pattern;
}
const re2::RE2& version_pattern() {
  static const re2::RE2 pattern("<version>(.*?)</version>");
  return pattern;
}

}  // namespace

// PartialMatch searches anywhere in the text, so the first match wins. An empty element gives an
// empty string, not an error.
CoreResult<std::string> capture_first(std::string_view text, const re2::RE2& pattern,
                                      std::string_view field) {
  std::string group;
  if (!re2::RE2::PartialMatch(text, pattern, &group)) {
    return core_fail(core_error::MissingField{"maven metadata", std::string(field)});
  }
  return group;
}

CoreResult<MavenMetadata> parse_maven_metadata(std::string_view text) {
  MavenMetadata metadata;
  auto latest = capture_first(text, latest_pattern(), "latest");
  if (!latest) return core_fail(latest.error());
  metadata.latest = std::move(*latest);
  auto release = capture_first(text, release_pattern(), "release");
  if (!release) return core_fail(release.error());
  metadata.release = std::move(*release);
  // FindAndConsume moves rest past each match, so versions keep document order and duplicates.
  // Finding none leaves the list empty without failing.
  re2::StringPiece rest(text);
  std::string version;
  while (re2::RE2::FindAndConsume(&rest, version_pattern(), &version)) metadata.versions.push_back(version);
  return metadata;
}

}  // namespace launch_core
