/*
 * Tests read_manifest, which parses and validates manifest text, together with its compact JSON
 * writer, loader_kind_name and choose_client_id. Successful reads are checked through page_json,
 * so each expectation pins both the defaults filled in and the key order the page receives.
 * Failures go through manifest_failure, which asserts the Manifest error variant and returns its
 * display text. The cases cover JSON shape errors, HTML pages, and validation rules in the order
 * they are applied.
 */
#include "manifest/manifest.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "auth/client_id.hpp"
#include "manifest/fetch.hpp"

namespace launcher {
namespace {

namespace json = launch_core::json;

// Serialises a manifest as compact JSON, the form the page is given; comparing the whole string
// fixes key order and every default value.
std::string page_json(const Manifest& manifest) {
  std::string out;
  json::write_compact(out, manifest);
  return out;
}

// The text of a read that must fail with a Manifest error.
std::string manifest_failure(std::string_view text) {
  auto manifest = read_manifest(text);
  // An accepted text returns a marker rather than an error text, so the comparison fails readably
  // instead of calling error() on a success.
  if (manifest) return "(accepted)";
  EXPECT_TRUE(std::holds_alternative<app_error::Manifest>(manifest.error())) << manifest.error().diagnostic();
  return manifest.error().display();
}

// Uses every known field, some values with surrounding spaces, quotes and newlines, plus unknown
// keys at three levels, to show what is kept and what is dropped.
constexpr std::string_view full_manifest = R"({
  "manifestVersion": 1,
  "launcher": {"version": "1.2.0", "downloadUrl": "https://d.example/dl", "message": "Mise à jour"},
  "auth": {"azureClientId": "0a1b-2c3d"},
  "minecraft": {"version": "1.20.1", "loader": {"kind": "fabric", "version": "0.15.7"}},
  "server": {"host": " play.example.org ", "port": 25566, "name": "Thornvale"},
  "ui": {
    "backgroundUrl": "https://d.example/bg.png",
    "news": "Bienvenue \"à\" tous\n",
    "theme": "dark",
    "ad": {"enabled": false, "imageUrl": "https://d.example/ad.png", "title": "T", "description": "D",
           "url": "https://shop.example/"}
  },
  "java": {"defaultMaxRamMb": 6144, "minimumRamMb": 3072, "extraJvmArgs": ["-XX:+UseG1GC", "-Da=b c"]},
  "mods": [{"path": "mods/a.jar", "url": "https://d.example/a.jar", "sha1": "ABCDEF", "size": 12,
            "overwrite": "if-missing", "required": true}],
  "files": [{"path": "config/b.txt"}],
  "extra": {"anything": [1, 2]}
})";

// The files entry gives only a path, yet the output shows url, sha1 and size as null and overwrite
// as "always": an omitted entry field gets its default rather than being left out.
TEST(Manifest, FullDocumentReachesThePageInDeclaredOrder) {
  auto manifest = read_manifest(full_manifest);
  ASSERT_TRUE(manifest) << manifest.error().diagnostic();

  // Unknown keys ("theme", "required", "extra") are dropped; nothing is trimmed.
  EXPECT_EQ(
      page_json(*manifest),
      R"({"manifestVersion":1,)"
      R"("launcher":{"version":"1.2.0","downloadUrl":"https://d.example/dl","message":"Mise à jour"},)"
      R"("auth":{"azureClientId":"0a1b-2c3d"},)"
      R"("minecraft":{"version":"1.20.1","loader":{"kind":"fabric","version":"0.15.7"}},)"
      R"("server":{"host":" play.example.org ","port":25566,"name":"Thornvale"},)"
      R"("ui":{"backgroundUrl":"https://d.example/bg.png","news":"Bienvenue \"à\" tous\n",)"
      R"("ad":{"enabled":false,"imageUrl":"https://d.example/ad.png","title":"T","description":"D",)"
      R"("url":"https://shop.example/"}},)"
      R"("java":{"defaultMaxRamMb":6144,"minimumRamMb":3072,"extraJvmArgs":["-XX:+UseG1GC","-Da=b c"]},)"
      R"("mods":[{"path":"mods/a.jar","url":"https://d.example/a.jar","sha1":"ABCDEF","size":12,)"
      R"("overwrite":"if-missing"}],)"
      R"("files":[{"path":"config/b.txt","url":null,"sha1":null,"size":null,"overwrite":"always"}]})");

  // What the page receives is itself a manifest equal to the one read.
  auto again = read_manifest(page_json(*manifest));
  ASSERT_TRUE(again) << again.error().diagnostic();
  EXPECT_EQ(*again, *manifest);
}

TEST(Manifest, SmallestDocumentGetsEveryDefault) {
  // Only manifestVersion, the game version and the server host are required. Every other field
  // takes a default, such as port 25565, loader kind vanilla and 4096 and 2048 MB of memory.
  auto manifest =
      read_manifest(R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})");
  ASSERT_TRUE(manifest) << manifest.error().diagnostic();
  EXPECT_EQ(
      page_json(*manifest),
      R"({"manifestVersion":1,"launcher":{"version":null,"downloadUrl":null,"message":null},)"
      R"("auth":{"azureClientId":null},"minecraft":{"version":"1.21","loader":{"kind":"vanilla","version":null}},)"
      R"("server":{"host":"h","port":25565,"name":null},"ui":{"backgroundUrl":null,"news":null,"ad":null},)"
      R"("java":{"defaultMaxRamMb":4096,"minimumRamMb":2048,"extraJvmArgs":[]},"mods":[],"files":[]})");
}

TEST(Manifest, ShapesThatAreAccepted) {
  // An empty card object is a card, enabled, with no texts.
  auto card = read_manifest(
      R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}, "ui": {"ad": {}}})");
  ASSERT_TRUE(card) << card.error().diagnostic();
  // Equal to a default AdInfo means every text is empty, while enabled defaults to true.
  EXPECT_EQ(card->ui.ad, AdInfo{});
  EXPECT_TRUE(card->ui.ad->enabled);

  // Records given as arrays of their values; port 0 is a port.
  auto arrays =
      read_manifest(R"({"manifestVersion": 1, "minecraft": ["1.21", ["neoforge"]], "server": ["h", 0]})");
  ASSERT_TRUE(arrays) << arrays.error().diagnostic();
  // The second element is the loader, itself an array holding only its kind, so its version stays
  // unset.
  EXPECT_EQ(arrays->minecraft, (MinecraftInfo{"1.21", {LoaderKind::NeoForge, std::nullopt}}));
  // The port 0 is kept as given, not replaced by the default port.
  EXPECT_EQ(arrays->server, (ServerInfo{"h", 0, std::nullopt}));
}

TEST(Manifest, UnreadableDocuments) {
  // Builds the smallest valid document with extra members added before its closing brace; the
  // doubled braces are fmt's escapes for literal ones.
  const auto doc = [](std::string_view extra) {
    return fmt::format(
        R"({{"manifestVersion": 1, "minecraft": {{"version": "1.21"}}, "server": {{"host": "h"}}{}}})",
        extra);
  };
  struct Case {
    std::string text;
    std::string message;
  };
  // Each message is the reader's own text inside the display wrapper, naming the place in dotted
  // and indexed form such as ui.ad.enabled or mods[0].overwrite. A null optional object is
  // refused, loader and overwrite names match case-sensitively, 70000 and -1 fall outside u16, and
  // 1.0 is refused where an integer is expected.
  const Case cases[] = {
      {R"({"minecraft": {"version": "1.21"}, "server": {"host": "h"}})",
       R"(missing field "manifestVersion")"},
      {R"({"manifestVersion": 1, "server": {"host": "h"}})", R"(missing field "minecraft")"},
      {doc(R"(, "launcher": null)"), "invalid type: found null, expected LauncherInfo at launcher"},
      {doc(R"(, "mods": null)"), "invalid type: found null, expected an array at mods"},
      {doc(R"(, "ui": {"ad": {"enabled": null}})"),
       "invalid type: found null, expected a boolean at ui.ad.enabled"},
      {R"({"manifestVersion": 1, "minecraft": {"version": "1.21", "loader": {"kind": "Fabric"}}, "server": {"host": "h"}})",
       R"(invalid value "Fabric", expected "vanilla", "fabric", "neoforge", "forge" or "quilt" at minecraft.loader.kind)"},
      {R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h", "port": 70000}})",
       "invalid type: found integer 70000, expected u16 at server.port"},
      {R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h", "port": -1}})",
       "invalid type: found integer -1, expected u16 at server.port"},
      {R"({"manifestVersion": 1.0, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})",
       "invalid type: found number 1.0, expected u32 at manifestVersion"},
      {doc(R"(, "mods": [{"path": "a.jar", "overwrite": "IfMissing"}])"),
       R"(invalid value "IfMissing", expected "always" or "if-missing" at mods[0].overwrite)"},
      {doc(R"(, "server": {"host": "x"})"), R"(duplicate field "server")"},
  };
  // The last case appends a second server member, so a duplicate key is refused rather than one
  // copy silently winning.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(manifest_failure(c.text),
              "Manifest du serveur invalide : manifest.json illisible (" + c.message + ")");
  }

  // Text that is not JSON at all: the parser's own words, which begin with the place.
  EXPECT_TRUE(
      manifest_failure(doc("") + " x")
          .starts_with(
              "Manifest du serveur invalide : manifest.json illisible (parse error at line 1, column 83:"));
  EXPECT_TRUE(manifest_failure("").starts_with(
      "Manifest du serveur invalide : manifest.json illisible (parse error at line 1, column 1:"));
}

TEST(Manifest, AnHtmlPageIsAMissingManifest) {
  // Each text begins, after any whitespace including Unicode spaces, with an angle bracket, and
  // each is reported as a missing manifest instead of a parse error.
  for (std::string_view text :
       {"<!DOCTYPE html><html><body>404</body></html>", " \r\n\t<html>", "\u00a0\u3000<p>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(manifest_failure(text),
              "Manifest du serveur invalide : le fichier manifest.json est introuvable sur le serveur");
  }
}

// Where possible each case breaks several rules at once, and the expected message is the earliest
// check: version first, then game version, then host, then paths, with mods checked before files.
TEST(Manifest, ValidationFailuresInOrder) {
  struct Doc {
    // Fields hold raw JSON fragments pasted unquoted into the text, so string values carry their
    // own quotes and escapes.
    std::string version = "1";
    std::string minecraft = R"("1.21")";
    std::string host = R"("h")";
    std::string mods = "[]";
    std::string files = "[]";
  };
  const auto text = [](const Doc& d) {
    return fmt::format(
        R"({{"manifestVersion": {}, "minecraft": {{"version": {}}}, "server": {{"host": {}}}, "mods": {}, "files": {}}})",
        d.version, d.minecraft, d.host, d.mods, d.files);
  };
  struct Case {
    Doc doc;
    std::string message;
  };
  const Case cases[] = {
      {{.version = "2"}, "version de manifest non supportée (2), mets le launcher à jour"},
      {{.version = "0", .minecraft = R"("")", .host = R"("")"},
       "version de manifest non supportée (0), mets le launcher à jour"},
      {{.minecraft = R"("")"}, "version de Minecraft manquante"},
      {{.minecraft = R"(" \t\u3000")", .host = R"("")"}, "version de Minecraft manquante"},
      {{.host = R"("\u00a0\u2028")"}, "adresse du serveur manquante"},
      {{.host = R"(" ")", .mods = R"([{"path": "../a.jar"}])"}, "adresse du serveur manquante"},
      {{.mods = R"([{"path": "a.jar"}, {"path": "a/../../b.jar"}])"}, "chemin non autorisé : a/../../b.jar"},
      {{.mods = R"([{"path": "   "}])", .files = R"([{"path": "/etc/a"}])"}, "chemin de fichier vide"},
      {{.mods = R"([{"path": "a.jar"}])", .files = R"([{"path": "/etc/a"}])"},
       "chemin absolu refusé : /etc/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.doc));
    EXPECT_EQ(manifest_failure(text(c.doc)), "Manifest du serveur invalide : " + c.message);
  }
}

TEST(Manifest, LoaderKindNames) {
  // Display names are capitalised, unlike the lowercase names the manifest itself accepts.
  EXPECT_EQ(loader_kind_name(LoaderKind::Vanilla), "Vanilla");
  EXPECT_EQ(loader_kind_name(LoaderKind::Fabric), "Fabric");
  EXPECT_EQ(loader_kind_name(LoaderKind::NeoForge), "NeoForge");
  EXPECT_EQ(loader_kind_name(LoaderKind::Forge), "Forge");
  EXPECT_EQ(loader_kind_name(LoaderKind::Quilt), "Quilt");
}

TEST(ChooseClientId, TheManifestsIdentifierUnlessBlank) {
  const auto with_id = [](std::optional<std::string> id) {
    Manifest manifest;
    manifest.auth.azureClientId = std::move(id);
    return std::optional(manifest);
  };
  // A non-blank identifier is returned as given, surrounding spaces included; only a blank one
  // falls back.
  EXPECT_EQ(choose_client_id(with_id("  4f1c-9a  ")), "  4f1c-9a  ");
  for (const auto& manifest :
       {with_id("   "), with_id(""), with_id(std::nullopt), std::optional<Manifest>()}) {
    // Blank, empty, absent and no manifest at all each give the built-in identifier.
    EXPECT_EQ(choose_client_id(manifest), THORNVALE_MICROSOFT_CLIENT_ID);
  }
}

}  // namespace
}  // namespace launcher
