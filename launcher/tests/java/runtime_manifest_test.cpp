/*
 * Tests fetch_runtime_manifest, which reads a response body into a PlatformManifest whose optional
 * files map holds one entry per path with defaulted fields. A body of the wrong shape must give
 * the Install error with a fixed French prefix. The status is not consulted.
 */
#include "java/runtime_manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace launcher {
namespace {

// Builds the response fetch_runtime_manifest takes: a status paired with an empty second field,
// then the body.
AppResult<PlatformManifest> read(std::string body, int status = 200) {
  return fetch_runtime_manifest({{status, ""}, std::move(body)});
}

TEST(RuntimeManifest, ReadsEntriesWithTheirDefaults) {
  auto manifest = read(R"({"files": {
    "bin": {"type": "directory"},
    "bin/java": {"type": "file", "executable": true, "size": 3,
                 "downloads": {"lzma": {"url": "https://h/j.lzma", "sha1": "aa", "size": 2},
                               "raw": {"url": "https://h/j", "sha1": "BB"}}},
    "lib/libjli.dylib": {"type": "link", "target": "../Home/lib/libjli.dylib"},
    "odd": {"type": "symlink", "downloads": null, "target": null}
  }, "other": 1})");
  ASSERT_TRUE(manifest) << manifest.error().diagnostic();
  ASSERT_TRUE(manifest->files);

  // Absent fields take their defaults: only lzma carries a size, raw keeps its digest "BB" exactly
  // as given, and null downloads or target read as absent. "symlink" is kept as a type string
  // here, and the unknown top-level "other" key is ignored.
  const RuntimeFiles expected = {
      {"bin", {.type = "directory"}},
      {"bin/java",
       {.type = "file",
        .downloads = std::map<std::string, DownloadReference>{{"lzma", {"https://h/j.lzma", "aa", 2}},
                                                              {"raw", {"https://h/j", "BB"}}},
        .executable = true}},
      {"lib/libjli.dylib", {.type = "link", .target = "../Home/lib/libjli.dylib"}},
      {"odd", {.type = "symlink"}},
  };
  EXPECT_EQ(*manifest->files, expected);
}

TEST(RuntimeManifest, NoFilesMeansNoEntriesWhateverTheStatus) {
  // Both an empty object and a null files give a default PlatformManifest, even under a 404.
  for (const std::string body : {"{}", R"({"files": null})"}) {
    auto manifest = read(body, 404);
    ASSERT_TRUE(manifest) << body << ": " << manifest.error().diagnostic();
    EXPECT_EQ(*manifest, PlatformManifest{}) << body;
  }
}

TEST(RuntimeManifest, ABodyOfAnotherShapeIsUnreadable) {
  // Refused in turn: not JSON, files as an array, an entry without type, a null executable, a raw
  // download without url, and a key repeated inside one entry.
  const std::vector<std::string> bodies = {
      "Not Found",
      R"({"files": []})",
      R"({"files": {"bin/java": {"downloads": {}}}})",
      R"({"files": {"bin/java": {"type": "file", "executable": null}}})",
      R"({"files": {"bin/java": {"type": "file", "downloads": {"raw": {"sha1": "aa"}}}}})",
      R"({"files": {"bin/java": {"type": "file", "type": "link"}}})",
  };
  for (const std::string& body : bodies) {
    auto manifest = read(body);
    ASSERT_FALSE(manifest) << body;
    EXPECT_TRUE(std::holds_alternative<app_error::Install>(manifest.error()))
        << manifest.error().diagnostic();
    EXPECT_TRUE(
        manifest.error().display().starts_with("Erreur d'installation : manifest du runtime illisible ("))
        << manifest.error().display();
  }
}

}  // namespace
}  // namespace launcher
