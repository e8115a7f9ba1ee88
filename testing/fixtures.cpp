/*
 * Test helpers that find the folder of real documents, read and write whole files and hash bytes.
 * real_fixture builds on real_fixtures_dir, so a missing folder and a missing file both give none.
 */
#include "testing/fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "io/hash.hpp"

namespace testing {

std::optional<std::filesystem::path> real_fixtures_dir() {
  const char* env = std::getenv("THORNVALE_FIXTURES");
  // An unset or empty THORNVALE_FIXTURES falls back to the configured default.
  std::filesystem::path dir = env && *env ? env : THORNVALE_FIXTURES_DEFAULT;
  std::error_code ec;
  // An error from the check counts as no folder rather than throwing.
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> real_fixture(std::string_view name) {
  auto dir = real_fixtures_dir();
  if (!dir) return std::nullopt;
  auto path = *dir / name;
  std::error_code ec;
  // A directory or any other non-regular entry of that name counts as missing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string sha1_of(std::string_view bytes) {
  launch_core::Sha1 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ignored;  // a parent that cannot be made shows as a missing file in the test
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing
