/*
 * Tests the ad card and player skin pictures, which are fetched from the fake service server and
 * answered as base64 data URLs. ad_image_url decides whether the cached manifest has a card to
 * show, and ad_image downloads it. player_skin finds the stored account, reads the skin address
 * from its profile, then downloads the skin.
 */
#include "commands/pictures.hpp"

#include <gtest/gtest.h>

#include "reply_test_support.hpp"
#include "service_endpoints.hpp"
#include "store_test_support.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

using namespace std::string_literals;
using launch_core::ServiceEndpoints;

const std::string kPng = "\x89PNG\r\n\x1a\nx"s;  // Base64: iVBORw0KGgp4

// Builds the smallest manifest these tests need, differing only in its ad card.
Manifest manifest_with_card(std::optional<AdInfo> card) {
  return {
      .manifestVersion = 1, .minecraft = {.version = "1.21"}, .server = {.host = "h"}, .ui = {.ad = card}};
}

// Cards that are missing, disabled, or whose URL is empty or only whitespace (including a no-break
// space) yield nothing; any other URL is returned as given, surrounding spaces included.
TEST(AdImageUrl, OnlyAnEnabledCardWithAPictureIsShown) {
  const std::pair<std::optional<Manifest>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {manifest_with_card(std::nullopt), std::nullopt},
      {manifest_with_card(AdInfo{}), std::nullopt},
      {manifest_with_card(AdInfo{.enabled = false, .imageUrl = "https://x/a.png"}), std::nullopt},
      {manifest_with_card(AdInfo{.imageUrl = ""}), std::nullopt},
      {manifest_with_card(AdInfo{.imageUrl = " \t\u00a0"}), std::nullopt},
      {manifest_with_card(AdInfo{.imageUrl = "https://x/a.png"}), "https://x/a.png"},
      {manifest_with_card(AdInfo{.imageUrl = " https://x/a.png "}), " https://x/a.png "},
  };
  for (const auto& [manifest, url] : cases) EXPECT_EQ(ad_image_url(manifest), url) << url.value_or("(none)");
}

// state is declared after data because it is built from the scratch directory's path.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override { server.reset(); }

  AppResult<std::string> ad() {
    return reply_test::replied<std::string>([&](auto reply) { ad_image(state, runtime, std::move(reply)); });
  }
  AppResult<std::string> skin() {
    return reply_test::replied<std::string>(
        [&](auto reply) { player_skin(state, runtime, std::move(reply)); });
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir data;
  AppState state{data.path()};
  shell::Runtime runtime{1, 1};
};

TEST_F(Pictures, AdImageShowsOnlyTheCachedManifestsCard) {
  auto none = ad();
  ASSERT_FALSE(none);
  // With nothing cached there is no card, so an Other error answers.
  EXPECT_EQ(none.error().diagnostic(), R"(Other("aucune image de publicité à afficher"))");

  server.route("GET", "/ads/card.png", testing::FakeResponse{.body = kPng});
  // The card's image must come from the cached manifest; the fake server serves kPng at that path.
  store_manifest(state.manifest_cache, manifest_with_card(AdInfo{.imageUrl = server.url("/ads/card.png")}));
  EXPECT_EQ(ad(), "data:image/png;base64,iVBORw0KGgp4");

  // The picture's address goes to the download unchanged, surrounding spaces and all.
  store_manifest(state.manifest_cache,
                 manifest_with_card(AdInfo{.imageUrl = " " + server.url("/ads/card.png")}));
  // With a leading space the address no longer starts with https, so the download refuses it.
  auto spaced = ad();
  ASSERT_FALSE(spaced);
  EXPECT_EQ(spaced.error().display(), "l'image doit être servie en HTTPS");
}

TEST_F(Pictures, PlayerSkinIsTheStoredPlayers) {
  auto nobody = skin();
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().display(), "Erreur de connexion Microsoft : aucun compte connecté");

  store_test::write_file(data / "account.json",
                         R"({"uuid": "0a1b2c3d-4e5f", "username": "Alex", "refreshToken": "t"})");
  // The skin address points back at the fake server under the textures prefix, so the download
  // stays local.
  const auto skin_url = fmt::format("https://127.0.0.1:{}{}/texture/abc", server.port(),
                                    testing::service_prefix(&ServiceEndpoints::textures));
  const auto payload = R"({"textures":{"SKIN":{"url":")" + skin_url + R"("}}})";
  // The profile is looked up by the stored uuid with its dashes removed, for example 0a1b2c3d-4e5f
  // becoming 0a1b2c3d4e5f. Its textures property carries the base64-encoded JSON that holds the
  // SKIN url.
  server.route(
      "GET",
      testing::service_prefix(&ServiceEndpoints::session_server) + "/session/minecraft/profile/0a1b2c3d4e5f",
      testing::FakeResponse{.body = R"({"properties":[{"name":"textures","value":")" +
                                    base64_encode(payload) + R"("}]})"});
  server.route("GET", testing::service_prefix(&ServiceEndpoints::textures) + "/texture/abc",
               testing::FakeResponse{.body = kPng});

  EXPECT_EQ(skin(), "data:image/png;base64,iVBORw0KGgp4");
}

}  // namespace
}  // namespace launcher
