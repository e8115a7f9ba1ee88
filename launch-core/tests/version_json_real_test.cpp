/*
 * Round-trips real version documents from the fixtures. Each file is parsed, written, parsed again
 * and compared with the first record. The written JSON is then compared key by key with the
 * original: keys the writer added must be empty defaults, and every original key it left out must
 * appear in undeclared. REQUIRE_REAL_FIXTURE supplies the path for each parameter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "testing/fixtures.hpp"
#include "version_json.hpp"

namespace launch_core {
namespace {

// Keys of the published documents that the records do not declare, hence drop. Anything else
// dropped would be a declared key that the descriptions fail to recognise.
const std::set<std::string> undeclared = {
    "_comment_",                   // Forge
    "arguments.default-user-jvm",  // newest Mojang versions
    "libraries[].md5",             // Fabric profile: hashes and size beside the name
    "libraries[].sha1",
    "libraries[].sha256",
    "libraries[].sha512",
    "libraries[].size",
};

// Accepts the shapes the writer gives absent fields: null, an empty array, or an object whose
// members are all empty arrays. An empty object passes too, since its loop finds nothing to
// reject.
bool is_empty_default(const nlohmann::json& value) {
  if (value.is_null()) return true;
  if (value.is_array()) return value.empty();
  if (!value.is_object()) return false;
  for (const auto& member : value) {
    if (!member.is_array() || !member.empty()) return false;  // "arguments": {"game": [], "jvm": []}
  }
  return true;
}

// Every written key holds the original's value, or an absent/empty value where the original had
// none; the original's other keys are collected in `dropped` ("[]" stands for any index).
void compare(const nlohmann::json& written, const nlohmann::json& original, const std::string& path,
             std::set<std::string>& dropped) {
  // For two objects, shared keys are compared recursively, keys only in the written one must be
  // empty defaults, and keys only in the original are recorded under their dotted path.
  if (written.is_object() && original.is_object()) {
    for (const auto& [key, value] : written.items()) {
      const std::string at = path.empty() ? key : path + "." + key;
      if (original.contains(key)) {
        compare(value, original[key], at, dropped);
      } else {
        EXPECT_TRUE(is_empty_default(value)) << at << " written as " << value.dump();
      }
    }
    for (const auto& [key, value] : original.items()) {
      if (!written.contains(key)) dropped.insert(path.empty() ? key : path + "." + key);
    }
  } else if (written.is_array() && original.is_array()) {
    // Arrays must have the same length and are compared by position. Every index shares the suffix
    // "[]", so a key dropped from many elements is recorded once.
    ASSERT_EQ(written.size(), original.size()) << path;
    for (std::size_t i = 0; i < written.size(); ++i) compare(written[i], original[i], path + "[]", dropped);
  } else {
    // Any other pair, a type mismatch included, must be equal as JSON values.
    EXPECT_EQ(written, original) << path;
  }
}

class RealVersionFile : public ::testing::TestWithParam<const char*> {};

TEST_P(RealVersionFile, ReadsWritesAndReadsBackTheSame) {
  REQUIRE_REAL_FIXTURE(path, GetParam());
  const std::string original_text = ::testing::read_file(path);

  auto version = parse_version_json(original_text);
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_TRUE(version->id.has_value());
  EXPECT_FALSE(version->libraries.empty());

  std::string text;
  write_version_json(*version, text);
  auto again = parse_version_json(text);
  ASSERT_TRUE(again) << again.error().message;
  // Reading the writer's own text must give back the same record.
  EXPECT_EQ(*again, *version);

  std::set<std::string> dropped;
  compare(nlohmann::json::parse(text), nlohmann::json::parse(original_text), "", dropped);
  // Each dropped key must be one of the known undeclared ones.
  for (const auto& key : dropped) EXPECT_TRUE(undeclared.contains(key)) << "dropped " << key;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealVersionFile,
                         ::testing::Values("mojang-version-26.2.json", "mojang-version-1.21.1.json",
                                           "mojang-version-1.20.1.json", "mojang-version-1.16.5.json",
                                           "mojang-version-1.12.2.json", "mojang-version-1.8.9.json",
                                           "mojang-version-1.7.10.json", "mojang-version-1.6.4.json",
                                           "mojang-version-1.2.5.json", "mojang-version-b1.7.3.json",
                                           "fabric-installed-profile-fabric-loader-0.15.11-1.21.json",
                                           "forge-version-1.20.1-forge-47.4.23.json",
                                           "neoforge-version-neoforge-21.1.248.json"),
                         [](const auto& info) {
                           // The test name is the file name up to ".json" with every
                           // non-alphanumeric character turned into '_', since gtest parameter
                           // names may hold only letters, digits and underscores; "a-1.2.json"
                           // becomes "a_1_2".
                           std::string name = info.param;
                           name = name.substr(0, name.find(".json"));
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace launch_core
