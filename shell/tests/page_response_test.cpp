/*
 * Tests respond, which looks a path up in a table of Brotli-compressed files, decodes the file and
 * names its media type. For documents it also builds a security policy whose script sources gain
 * the global hashes and the document's own. media_type_for, document_policy and brotli_decode are
 * also checked on their own.
 */
#include "shell/page_response.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
  // The buffer is sized from BrotliEncoderMaxCompressedSize; size goes in as the capacity and
  // comes back as the number of bytes written, hence the resize.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  // Quality 11 is the encoder's highest quality, and 22 is its default window size.
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class PageResponseTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> html_ = compress("<!doctype html><p>hi</p>");
  // 200000 identical bytes compress to a small stream, which checks that a large decoded body
  // comes back whole.
  std::vector<std::uint8_t> script_ = compress(std::string(200000, 'x'));
  shell::AssetTable assets_{.files = {{"/index.html", html_}, {"/assets/app.js", script_}},
                            .global_script_hashes = {"'sha256-bridge'"},
                            .document_script_hashes = {{"/index.html", {}}}};
};

TEST_F(PageResponseTest, ServesDecodedFilesWithTheirMediaType) {
  const auto document = shell::respond(assets_, "default-src 'self'", "/index.html");
  EXPECT_EQ(document.status, 200);
  EXPECT_EQ(document.content_type, "text/html");
  EXPECT_EQ(std::string(document.body.begin(), document.body.end()), "<!doctype html><p>hi</p>");
  // The document's empty hash list adds nothing, and because the policy had no script-src, one is
  // added with 'self' and the global hash.
  EXPECT_EQ(document.security_policy, "default-src 'self'; script-src 'self' 'sha256-bridge'");

  const auto script = shell::respond(assets_, "default-src 'self'", "/assets/app.js");
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(script.body.size(), 200000u);
  // Only documents carry a policy.
  EXPECT_FALSE(script.security_policy);
}

TEST_F(PageResponseTest, AnyOtherPathIsNotFound) {
  // Lookup is exact: there is no case folding, no trimming of a trailing slash or space, no
  // directory index and no resolution of "..".
  for (const char* path : {"", "/", "index.html", "/INDEX.html", "/index.html/", "/assets/",
                           "/assets/app.js ", "/../index.html"}) {
    const auto response = shell::respond(assets_, "", path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_FALSE(response.security_policy) << path;
  }
}

TEST(MediaType, ChosenByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-C2hi5Ka3.js", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/assets/icon-Q1sBolnx.png", "image/png"},
      {"/assets/x.bin", "application/octet-stream"},
      {"/assets/js", "application/octet-stream"},
  };
  // A path with no extension, such as /assets/js, falls back to application/octet-stream.
  for (const auto& [path, type] : cases) EXPECT_EQ(shell::media_type_for(path), type) << path;
}

TEST(DocumentPolicy, AddsTheScriptHashesToTheScriptSources) {
  const shell::AssetTable assets{.files = {},
                                 .global_script_hashes = {"'sha256-g'"},
                                 .document_script_hashes = {{"/a.html", {"'sha256-a'"}}}};
  const std::pair<const char*, const char*> cases[] = {
      {"default-src 'self'; img-src data:",
       "default-src 'self'; img-src data:; script-src 'self' 'sha256-g' 'sha256-a'"},
      {"script-src 'self' https://x; default-src 'none'",
       "script-src 'self' https://x 'sha256-g' 'sha256-a'; default-src 'none'"},
      {"img-src data:", "img-src data:"},
  };
  // An existing script-src is extended in place. Without one, a new directive is appended after
  // the rest. A policy with neither script-src nor default-src is left as it is.
  for (const auto& [policy, served] : cases)
    EXPECT_EQ(shell::document_policy(policy, assets, "/a.html"), served);
  // A document that is absent from document_script_hashes gets only the global hashes.
  EXPECT_EQ(shell::document_policy("default-src 'self'", assets, "/b.html"),
            "default-src 'self'; script-src 'self' 'sha256-g'");
}

TEST(BrotliDecode, RefusesDamagedStreams) {
  auto stream = compress("some page text that is long enough to matter");
  auto truncated = stream;
  truncated.pop_back();
  auto trailing = stream;
  trailing.push_back(0);
  // The stream must end exactly at its last byte: a missing byte, an extra trailing byte or no
  // data at all each fail.
  EXPECT_TRUE(shell::brotli_decode(stream));
  EXPECT_FALSE(shell::brotli_decode(truncated));
  EXPECT_FALSE(shell::brotli_decode(trailing));
  EXPECT_FALSE(shell::brotli_decode({}));
}

}  // namespace
