/*
 * Tests how Fabric and Quilt loader versions are picked, read, fetched and turned into profile
 * URLs. The pick functions take a list in the order the service sends it and return the first
 * entry that qualifies, without comparing version numbers. choose_fabric_quilt_loader goes to the
 * shared fake service server only for a Latest request. The LoaderListFetch fixture resets that
 * process-wide server before each test, so the routes and recorded requests a test sees are its
 * own.
 */
#include "loaders/fabric_quilt.hpp"

#include <gtest/gtest.h>

#include "core_result_text.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using test_text::error_of;
using test_text::text_or_error;
using testing::FakeResponse;

// A Fabric list entry with "." separator and build 1; only the version and the stable flag matter
// to the picks.
FabricLoaderVersion fabric(std::string version, bool stable) {
  return {".", 1, "net.fabricmc:fabric-loader:" + version, version, stable};
}

// Quilt entries have no stable flag, and the two optional trailing fields are left empty here.
QuiltLoaderVersion quilt(std::string version) {
  return {".", 1, "org.quiltmc:quilt-loader:" + version, version, std::nullopt, std::nullopt};
}

// The exact diagnostic a failed pick returns, so the tests compare whole texts, including the
// "latest stable" or "latest" wording.
std::string not_found(ModLoader loader, std::string version) {
  return CoreError(core_error::LoaderVersionNotFound{loader, std::move(version)}).diagnostic();
}

TEST(PickFabricLoader, FirstStableHoweverFarDown) {
  const std::vector<FabricLoaderVersion> loaders = {fabric("0.19.2", false), fabric("0.19.1", false),
                                                    fabric("0.18.0", true), fabric("0.17.0", true)};
  auto picked = pick_fabric_loader(loaders);
  ASSERT_TRUE(picked) << picked.error().diagnostic();
  EXPECT_EQ(picked->version, "0.18.0");
  const std::vector<FabricLoaderVersion> unstable = {fabric("0.19.2", false)};
  EXPECT_EQ(error_of(pick_fabric_loader(unstable)), not_found(ModLoader::Fabric, "latest stable"));
  EXPECT_EQ(error_of(pick_fabric_loader({})), not_found(ModLoader::Fabric, "latest stable"));
}

// With no stability to check, a beta at the head of the list is what gets picked.
TEST(PickQuiltLoader, FirstWhateverItIs) {
  const std::vector<QuiltLoaderVersion> loaders = {quilt("0.30.0-beta.3"), quilt("0.29.2")};
  auto picked = pick_quilt_loader(loaders);
  ASSERT_TRUE(picked) << picked.error().diagnostic();
  EXPECT_EQ(picked->version, "0.30.0-beta.3");
  EXPECT_EQ(error_of(pick_quilt_loader({})), not_found(ModLoader::Quilt, "latest"));
}

TEST(LoaderLists, RealListsReadAndPicked) {
  REQUIRE_REAL_FIXTURE(fabric_path, "fabric-loader-list.json");
  REQUIRE_REAL_FIXTURE(quilt_path, "quilt-loader-list.json");
  auto fabric_list = json::read<std::vector<FabricLoaderVersion>>(testing::read_file(fabric_path));
  ASSERT_TRUE(fabric_list) << fabric_list.error().message;
  // These counts and picks are tied to the fixture copies, so refreshing a fixture means updating
  // the numbers here.
  EXPECT_EQ(fabric_list->size(), 251u);
  auto fabric_pick = pick_fabric_loader(*fabric_list);
  ASSERT_TRUE(fabric_pick);
  EXPECT_EQ(fabric_pick->version, "0.19.3");

  auto quilt_list = json::read<std::vector<QuiltLoaderVersion>>(testing::read_file(quilt_path));
  ASSERT_TRUE(quilt_list) << quilt_list.error().message;
  EXPECT_EQ(quilt_list->size(), 291u);
  auto quilt_pick = pick_quilt_loader(*quilt_list);
  ASSERT_TRUE(quilt_pick);
  EXPECT_EQ(quilt_pick->version, "0.30.0-beta.3");
}

// The first entry carries hashes and a size; the second has a null file_size and an unknown
// "extra" key, which reading must accept.
TEST(LoaderLists, QuiltEntriesWithHashesAndSize) {
  auto list = json::read<std::vector<QuiltLoaderVersion>>(
      R"([{"separator":".","build":3,"maven":"m","version":"0.30.0","hashes":{"sha1":"ab"},"file_size":1234},
          {"separator":".","build":2,"maven":"m","version":"0.29.0","file_size":null,"extra":[1]}])");
  ASSERT_TRUE(list) << list.error().message;
  EXPECT_EQ((*list)[0].hashes, (std::unordered_map<std::string, std::string>{{"sha1", "ab"}}));
  EXPECT_EQ((*list)[0].file_size, 1234);
  EXPECT_EQ((*list)[1].file_size, std::nullopt);
}

class LoaderListFetch : public ::testing::Test {
 protected:
  // The server is shared by the whole test process, so routes and requests left by an earlier test
  // are cleared first.
  void SetUp() override { server.reset(); }

  void serve_fabric_list(FakeResponse response) {
    server.route("GET", testing::service_prefix(&ServiceEndpoints::fabric_meta) + "/v2/versions/loader",
                 std::move(response));
  }

  testing::FakeHttpsServer& server = testing::service_server();
};

// The Fabric list puts the unstable 0.19.2 first, so Latest must come back as 0.19.1. Its
// "+build." separator does not appear in the result, which is the bare version. Exactly two
// requests are made, one per service.
TEST_F(LoaderListFetch, LatestComesFromEachServiceList) {
  serve_fabric_list({.body = R"([{"separator":".","build":2,"maven":"m","version":"0.19.2","stable":false},
                                 {"separator":"+build.","build":1,"maven":"m","version":"0.19.1","stable":true}])"});
  server.route(
      "GET", testing::service_prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader",
      FakeResponse{.body = R"([{"separator":".","build":1,"maven":"m","version":"0.30.0-beta.3"}])"});

  EXPECT_EQ(text_or_error(choose_fabric_quilt_loader(ModLoader::Fabric, loader_version::Latest{})), "0.19.1");
  EXPECT_EQ(text_or_error(choose_fabric_quilt_loader(ModLoader::Quilt, loader_version::Latest{})),
            "0.30.0-beta.3");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("User-Agent"), "tallowmere/0.1.2");
}

// An Exact version is returned as given, a space or empty text included, without any list being
// fetched.
TEST_F(LoaderListFetch, ExactVersionAsksNothing) {
  EXPECT_EQ(text_or_error(choose_fabric_quilt_loader(ModLoader::Fabric, loader_version::Exact{"0.1 x"})),
            "0.1 x");
  EXPECT_EQ(text_or_error(choose_fabric_quilt_loader(ModLoader::Quilt, loader_version::Exact{""})), "");
  EXPECT_TRUE(server.requests().empty());
}

// A 500 status, an object in place of an array, an entry without "stable", a fractional build, a
// repeated key and a cut-off array must all come back as Network errors.
TEST_F(LoaderListFetch, EveryFailureOfTheListIsNetwork) {
  const FakeResponse replies[] = {
      {.status = 500, .body = "[]"},
      {.body = R"({"separator":".","build":1,"maven":"m","version":"1","stable":true})"},
      {.body = R"([{"separator":".","build":1,"maven":"m","version":"1"}])"},
      {.body = R"([{"separator":".","build":1.5,"maven":"m","version":"1","stable":true}])"},
      {.body = R"([{"separator":".","build":1,"maven":"m","version":"1","stable":true,"stable":true}])"},
      {.body = "[{"},
  };
  for (const auto& reply : replies) {
    // Clearing the server before each reply leaves only that reply's route to answer.
    server.reset();
    serve_fabric_list(reply);
    auto list = fetch_fabric_loaders();
    ASSERT_FALSE(list) << reply.body;
    EXPECT_TRUE(std::holds_alternative<core_error::Network>(list.error())) << list.error().diagnostic();
  }
}

// The game and loader versions go into the path verbatim, so a space and a plus stay unescaped.
TEST(FabricQuiltProfileUrl, UnderEachServiceWithTheTextsUnescaped) {
  testing::service_server();
  const auto& endpoints = service_endpoints();
  EXPECT_EQ(fabric_quilt_profile_url(ModLoader::Fabric, "1.21", "0.15.11"),
            endpoints.fabric_meta + "/v2/versions/loader/1.21/0.15.11/profile/json");
  EXPECT_EQ(fabric_quilt_profile_url(ModLoader::Quilt, "1.20 pre", "0.2+x"),
            endpoints.quilt_meta + "/v3/versions/loader/1.20 pre/0.2+x/profile/json");
}

}  // namespace
}  // namespace launch_core
