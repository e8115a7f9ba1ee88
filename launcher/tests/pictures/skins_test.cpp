/*
 * Tests fetch_player_skin. It fetches the player's public profile from the session server on every
 * call, base64-decodes its "textures" property, and keeps the SKIN address only when it points at
 * the texture server. The skin is fetched over HTTPS and cached as a PNG under cache/skins, named
 * by sha1 of the HTTPS address plus ".png", and returned as a data URL. The fixture builds profile
 * and skin paths from the fake server's port and the service prefixes, and the Refusals table maps
 * each bad input to its AppError variant and text. skin_texture_url, the address filter, is also
 * checked on its own.
 */
#include "pictures/skins.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>

#include "image_cache_test_support.hpp"
#include "service_endpoints.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

using namespace std::string_literals;
using launch_core::ServiceEndpoints;
using testing::FakeResponse;
using namespace image_cache_test;

const std::string kPng = "\x89PNG\r\n\x1a\nskin"s;  // Base64: iVBORw0KGgpza2lu
// The same id with and without dashes; the profile path always uses the undashed form, which the
// second fetch below shows by asking for the same path.
const std::string kPlayer = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
const std::string kPlayerId = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

// A public profile whose "textures" property carries `payload`, as the session server sends it.
std::string profile_with_payload(std::string_view payload) {
  // Places the base64 of payload in the "textures" property, in the shape the session server
  // sends.
  return R"({"id":"0a1b2c3d4e5f60718293a4b5c6d7e8f9","name":"Alex","properties":[)"
         R"({"name":"textures","value":")" +
         base64_encode(payload) + R"(","signature":"c2ln"}]})";
}

std::string profile_with_skin(std::string_view url) {
  // Besides the SKIN address, the payload carries model metadata and a CAPE entry, neither of
  // which the fetch needs.
  return profile_with_payload(R"({"timestamp":1,"profileName":"Alex","textures":{"SKIN":{"url":")" +
                              std::string(url) + R"(","metadata":{"model":"slim"}},"CAPE":{"url":"x"}}})");
}

class PlayerSkin : public ::testing::Test {
 protected:
  void SetUp() override { server.reset(); }

  // Where the texture server keeps a skin, as an address over `scheme`.
  std::string skin_url(std::string_view scheme, std::string_view name = "texture/5kin") const {
    return fmt::format("{}://127.0.0.1:{}{}/{}", scheme, server.port(), textures_prefix, name);
  }
  std::string skin_path(std::string_view name = "texture/5kin") const {
    return fmt::format("{}/{}", textures_prefix, name);
  }
  std::filesystem::path cache_file(std::string_view https_url) const {
    // Named after the HTTPS form of the address, even when the profile gave an http one.
    return data / "cache" / "skins" / (sha1_of(https_url) + ".png");
  }

  void serve_profile(FakeResponse response) { server.route("GET", profile_path, std::move(response)); }
  void serve_skin(FakeResponse response) { server.route("GET", skin_path(), std::move(response)); }

  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    // Paths in the order the server received them.
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  // server is declared first, so service_server() has run before the prefixes are read;
  // SkinTextureUrl makes the same call first.
  const std::string textures_prefix = testing::service_prefix(&ServiceEndpoints::textures);
  const std::string profile_path =
      testing::service_prefix(&ServiceEndpoints::session_server) + "/session/minecraft/profile/" + kPlayerId;
  testing::ScratchDir data;
};

TEST_F(PlayerSkin, DownloadsOnceThenAnswersFromTheCache) {
  serve_profile({.body = profile_with_skin(skin_url("https"))});
  serve_skin({.body = kPng});

  auto first = fetch_player_skin(data.path(), kPlayer);

  ASSERT_TRUE(first) << first.error().diagnostic();
  EXPECT_EQ(*first, "data:image/png;base64,iVBORw0KGgpza2lu");
  EXPECT_EQ(read_file(cache_file(skin_url("https"))), kPng);
  EXPECT_EQ(requested_paths(), (std::vector{profile_path, skin_path()}));
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "ThornvaleLauncher/1.1.0");

  // The profile is asked again, since it names the current skin; the image is not.
  auto second = fetch_player_skin(data.path(), kPlayerId);
  ASSERT_TRUE(second) << second.error().diagnostic();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(requested_paths(), (std::vector{profile_path, skin_path(), profile_path}));
}

TEST_F(PlayerSkin, PlainHttpSkinIsFetchedOverHttpsAndCachedUnderThatAddress) {
  // An http address at the texture server is fetched over HTTPS and cached under that HTTPS
  // address.
  serve_profile({.body = profile_with_skin(skin_url("http"))});
  serve_skin({.body = kPng});

  auto skin = fetch_player_skin(data.path(), kPlayer);

  ASSERT_TRUE(skin) << skin.error().diagnostic();
  EXPECT_TRUE(std::filesystem::exists(cache_file(skin_url("https"))));
}

TEST_F(PlayerSkin, ACachedFileIsTrustedByItsSignatureAlone) {
  serve_profile({.body = profile_with_skin(skin_url("https"))});
  serve_skin({.body = kPng});

  // Damaged past the signature: still answered as it is, with no download.
  const auto damaged = "\x89PNG\r\n\x1a\n?"s;
  put_file(cache_file(skin_url("https")), damaged);
  auto skin = fetch_player_skin(data.path(), kPlayer);
  ASSERT_TRUE(skin) << skin.error().diagnostic();
  EXPECT_EQ(*skin, "data:image/png;base64," + base64_encode(damaged));
  EXPECT_EQ(requested_paths(), std::vector{profile_path});

  // Wrong first bytes: downloaded again and replaced.
  put_file(cache_file(skin_url("https")), "\x89PNG\r\n");
  skin = fetch_player_skin(data.path(), kPlayer);
  ASSERT_TRUE(skin) << skin.error().diagnostic();
  EXPECT_EQ(*skin, "data:image/png;base64,iVBORw0KGgpza2lu");
  EXPECT_EQ(read_file(cache_file(skin_url("https"))), kPng);
}

TEST_F(PlayerSkin, ASkinOfExactlyTheLimitIsAccepted) {
  serve_profile({.body = profile_with_skin(skin_url("https"))});
  // Exactly 512 KiB passes; one byte more is refused as not a valid PNG.
  const std::string largest = kPng + std::string(512 * 1024 - kPng.size(), 'x');
  serve_skin({.body = largest});

  auto skin = fetch_player_skin(data.path(), kPlayer);

  ASSERT_TRUE(skin) << skin.error().diagnostic();
  EXPECT_EQ(read_file(cache_file(skin_url("https"))), largest);
}

struct Refusal {
  std::string name;
  std::string player = kPlayer;
  FakeResponse profile{};
  // By default the skin is served correctly, so a case only fails where it changes the profile or
  // the skin.
  FakeResponse skin{.body = kPng};
  std::string text;
  // The variant's index in AppError.
  std::size_t variant;
};

// Positions of the alternatives in AppError; if those alternatives are reordered, these numbers
// must change with them.
constexpr std::size_t kNetwork = 0, kFormat = 2, kOther = 7;

TEST_F(PlayerSkin, Refusals) {
  // Builds a payload that holds only textures.SKIN.url; the doubled braces in the format are
  // literal braces.
  const auto at_texture_server = [](std::string_view payload_skin) {
    return FakeResponse{.body = profile_with_payload(
                            fmt::format(R"({{"textures":{{"SKIN":{{"url":"{}"}}}}}})", payload_skin))};
  };
  const auto good = FakeResponse{.body = profile_with_skin(skin_url("https"))};
  const std::string not_png = "Données invalides : le skin téléchargé n'est pas une image PNG valide";
  const std::string no_skin = "ce compte n'a pas de skin personnalisé";
  const std::string no_textures = "aucune texture sur ce profil";
  // An id with no letters or digits is refused before any request. The base64 must be padded,
  // contain no whitespace and have no unused bits set. A null "textures" is a format error whose
  // text is not checked. A SKIN address at any other host, at a host that merely starts with the
  // texture host, or with its scheme in capitals counts as no skin.
  const std::vector<Refusal> cases = {
      {.name = "id without letters or digits",
       .player = "-{}-é-",
       .text = "identifiant de joueur invalide",
       .variant = kOther},
      {.name = "profile missing",
       .profile = {.status = 404},
       .text = "Erreur réseau : profil public indisponible (404)",
       .variant = kNetwork},
      {.name = "no properties key",
       .profile = {.body = R"({"id":"x","name":"Alex"})"},
       .text = no_textures,
       .variant = kOther},
      {.name = "empty properties",
       .profile = {.body = R"({"properties":[]})"},
       .text = no_textures,
       .variant = kOther},
      {.name = "textures named in capitals",
       .profile = {.body = R"({"properties":[{"name":"Textures","value":"e30="}]})"},
       .text = no_textures,
       .variant = kOther},
      {.name = "padding left out",
       .profile = {.body = R"({"properties":[{"name":"textures","value":"e30"}]})"},
       .text = "Données invalides : textures illisibles (invalid length 3)",
       .variant = kFormat},
      {.name = "white space in the value",
       .profile = {.body = R"({"properties":[{"name":"textures","value":"e3\n0"}]})"},
       .text = "Données invalides : textures illisibles (invalid symbol 0x0a at offset 2)",
       .variant = kFormat},
      {.name = "unused bits set",
       .profile = {.body = R"({"properties":[{"name":"textures","value":"e31="}]})"},
       .text = "Données invalides : textures illisibles (invalid last symbol 0x31 at offset 2)",
       .variant = kFormat},
      {.name = "textures null",
       .profile = {.body = profile_with_payload(R"({"textures":null})")},
       .text = "",
       .variant = kFormat},
      {.name = "no textures key",
       .profile = {.body = profile_with_payload(R"({"profileName":"Alex"})")},
       .text = no_skin,
       .variant = kOther},
      {.name = "cape only",
       .profile = {.body = profile_with_payload(R"({"textures":{"CAPE":{"url":"x"}}})")},
       .text = no_skin,
       .variant = kOther},
      {.name = "skin null",
       .profile = {.body = profile_with_payload(R"({"textures":{"SKIN":null}})")},
       .text = no_skin,
       .variant = kOther},
      {.name = "another host",
       .profile = at_texture_server("http://textures.example.org/texture/5kin"),
       .text = no_skin,
       .variant = kOther},
      {.name = "texture host as a prefix of another",
       .profile = at_texture_server(fmt::format("https://127.0.0.1:{}.example.org/x", server.port())),
       .text = no_skin,
       .variant = kOther},
      {.name = "scheme in capitals",
       .profile = at_texture_server(skin_url("HTTPS")),
       .text = no_skin,
       .variant = kOther},
      {.name = "skin missing",
       .profile = good,
       .skin = {.status = 404},
       .text = "Erreur réseau : skin indisponible (404)",
       .variant = kNetwork},
      {.name = "one byte over the limit",
       .profile = good,
       .skin = {.body = kPng + std::string(512 * 1024 + 1 - kPng.size(), 'x')},
       .text = not_png,
       .variant = kFormat},
      {.name = "seven bytes",
       .profile = good,
       .skin = {.body = kPng.substr(0, 7)},
       .text = not_png,
       .variant = kFormat},
      {.name = "a JPEG",
       .profile = good,
       .skin = {.body = "\xff\xd8\xff\xe0 JFIF"s},
       .text = not_png,
       .variant = kFormat},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    // Reset on each case so that one case's routes and requests do not carry over to the next.
    server.reset();
    serve_profile(refusal.profile);
    serve_skin(refusal.skin);

    auto skin = fetch_player_skin(data.path(), refusal.player);

    ASSERT_FALSE(skin);
    EXPECT_EQ(skin.error().index(), refusal.variant) << skin.error().diagnostic();
    // An empty text means only the variant is checked.
    if (!refusal.text.empty()) {
      EXPECT_EQ(skin.error().display(), refusal.text);
    }
    // No refusal may leave a cache file behind.
    EXPECT_FALSE(std::filesystem::exists(cache_file(skin_url("https"))));
  }
}

TEST_F(PlayerSkin, AProfileThatIsNotJsonIsANetworkFailure) {
  // An id without a profile is answered 204: a success whose empty body cannot be read.
  for (const auto& response : {FakeResponse{.status = 204}, FakeResponse{.body = "<html>"}}) {
    serve_profile(response);
    auto skin = fetch_player_skin(data.path(), kPlayer);
    ASSERT_FALSE(skin);
    EXPECT_TRUE(std::holds_alternative<app_error::Network>(skin.error())) << skin.error().diagnostic();
  }
}

// The profile is read at every start with a stored account. Far past the ceiling of a document,
// announced or sent without a length, it is refused there: neither held nor waited for to its end.
TEST_F(PlayerSkin, AProfilePastTheDocumentCeilingIsRefusedThere) {
  // Twice the ceiling, sent once with its length declared and once as repeated 64 KiB pieces with
  // no length.
  constexpr std::uint64_t kSent = 2 * launch_core::kDocumentCeiling;
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"announced", {.body = std::string(kSent, ' ')}},
      {"unannounced", {.body = std::string(65536, ' '), .repeat_to = kSent}},
  };
  for (auto [name, response] : cases) {
    SCOPED_TRACE(name);
    server.reset();
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    serve_profile(response);
    serve_skin({.body = kPng});

    auto skin = fetch_player_skin(data.path(), kPlayer);

    ASSERT_FALSE(skin);
    EXPECT_TRUE(std::holds_alternative<app_error::Network>(skin.error())) << skin.error().diagnostic();
    EXPECT_TRUE(skin.error().display().starts_with("Erreur réseau : the response")) << skin.error().display();
    // At most the ceiling and what the connection's buffers took.
    EXPECT_LT(*response.body_sent, launch_core::kDocumentCeiling + kSent / 4);
    // The skin is never requested once the profile is refused.
    EXPECT_EQ(requested_paths(), std::vector{profile_path});
  }
}

// A skin far past its 512 KiB, announced, sent without a length or without end, is refused as
// soon as that shows rather than read to its end first.
TEST_F(PlayerSkin, ASkinPastTheLimitIsRefusedWithoutReadingItToTheEnd) {
  // Unlike the ad picture, an oversized skin is reported with the not-PNG text rather than with a
  // size.
  const ShortRequestBound bounded;
  constexpr std::uint64_t kSent = 64 * 1024 * 1024;
  const std::string piece = kPng + std::string(65536 - kPng.size(), 'x');
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"announced", {.body = kPng + std::string(kSent - kPng.size(), 'x')}},
      {"unannounced", {.body = piece, .repeat_to = kSent}},
      {"without end", {.body = piece, .repeat_to = std::numeric_limits<std::uint64_t>::max()}},
  };
  for (auto [name, response] : cases) {
    SCOPED_TRACE(name);
    server.reset();
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    serve_profile({.body = profile_with_skin(skin_url("https"))});
    serve_skin(response);

    auto skin = fetch_player_skin(data.path(), kPlayer);

    ASSERT_FALSE(skin);
    EXPECT_EQ(skin.error().display(),
              "Données invalides : le skin téléchargé n'est pas une image PNG valide");
    EXPECT_LT(*response.body_sent, kSent / 4);
    EXPECT_FALSE(std::filesystem::exists(cache_file(skin_url("https"))));
  }
}

TEST(SkinTextureUrl, KeepsOnlyTheTextureServer) {
  testing::service_server();
  const auto host = std::string(launch_core::endpoint_host(launch_core::service_endpoints().textures));
  // nullopt stays nullopt. An https or http address at the exact host followed by '/' is kept,
  // with http turned into https. A bare host, the host as a prefix of another, the host before
  // '@', the host inside the path, a scheme in capitals, another scheme, a scheme-relative address
  // and an empty string all give nothing.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"https://" + host + "/texture/ab", "https://" + host + "/texture/ab"},
      {"http://" + host + "/texture/ab", "https://" + host + "/texture/ab"},
      {"http://" + host + "/", "https://" + host + "/"},
      {"https://" + host, std::nullopt},
      {"https://" + host + ".evil.example/x", std::nullopt},
      {"https://" + host + "@evil.example/x", std::nullopt},
      {"https://evil.example/" + host + "/x", std::nullopt},
      {"HTTP://" + host + "/x", std::nullopt},
      {"ftp://" + host + "/x", std::nullopt},
      {"//" + host + "/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(skin_texture_url(url), expected) << url.value_or("(none)");
}

}  // namespace
}  // namespace launcher
