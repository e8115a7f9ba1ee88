#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {}

namespace testing {

// The folder of real public documents (version files, asset indexes, loader lists), or none
// when this checkout has no such folder. THORNVALE_FIXTURES overrides the configured place.
std::optional<std::filesystem::path> real_fixtures_dir();

// One real document by file name, or none when the folder or the file is missing.
std::optional<std::filesystem::path> real_fixture(std::string_view name);

// The lower-case hexadecimal SHA-1 of some bytes, as documents and stores write it.
std::string sha1_of(std::string_view bytes);

// Writes the bytes to a file, making its missing parent directories first.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a file; throws when it cannot be read (tests only).
std::string read_file(const std::filesystem::path& path);

}  // namespace testing

// Skips the current test with a clear message when a real document is not available.
#define REQUIRE_REAL_FIXTURE(var, name)                                                                   \
  auto var##_opt = ::testing::real_fixture(name);                                                         \
  if (!var##_opt) GTEST_SKIP() << "real fixture " << (name) << " not available (set THORNVALE_FIXTURES)"; \
  const std::filesystem::path var = *var##_opt
