/*
 * Parses library names into Maven coordinates and turns coordinates into repository-relative
 * paths. Every piece passes safe_piece during parsing, so a path built later stays below its base
 * directory.
 */
#include "maven.hpp"

#include <ranges>
#include <vector>

namespace launch_core {
namespace {

// Names come from downloaded documents and become directory levels and file names.
bool safe_piece(std::string_view piece) {
  return !piece.empty() && piece != ".." && piece.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

CoreResult<MavenCoordinate> parse_maven_coordinate(std::string_view text) {
  const auto invalid = [&] { return core_fail(core_error::InvalidMavenCoordinate{std::string(text)}); };

  std::string_view body = text;
  std::string extension = "jar";
  // Only the first "@" splits. The extension must itself be a safe piece, so a trailing "@" fails
  // on its empty extension.
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    body = text.substr(0, at);
    extension = text.substr(at + 1);
    if (!safe_piece(extension)) return invalid();
  }

  std::vector<std::string> pieces;
  // A doubled or trailing ":" yields an empty piece, which fails at once.
  for (auto piece : std::views::split(body, ':')) {
    pieces.emplace_back(piece.begin(), piece.end());
    if (!safe_piece(pieces.back())) return invalid();
  }
  if (pieces.size() != 3 && pieces.size() != 4) return invalid();

  MavenCoordinate coordinate{std::move(pieces[0]), std::move(pieces[1]), std::move(pieces[2]), std::nullopt,
                             std::move(extension)};
  if (pieces.size() == 4) coordinate.classifier = std::move(pieces[3]);
  return coordinate;
}

std::string maven_coordinate_path(const MavenCoordinate& c) {
  std::string path;
  for (auto level : std::views::split(std::string_view(c.group), '.')) {
    // Empty levels from leading, trailing or doubled dots are skipped. For example,
    // "a.b:c:1.0:x@zip" gives "a/b/c/1.0/c-1.0-x.zip".
    if (level.empty()) continue;
    path.append(level.begin(), level.end());
    path += '/';
  }
  path += c.artifact + '/' + c.version + '/' + c.artifact + '-' + c.version;
  if (c.classifier) path += '-' + *c.classifier;
  return path + '.' + c.extension;
}

}  // namespace launch_core
