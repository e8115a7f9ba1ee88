/*
 * Tests how a version's JSON document is found through the version manifest: first by parsing a
 * real manifest fixture, then by calling fetch_version_json against a fake HTTPS server that
 * serves a manifest and the documents it links. Each linked document answers with its own file
 * name as id, so a test can see which entry was followed. The recorded request paths show how many
 * requests each call made.
 */
#include "version_manifest.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using testing::FakeResponse;

TEST(VersionManifest, ReadsTheRealManifest) {
  REQUIRE_REAL_FIXTURE(path, "mojang-version_manifest_v2.json");
  auto manifest = json::read<VersionManifest>(testing::read_file(path));
  ASSERT_TRUE(manifest) << manifest.error().message;
  // The count and the first entry belong to the fixture file, so they change whenever that file is
  // replaced.
  ASSERT_EQ(manifest->versions.size(), 907u);
  EXPECT_EQ(manifest->versions.front().id, "26.3-snapshot-9");
  EXPECT_EQ(manifest->versions.front().url,
            "https://piston-meta.mojang.com/v1/packages/cc88c84a24aa6e73ec4b0c7b2237a36056b23563/"
            "26.3-snapshot-9.json");
}

class FetchVersionJson : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server comes from a shared accessor, so its routes and recorded requests are cleared
    // before each test; meta is the meta service's path prefix on it.
    server.reset();
    meta = testing::service_prefix(&ServiceEndpoints::mojang_meta);
  }

  void serve_manifest(FakeResponse response) {
    server.route("GET", meta + "/mc/game/version_manifest_v2.json", response);
  }

  // A manifest listing 1.21 twice and 1.21.2 only as a release candidate.
  void serve_listing() {
    // The URLs are built with server.url so that following an entry reaches this same fake server.
    serve_manifest({.body = R"({"latest": {"release": "1.21"}, "versions": [
        {"id": "1.21.2-rc1", "type": "snapshot", "url": ")" +
                            server.url(meta + "/v1/rc1.json") + R"("},
        {"id": "1.21", "type": "release", "url": ")" +
                            server.url(meta + "/v1/first.json") + R"("},
        {"id": "1.21", "type": "release", "url": ")" +
                            server.url(meta + "/v1/second.json") + R"("}]})"});
    for (const char* name : {"rc1", "first", "second"}) {
      server.route("GET", meta + "/v1/" + name + ".json",
                   FakeResponse{.body = fmt::format(R"({{"id": "{}"}})", name)});
    }
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(request.path);
    return out;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  std::string meta;
};

TEST_F(FetchVersionJson, TakesTheFirstEntryWithExactlyThatId) {
  serve_listing();

  auto version = fetch_version_json("1.21");

  ASSERT_TRUE(version) << version.error().message();
  // "first" rather than "second" shows that the earlier of the duplicate entries wins, and that
  // the release candidate ahead of them is passed over although its id starts with 1.21.
  EXPECT_EQ(version->id, "first");
  EXPECT_EQ(paths(),
            (std::vector<std::string>{meta + "/mc/game/version_manifest_v2.json", meta + "/v1/first.json"}));
}

TEST_F(FetchVersionJson, IdsOnlyListedWithASuffixOrOtherCaseAreUnknown) {
  serve_listing();
  // A suffixed listing, another case, a prefix and the empty string: none equals a listed id, so
  // each call fails and echoes the id it was given.
  for (const char* id : {"1.21.2", "1.21.2-RC1", "1.2", ""}) {
    SCOPED_TRACE(id);
    auto version = fetch_version_json(id);
    ASSERT_FALSE(version);
    const auto* invalid = std::get_if<core_error::InvalidVersionId>(&version.error());
    ASSERT_NE(invalid, nullptr) << version.error().diagnostic();
    EXPECT_EQ(invalid->id, id);
  }
  // The manifest alone was asked for, once per call.
  EXPECT_EQ(paths().size(), 4u);
}

TEST_F(FetchVersionJson, FailuresOfEitherRequestAreNetwork) {
  struct Case {
    const char* what;
    FakeResponse manifest;
  };
  // Malformed or incomplete manifests count as Network, like a refused request; in the last case
  // the linked path has no route.
  const Case cases[] = {
      {"manifest refused", {.status = 503}},
      {"manifest not JSON", {.body = "<html></html>"}},
      {"entry without url", {.body = R"({"versions": [{"id": "1.21"}]})"}},
      {"no versions", {.body = R"({"latest": {}})"}},
      {"listed document missing",
       {.body = R"({"versions": [{"id": "1.21", "url": ")" + server.url(meta + "/v1/gone.json") + R"("}]})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.reset();
    serve_manifest(c.manifest);
    auto version = fetch_version_json("1.21");
    ASSERT_FALSE(version);
    EXPECT_TRUE(std::holds_alternative<core_error::Network>(version.error())) << version.error().diagnostic();
  }
}

}  // namespace
}  // namespace launch_core
