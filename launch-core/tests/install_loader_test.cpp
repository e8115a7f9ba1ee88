/*
 * Tests install_loader against fake services on a shared test server. SetUp routes a small but
 * complete vanilla 1.21: a manifest, the version document, the client jar, one library, an asset
 * index and one asset object; each test adds routes for the loader services it needs. install runs
 * install_loader on a scratch root and records every InstallEvent. Tests compare that full
 * sequence with lists built by fresh_vanilla_events, vanilla_again_events and loader_events,
 * joined in install order, then read the files written and count requests per path to tell what
 * was fetched again from what was reused.
 */
#include "loaders/install_loader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core_result_text.hpp"
#include "fake_installer.hpp"
#include "io/hash.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/lowered_file_ceiling.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "version_json.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using install_event::Finished;
using install_event::Skipped;
using install_event::Started;
using test_text::error_of;
using test_text::text_or_error;
using testing::FakeResponse;

using ::testing::sha1_of;

// The form a parsed version is saved in; tests compare files on disk with it rather than with the
// fetched text.
std::string written_form(const VersionJson& version) {
  std::string text;
  write_version_json(version, text);
  return text;
}

// Contents of the fake files; their sha1_of values are put into the documents, so each download
// checks against them.
const std::string kClientJar = "client jar bytes";
const std::string kVanillaLibrary = "vanilla library bytes";
const std::string kAssetObject = "asset object bytes";
const std::string kLoaderLibrary = "loader library bytes";

// A small but complete Minecraft 1.21 on the fake Mojang services (client, one library, an asset
// index with one object), and the loader services beside it.
class InstallLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is shared by every test, so it is reset before the routes are added and
    // requests_to counts only this test's requests.
    server.reset();
    const std::string asset_hash = sha1_of(kAssetObject);
    // The index lists one object, icons/a.png, by hash and size, and the version document below
    // carries the index's own sha1 and size.
    const std::string asset_index = fmt::format(
        R"({{"objects":{{"icons/a.png":{{"hash":"{}","size":{}}}}}}})", asset_hash, kAssetObject.size());
    // notAVersionKey is an extra key, so a saved document equal to written_form of the parsed one
    // shows the file is the written form and not the fetched text.
    vanilla_json = fmt::format(
        R"({{"id":"1.21","type":"release","mainClass":"net.minecraft.client.main.Main","assets":"17",
            "downloads":{{"client":{{"sha1":"{}","size":{},"url":"{}"}}}},
            "libraries":[{{"name":"com.example:vanilla-lib:1","downloads":{{"artifact":{{
              "path":"com/example/vanilla-lib/1/vanilla-lib-1.jar","url":"{}","sha1":"{}","size":{}}}}}}}],
            "assetIndex":{{"id":"17","sha1":"{}","size":{},"totalSize":{},"url":"{}"}},
            "notAVersionKey":true}})",
        sha1_of(kClientJar), kClientJar.size(), server.url("/files/client.jar"),
        server.url("/files/vanilla-lib.jar"), sha1_of(kVanillaLibrary), kVanillaLibrary.size(),
        sha1_of(asset_index), asset_index.size(), kAssetObject.size(), server.url("/files/17.json"));
    // The manifest lists both 1.21 and "alias" with the same document URL, so installing "alias"
    // writes under versions/1.21 yet returns "alias".
    server.route("GET", prefix(&ServiceEndpoints::mojang_meta) + "/mc/game/version_manifest_v2.json",
                 FakeResponse{.body = fmt::format(R"({{"versions":[{{"id":"1.21","url":"{0}"}},
                                                   {{"id":"alias","url":"{0}"}}]}})",
                                                  server.url("/files/1.21.json"))});
    server.route("GET", "/files/1.21.json", FakeResponse{.body = vanilla_json});
    server.route("GET", "/files/client.jar", FakeResponse{.body = kClientJar});
    server.route("GET", "/files/vanilla-lib.jar", FakeResponse{.body = kVanillaLibrary});
    server.route("GET", "/files/17.json", FakeResponse{.body = asset_index});
    // Asset objects are served under the first two hex digits of their hash, then the whole hash.
    server.route(
        "GET", prefix(&ServiceEndpoints::mojang_resources) + "/" + asset_hash.substr(0, 2) + "/" + asset_hash,
        FakeResponse{.body = kAssetObject});
    server.route("GET", "/maven/net/example/loader/1/loader-1.jar", FakeResponse{.body = kLoaderLibrary});
  }

  // The route prefix on the test server for one ServiceEndpoints field.
  static std::string prefix(std::string ServiceEndpoints::*field) { return testing::service_prefix(field); }

  CoreResult<std::string> install(LoaderRequest request) {
    // Every event is kept in order in events, which tests clear between installs when only the
    // second one matters.
    return install_loader(root.path(), std::move(request),
                          [this](InstallEvent event) { events.push_back(std::move(event)); });
  }

  // The events of installing 1.21 into an empty root.
  static std::vector<InstallEvent> fresh_vanilla_events(const fs::path& root) {
    // Each downloaded file gives Started with its target path and then Finished; the index appears
    // once more as Skipped{false, ...} right after its own download, and the object lands under
    // assets/objects, its hash's first two digits, then the hash.
    return {
        Started{"client 1.21", root / "versions/1.21/1.21.jar"},
        Finished{"client 1.21"},
        Started{"com.example:vanilla-lib:1", root / "libraries/com/example/vanilla-lib/1/vanilla-lib-1.jar"},
        Finished{"com.example:vanilla-lib:1"},
        Started{"assets index 17", root / "assets/indexes/17.json"},
        Finished{"assets index 17"},
        Skipped{false, "assets index 17"},
        Started{"asset icons/a.png",
                root / "assets/objects" / sha1_of(kAssetObject).substr(0, 2) / sha1_of(kAssetObject)},
        Finished{"asset icons/a.png"}};
  }

  // The events of installing 1.21 again.
  static std::vector<InstallEvent> vanilla_again_events() {
    // On a second run every file is Skipped with false, the index twice, as in a fresh install.
    return {Skipped{false, "client 1.21"}, Skipped{false, "com.example:vanilla-lib:1"},
            Skipped{false, "assets index 17"}, Skipped{false, "assets index 17"},
            Skipped{false, "asset icons/a.png"}};
  }

  // The events of installing a loader version over an installed 1.21 whose one library of its
  // own, "net.example:loader:1", comes from the test's Maven folder.
  static std::vector<InstallEvent> loader_events(const fs::path& root, bool library_present) {
    // The loader library's path follows from its coordinates, net.example:loader:1 giving
    // net/example/loader/1/loader-1.jar, and only it is reported as Skipped with true when it is
    // already there.
    std::vector<InstallEvent> events{Skipped{false, "client 1.21"},
                                     Skipped{false, "com.example:vanilla-lib:1"}};
    if (library_present) {
      events.push_back(Skipped{true, "library net.example:loader:1"});
    } else {
      events.push_back(
          Started{"library net.example:loader:1", root / "libraries/net/example/loader/1/loader-1.jar"});
      events.push_back(Finished{"library net.example:loader:1"});
    }
    events.push_back(Skipped{false, "assets index 17"});
    events.push_back(Skipped{false, "assets index 17"});
    events.push_back(Skipped{false, "asset icons/a.png"});
    return events;
  }

  // a is taken by value, so the result is a copy of a followed by b.
  static std::vector<InstallEvent> joined(std::vector<InstallEvent> a, const std::vector<InstallEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // A loader version document over 1.21 with the one library of loader_events.
  std::string loader_version_json(std::string_view id) const {
    // The library has only a repository url, with no downloads and no size, so it is fetched from
    // the test's /maven/ folder by its coordinates; loaderOnlyKey plays the part notAVersionKey
    // plays for vanilla.
    return fmt::format(R"({{"id":"{}","inheritsFrom":"1.21","mainClass":"example.Main",
                          "libraries":[{{"name":"net.example:loader:1","url":"{}"}}],
                          "arguments":{{"game":["--loader"]}},"loaderOnlyKey":1}})",
                       id, server.url("/maven/"));
  }

  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  // Counts recorded requests whose path, query included, equals path exactly.
  std::size_t requests_to(std::string_view path) const {
    const auto paths = request_paths();
    return static_cast<std::size_t>(std::ranges::count(paths, path));
  }

  // A reference to one server that every test shares, so its state must be reset per test.
  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir root;
  std::string vanilla_json;
  std::vector<InstallEvent> events;
};

TEST_F(InstallLoaderTest, VanillaReturnsTheRequestedVersionText) {
  // The returned text is the id as requested, not the id the document carries.
  EXPECT_EQ(text_or_error(install({"alias", std::nullopt})), "alias");

  auto parsed = parse_version_json(vanilla_json);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(testing::read_file(root / "versions/1.21/1.21.json"), written_form(*parsed));
  EXPECT_EQ(testing::read_file(root / "versions/1.21/1.21.jar"), kClientJar);
  EXPECT_EQ(events, fresh_vanilla_events(root.path()));
}

TEST_F(InstallLoaderTest, VanillaAgainRefetchesTheDocumentAndSkipsEveryFile) {
  ASSERT_EQ(text_or_error(install({"1.21", std::nullopt})), "1.21");
  events.clear();
  ASSERT_EQ(text_or_error(install({"1.21", std::nullopt})), "1.21");
  EXPECT_EQ(events, vanilla_again_events());
  // The version document is fetched on each install, but the client jar only once, since a file
  // already present is skipped.
  EXPECT_EQ(requests_to("/files/1.21.json"), 2u);
  EXPECT_EQ(requests_to("/files/client.jar"), 1u);
}

TEST_F(InstallLoaderTest, UnknownMinecraftVersionFailsBeforeAnyEvent) {
  // 1.21.9 is not in the manifest, so the install fails with InvalidVersionId before any event and
  // before creating versions, even with a loader asked for.
  EXPECT_EQ(
      error_of(install({"1.21.9", std::pair(ModLoader::Fabric, LoaderVersion{loader_version::Latest{}})})),
      CoreError(core_error::InvalidVersionId{"1.21.9"}).diagnostic());
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(fs::exists(root / "versions"));
}

TEST_F(InstallLoaderTest, FabricLatestTakesTheFirstStableLoader) {
  const auto meta = prefix(&ServiceEndpoints::fabric_meta);
  // The first entry, 0.17.0, is not stable; Latest must pick 0.16.0, the only profile routed.
  server.route(
      "GET", meta + "/v2/versions/loader",
      FakeResponse{.body = R"([{"separator":".","build":2,"maven":"m","version":"0.17.0","stable":false},
                                        {"separator":".","build":1,"maven":"m","version":"0.16.0","stable":true}])"});
  server.route("GET", meta + "/v2/versions/loader/1.21/0.16.0/profile/json",
               FakeResponse{.body = loader_version_json("fabric-loader-0.16.0-1.21")});

  EXPECT_EQ(
      text_or_error(install({"1.21", std::pair(ModLoader::Fabric, LoaderVersion{loader_version::Latest{}})})),
      "fabric-loader-0.16.0-1.21");

  // The vanilla install runs in full first, then the loader's own steps.
  EXPECT_EQ(events, joined(fresh_vanilla_events(root.path()), loader_events(root.path(), false)));
  auto profile = parse_version_json(loader_version_json("fabric-loader-0.16.0-1.21"));
  ASSERT_TRUE(profile);
  const auto saved =
      testing::read_file(root / "versions/fabric-loader-0.16.0-1.21/fabric-loader-0.16.0-1.21.json");
  EXPECT_EQ(saved, written_form(*profile));
  // The extra key of the fetched profile is absent from the saved file.
  EXPECT_EQ(saved.find("loaderOnlyKey"), std::string::npos);
  EXPECT_EQ(testing::read_file(root / "libraries/net/example/loader/1/loader-1.jar"), kLoaderLibrary);
}

TEST_F(InstallLoaderTest, QuiltExactAsksForNoList) {
  server.route("GET", prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader/1.21/0.29.2/profile/json",
               FakeResponse{.body = loader_version_json("quilt-loader-0.29.2-1.21")});

  EXPECT_EQ(text_or_error(install(
                {"1.21", std::pair(ModLoader::Quilt, LoaderVersion{loader_version::Exact{"0.29.2"}})})),
            "quilt-loader-0.29.2-1.21");
  EXPECT_EQ(events, joined(fresh_vanilla_events(root.path()), loader_events(root.path(), false)));
  // An exact version builds the profile URL directly, so the loader list is never requested.
  EXPECT_EQ(requests_to(prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader"), 0u);
}

TEST_F(InstallLoaderTest, ProfileWithoutIdFailsAfterTheVanillaInstall) {
  // This list entry has no "stable" field, yet Latest picks it, since only its profile is routed
  // and the error below needs that profile.
  server.route(
      "GET", prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader",
      FakeResponse{.body = R"([{"separator":".","build":1,"maven":"m","version":"0.30.0-beta.3"}])"});
  server.route("GET",
               prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader/1.21/0.30.0-beta.3/profile/json",
               FakeResponse{.body = R"({"inheritsFrom":"1.21"})"});

  EXPECT_EQ(error_of(install({"1.21", std::pair(ModLoader::Quilt, LoaderVersion{loader_version::Latest{}})})),
            CoreError(core_error::MissingField{"loader profile", "id"}).diagnostic());
  // Vanilla completed before the profile was read, so its events stand and the loader added none.
  EXPECT_EQ(events, fresh_vanilla_events(root.path()));
}

// A loader's own files declare no size: its libraries without downloads and its installer. Sent
// without end, each is cut at the ceiling of such files, here lowered to 1 MiB, and the install
// fails with nothing of it kept, so that the next install fetches it again.
TEST_F(InstallLoaderTest, LoaderFilesWithoutADeclaredSizeStopAtTheCeiling) {
  constexpr std::uint64_t kCeiling = 1024 * 1024;
  // The ceiling stays lowered to 1 MiB for this test only.
  const testing::LoweredFileCeiling lowered(kCeiling);
  const std::string installer = prefix(&ServiceEndpoints::forge_maven) +
                                "/net/minecraftforge/forge/1.21-51.0.33/forge-1.21-51.0.33-installer.jar";
  server.route("GET", prefix(&ServiceEndpoints::quilt_meta) + "/v3/versions/loader/1.21/0.29.2/profile/json",
               FakeResponse{.body = loader_version_json("quilt-loader-0.29.2-1.21")});
  struct Case {
    std::string name;
    std::string route;
    LoaderRequest request;
    fs::path file;
  };
  const std::vector<Case> cases = {
      {"Quilt library",
       "/maven/net/example/loader/1/loader-1.jar",
       {"1.21", std::pair(ModLoader::Quilt, LoaderVersion{loader_version::Exact{"0.29.2"}})},
       "libraries/net/example/loader/1/loader-1.jar"},
      {"Forge installer",
       installer,
       {"1.21", std::pair(ModLoader::Forge, LoaderVersion{loader_version::Exact{"1.21-51.0.33"}})},
       "versions/.installers/forge-1.21-51.0.33-installer.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 64 KiB body repeated up to 64 times the ceiling, with a counter of the bytes the server
    // wrote.
    const FakeResponse endless{.body = std::string(65536, 'z'),
                               .body_sent = std::make_shared<std::atomic<std::size_t>>(0),
                               .repeat_to = 64 * kCeiling};
    server.route("GET", c.route, endless);

    auto result = install(c.request);

    ASSERT_FALSE(result);
    // The failure is core_error::Network, whose HTTP error is marked oversized.
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_TRUE(network->source.oversized) << network->source.message;
    // Fewer than 16 ceilings were written, so the download stopped near the ceiling rather than at
    // the 64 MiB end.
    EXPECT_LT(*endless.body_sent, 16 * kCeiling);
    // Nothing is left at the target, so the next install fetches the file again.
    EXPECT_FALSE(fs::exists(root / c.file));
  }
}

// The release and latest entries are for 1.21.1, so Latest for 1.21 cannot use them and resolves
// to 1.21-51.0.33, the one build routed in the test below.
constexpr std::string_view kForgeMetadata =
    "<metadata><versioning><release>1.21.1-52.0.8</release><latest>1.21.1-52.0.8</latest><versions>"
    "<version>1.21.1-52.0.8</version><version>1.21-51.0.33</version><version>1.21-51.0.30</version>"
    "<version>1.21-51.0.1</version></versions></versioning></metadata>";

TEST_F(InstallLoaderTest, ForgeRunsItsInstallerAndReusesTheJarTheSecondTime) {
  const std::string repository = prefix(&ServiceEndpoints::forge_maven) + "/net/minecraftforge/forge";
  const std::string jar_route = repository + "/1.21-51.0.33/forge-1.21-51.0.33-installer.jar";
  server.route("GET", repository + "/maven-metadata.xml", FakeResponse{.body = std::string(kForgeMetadata)});
  // The fake installer writes the given version document when run and logs each run under the
  // root.
  server.route("GET", jar_route,
               FakeResponse{.body = fake_installer::installer_jar(
                                        {.version_id = "1.21-forge-51.0.33",
                                         .version_json = loader_version_json("1.21-forge-51.0.33")})
                                        .bytes()});

  EXPECT_EQ(
      text_or_error(install({"1.21", std::pair(ModLoader::Forge, LoaderVersion{loader_version::Latest{}})})),
      "1.21-forge-51.0.33");
  EXPECT_EQ(events, joined(fresh_vanilla_events(root.path()), loader_events(root.path(), false)));
  const auto jar = root / "versions/.installers/forge-1.21-51.0.33-installer.jar";
  // Each run appends one line: the jar path, --installClient and the root, joined by "|".
  const std::string run_line = jar.string() + "|--installClient|" + root.path().string() + "\n";
  EXPECT_EQ(testing::read_file(root / "installer-runs.txt"), run_line);

  events.clear();
  EXPECT_EQ(text_or_error(install(
                {"1.21", std::pair(ModLoader::Forge, LoaderVersion{loader_version::Exact{"1.21-51.0.33"}})})),
            "1.21-forge-51.0.33");
  // The second install runs the installer again but fetches neither the jar nor the metadata,
  // which an exact version does not need.
  EXPECT_EQ(testing::read_file(root / "installer-runs.txt"), run_line + run_line);
  EXPECT_EQ(requests_to(jar_route), 1u);
  EXPECT_EQ(requests_to(repository + "/maven-metadata.xml"), 1u);
  // The loader library is now present, so it is Skipped with true.
  EXPECT_EQ(events, joined(vanilla_again_events(), loader_events(root.path(), true)));
}

// The repository answered an error page with status 200 once; the page, kept as the cached
// installer, must not fail every later install.
TEST_F(InstallLoaderTest, InstallerSavedAsAnErrorPageIsFetchedAgain) {
  const std::string jar_route = prefix(&ServiceEndpoints::forge_maven) +
                                "/net/minecraftforge/forge/1.21-51.0.33/forge-1.21-51.0.33-installer.jar";
  const auto jar = fake_installer::installer_jar({.version_id = "1.21-forge-51.0.33",
                                                  .version_json = loader_version_json("1.21-forge-51.0.33")})
                       .bytes();
  // Atomic because the route handler may run on the server's thread.
  std::atomic<int> served = 0;
  server.route("GET", jar_route, [&](const testing::RecordedRequest&) {
    // The first request gets an HTML page with status 200; every later one gets the real jar.
    if (served++ == 0) return FakeResponse{.body = "<html><body>Repository under maintenance</body></html>"};
    return FakeResponse{.body = jar};
  });
  const LoaderRequest request{
      "1.21", std::pair(ModLoader::Forge, LoaderVersion{loader_version::Exact{"1.21-51.0.33"}})};

  // The page saved as the installer makes the first install fail; the second fetches the jar again
  // and replaces the cached file.
  EXPECT_FALSE(install(request));
  EXPECT_EQ(text_or_error(install(request)), "1.21-forge-51.0.33");
  EXPECT_EQ(requests_to(jar_route), 2u);
  EXPECT_EQ(testing::read_file(root / "versions/.installers/forge-1.21-51.0.33-installer.jar"), jar);
}

// Latest for 1.21 must be 21.0.167, the last 21.0 entry; 21.1.248 is the release and latest of
// another line, and 21.0.0-beta comes earlier.
constexpr std::string_view kNeoForgeMetadata =
    "<metadata>\n  <versioning>\n    <latest>21.1.248</latest>\n    <release>21.1.248</release>\n    "
    "<versions>\n"
    "      <version>21.0.0-beta</version>\n      <version>21.0.166</version>\n      "
    "<version>21.0.167</version>\n"
    "      <version>21.1.248</version>\n    </versions>\n  </versioning>\n</metadata>\n";

class NeoForgeInstallTest : public InstallLoaderTest {
 protected:
  // The routed installer writes a version document with the id "neoforge-" followed by the
  // version.
  void serve_installer(const std::string& version) {
    const std::string id = "neoforge-" + version;
    server.route("GET", repository + "/" + version + "/neoforge-" + version + "-installer.jar",
                 FakeResponse{.body = fake_installer::installer_jar(
                                          {.version_id = id, .version_json = loader_version_json(id)})
                                          .bytes()});
  }

  // Routes of this repository are built from the neoforge_maven prefix and the releases path.
  const std::string repository =
      prefix(&ServiceEndpoints::neoforge_maven) + "/releases/net/neoforged/neoforge";
};

TEST_F(NeoForgeInstallTest, LatestForMinecraft121IsTheLast21_0Version) {
  server.route("GET", repository + "/maven-metadata.xml",
               FakeResponse{.body = std::string(kNeoForgeMetadata)});
  serve_installer("21.0.167");
  EXPECT_EQ(text_or_error(
                install({"1.21", std::pair(ModLoader::NeoForge, LoaderVersion{loader_version::Latest{}})})),
            "neoforge-21.0.167");
  EXPECT_EQ(events, joined(fresh_vanilla_events(root.path()), loader_events(root.path(), false)));
  EXPECT_TRUE(fs::is_regular_file(root / "versions/.installers/neoforge-21.0.167-installer.jar"));
}

TEST_F(NeoForgeInstallTest, ExactVersionSkipsTheMetadata) {
  serve_installer("21.9.1-beta");
  // A version with a suffix is taken as given, without consulting the metadata.
  EXPECT_EQ(text_or_error(install({"1.21", std::pair(ModLoader::NeoForge,
                                                     LoaderVersion{loader_version::Exact{"21.9.1-beta"}})})),
            "neoforge-21.9.1-beta");
  EXPECT_EQ(requests_to(repository + "/maven-metadata.xml"), 0u);
}

// Each case on a fresh root, as each needs an installer of its own under the same name.
TEST_F(InstallLoaderTest, ForgeFailures) {
  const std::string repository = prefix(&ServiceEndpoints::forge_maven) + "/net/minecraftforge/forge";
  struct Case {
    std::string name;
    std::string metadata;
    LoaderVersion version;
    fake_installer::Behaviour installer;
    CoreError expected;
    bool installer_ran;
  };
  // An installer that writes the version document the id expects.
  const fake_installer::Behaviour writes_version{.version_id = "1.21-forge-51.0.33",
                                                 .version_json = loader_version_json("1.21-forge-51.0.33")};
  // Without release the metadata fails before any run. With no 1.21 build, the version is not
  // found. An installer exiting with 1 has run and fails with that code. "51.0.33" has no dash, so
  // the installer runs and the id is refused only afterwards. The exact cases give empty metadata,
  // since they do not read it.
  const Case cases[] = {
      {"metadata without release",
       "<metadata><latest>1.21-51.0.33</latest><versions><version>1.21-51.0.33</version></versions></"
       "metadata>",
       loader_version::Latest{}, writes_version, core_error::MissingField{"maven metadata", "release"},
       false},
      {"no build for the Minecraft version",
       "<latest>1.21.1-52.0.8</latest><release>1.21.1-52.0.8</release><version>1.21.1-52.0.8</version>",
       loader_version::Latest{}, writes_version,
       core_error::LoaderVersionNotFound{ModLoader::Forge, "latest for Minecraft 1.21"}, false},
      {"installer exits with 1",
       "",
       loader_version::Exact{"1.21-51.0.33"},
       {.end = "1"},
       core_error::InstallerFailed{ModLoader::Forge, 1},
       true},
      {"version without a dash, found after the run", "", loader_version::Exact{"51.0.33"}, writes_version,
       core_error::InvalidVersionId{"51.0.33"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir case_root;
    server.route("GET", repository + "/maven-metadata.xml", FakeResponse{.body = c.metadata});
    const auto jar = fake_installer::installer_jar(c.installer).bytes();
    // The jar is routed under both version names, so whichever the case asks for is found.
    for (const auto* version : {"1.21-51.0.33", "51.0.33"}) {
      server.route("GET", fmt::format("{}/{}/forge-{}-installer.jar", repository, version, version),
                   FakeResponse{.body = jar});
    }
    // Each case installs into its own fresh root without recording events, so the fixture's events
    // and root stay untouched.
    auto result = install_loader(case_root.path(), {"1.21", std::pair(ModLoader::Forge, c.version)},
                                 ignore_install_event);
    EXPECT_EQ(error_of(result), c.expected.diagnostic());
    // Only a run writes the log, so its presence tells whether the installer ran.
    EXPECT_EQ(fs::exists(case_root / "installer-runs.txt"), c.installer_ran);
  }
}

TEST_F(InstallLoaderTest, InstallerThatWritesNoVersionFailsAsTheLoadDoes) {
  server.route("GET",
               prefix(&ServiceEndpoints::forge_maven) +
                   "/net/minecraftforge/forge/1.21-51.0.33/forge-1.21-51.0.33-installer.jar",
               FakeResponse{.body = fake_installer::installer_jar({}).bytes()});
  auto result =
      install({"1.21", std::pair(ModLoader::Forge, LoaderVersion{loader_version::Exact{"1.21-51.0.33"}})});
  ASSERT_FALSE(result);
  const auto* io = std::get_if<core_error::Io>(&result.error());
  ASSERT_NE(io, nullptr) << result.error().diagnostic();
  EXPECT_EQ(io->source, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace launch_core
