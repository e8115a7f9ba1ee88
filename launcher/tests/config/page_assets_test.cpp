/*
 * Checks the built-in table of page files against the UI directory on disk. Every entry must
 * brotli-decode to its file's exact bytes with a 22-bit window and a known media type, and the
 * keys must match the files one for one. It also checks that respond serves only exact keys, and
 * that the table's script hashes allow the bridge script and no inline script.
 */
#include "config/page_assets.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <set>

#include "shell/page_response.hpp"
#include "testing/fixtures.hpp"

namespace {

namespace fs = std::filesystem;

// UI directory set by the build; the expected keys are derived from its contents.
const fs::path kUi = THORNVALE_UI_DIR;

// Keys are "/" plus the path relative to the UI directory with forward slashes, for index.html and
// each regular file below assets, so assets/x.js becomes /assets/x.js.
std::set<std::string> page_files() {
  std::set<std::string> keys = {"/index.html"};
  for (const auto& entry : fs::recursive_directory_iterator(kUi / "assets"))
    if (entry.is_regular_file()) keys.insert("/" + entry.path().lexically_relative(kUi).generic_string());
  return keys;
}

// Builds a content-policy hash source: the SHA-256 digest is 32 bytes, whose base64 text is 44
// characters plus the terminating zero, within the 64-byte buffer.
std::string policy_hash(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[64] = {};
  EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'";
}

// The window size a brotli stream declares in its first bits (RFC 7932, section 9.1).
int stream_window_bits(std::span<const std::uint8_t> stream) {
  const unsigned bits = stream[0] | (stream[1] << 8);
  // First bit clear means 16; otherwise the next three bits, when non-zero, give 17 plus their
  // value, so 5 there gives the 22 expected below; failing that the three bits after give 8 plus
  // their value, and all six zero mean 17.
  if ((bits & 1) == 0) return 16;
  if (const unsigned n = (bits >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
  if (const unsigned n = (bits >> 4) & 7; n != 0) return 8 + static_cast<int>(n);
  return 17;
}

TEST(AssetTable, HoldsEveryPageFileDecodingToItsExactBytes) {
  const auto assets = launcher::asset_table();
  std::set<std::string> keys;
  for (const auto& file : assets.files) {
    keys.insert(std::string(file.key));
    const auto decoded = shell::brotli_decode(file.compressed);
    ASSERT_TRUE(decoded) << file.key << ": " << decoded.error();
    const auto original = testing::read_file(kUi / std::string(file.key).substr(1));
    EXPECT_EQ(decoded->size(), original.size()) << file.key;
    EXPECT_TRUE(std::string(decoded->begin(), decoded->end()) == original) << file.key;
    EXPECT_EQ(stream_window_bits(file.compressed), 22) << file.key;
    EXPECT_NE(shell::media_type_for(file.key), "application/octet-stream") << file.key;
  }
  EXPECT_EQ(keys, page_files());
}

TEST(AssetTable, OnlyItsKeysAreServed) {
  const auto assets = launcher::asset_table();
  // Near misses of /index.html: an empty path, other names or case, a query, directories, a
  // dot-dot path and a missing leading slash.
  for (const char* path : {"/", "/index.htm", "/Index.html", "/index.html?x", "/assets", "/assets/",
                           "/assets/../index.html", "/dist/index.html", "index.html"})
    EXPECT_EQ(shell::respond(assets, "", path).status, 404) << path;
  EXPECT_EQ(shell::respond(assets, "", "/index.html").status, 200);
}

TEST(AssetTable, PolicyHashesAllowTheBridgeAndNoInlineScript) {
  const auto assets = launcher::asset_table();
  EXPECT_EQ(assets.global_script_hashes,
            std::vector<std::string>{policy_hash(testing::read_file(THORNVALE_BRIDGE_SCRIPT))});
  ASSERT_TRUE(assets.document_script_hashes.contains("/index.html"));
  // The page's document has no inline script hash.
  EXPECT_TRUE(assets.document_script_hashes.at("/index.html").empty());
}

}  // namespace
