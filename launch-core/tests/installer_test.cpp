/*
 * Tests install_version, which installs one version document under a game root: the client jar,
 * the libraries, the asset index and its objects. It also unpacks the macOS native jars into
 * versions/<id>/natives and reports each step as an InstallEvent. The InstallVersion fixture
 * builds a small version in SetUp, routes its files on the test HTTPS server, and records every
 * event as a line made by describe, so whole sequences compare. The tests check event order, a
 * second run without requests, that the arm64 rewrite comes first, jar versus id naming, and
 * absent parts. They also check that failures stop at their step without writing outside the root,
 * that a library without a checksum is kept only from a whole body, and that native_jars names
 * each jar once with its first library's exclusions.
 */
#include "installer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "io/hash.hpp"
#include "native_jars.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/zip_builder.hpp"
#include "unfollowed_answers.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using testing::FakeResponse;
using Natives = std::unordered_map<std::string, std::string>;

using ::testing::sha1_of;

// An event as one line, so that a whole sequence compares and prints readably.
std::string describe(const InstallEvent& event) {
  // Each alternative returns from its own if constexpr branch; a Skipped with if_missing set
  // prints "present", as the checksum-less "library ..." tasks do on a second run, and otherwise
  // "verified".
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, install_event::Started>) return "started " + e.label;
        if constexpr (std::is_same_v<E, install_event::Finished>) return "finished " + e.label;
        if constexpr (std::is_same_v<E, install_event::Skipped>) {
          return (e.if_missing ? "present " : "verified ") + e.label;
        }
      },
      event);
}

// A download that really happened: a started and a finished event with the same label.
std::vector<std::string> fetched(const std::string& label) {
  return {"started " + label, "finished " + label};
}

// Sorted paths of regular files relative to dir; empty when dir is absent, so folders that were
// never created can be checked too.
std::vector<std::string> files_below(const fs::path& dir) {
  std::vector<std::string> found;
  if (!fs::exists(dir)) return found;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (!item.is_directory()) found.push_back(fs::relative(item.path(), dir).string());
  }
  std::ranges::sort(found);
  return found;
}

// A small version served by the fake services: a client jar, a plain library, a library with a
// macOS native jar (found through "${arch}"), one disallowed on macOS, two fetched by their Maven
// coordinate, one with natives but no downloads, a second name for the native jar, and an asset
// index of four objects.
Library library(std::string name, std::optional<LibraryDownloads> downloads = std::nullopt,
                std::optional<Natives> natives = std::nullopt) {
  // Only name, downloads and natives are set; every other field keeps its default.
  Library out;
  out.name = std::move(name);
  out.downloads = std::move(downloads);
  out.natives = std::move(natives);
  return out;
}

class InstallVersion : public ::testing::Test {
 public:
  // The failure test calls this again for each case, so it must rebuild version and every route
  // from scratch, starting with server.reset().
  void SetUp() override {
    server.reset();
    version = VersionJson{};
    version.id = "synth";
    version.downloads["client"] = serve_download("/files/client.jar", "client jar bytes");
    const std::string native_path = "com/example/native/1.0/native-1.0-natives-osx-64.jar";
    const auto native_info = serve_download("/files/" + native_path, native_jar_bytes);
    // Kept so a second library can name the same native jar.
    native_jar = {native_path, native_info.url, native_info.sha1, native_info.size};
    // The osx pattern natives-osx-${arch} must resolve to natives-osx-64, the only routed
    // classifier; the linux one points at a route that must never be requested.
    Library native =
        library("com.example:native:1.0",
                LibraryDownloads{serve_artifact("native", "native classes"),
                                 {{"natives-osx-64", native_jar}, {"natives-linux", unused("linux")}}},
                Natives{{"osx", "natives-osx-${arch}"}, {"linux", "natives-linux"}});
    // The expected natives folder holds only libnative.dylib, so skip/ is excluded here and
    // META-INF is left out as well, though it is not listed.
    native.extract.emplace()["exclude"] = {"skip/"};
    // Named as a macOS native build, so that it would also be unpacked if it were allowed.
    Library windows_only =
        library("com.example:windows-only:1.0:natives-macos", LibraryDownloads{unused("windows"), {}});
    // Disallowed on osx, so neither its artifact nor its native jar may be used on a macOS
    // install.
    windows_only.rules.push_back(
        {RuleAction::Disallow, RuleOs{"osx", std::nullopt, std::nullopt}, std::nullopt});
    Library custom = library("net.example:custom:2.0");
    // The install must request the route below, which has single slashes, despite the trailing
    // slashes here.
    custom.url = server.url("/custom///");
    version.libraries = {
        library("com.example:plain:1.0", LibraryDownloads{serve_artifact("plain", "plain"), {}}),
        native,
        windows_only,
        library("com.mojang:text2speech:1.11.3"),
        custom,
        library("com.example:natives-nowhere:1.0", std::nullopt, Natives{{"osx", "natives-osx"}}),
        // Names the same native jar under another name, without the exclusion: unpacked once, so
        // the first library's exclusion holds.
        library("com.example:again:1.0:natives-macos-arm64", LibraryDownloads{native_jar, {}}),
    };
    // text2speech has no downloads, so it is fetched by its coordinate from this route.
    server.route("GET", "/fabric-maven/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar",
                 FakeResponse{.body = "t2s"});
    server.route("GET", "/custom/net/example/custom/2.0/custom-2.0.jar", FakeResponse{.body = "custom"});
    // The install fetches these objects in the order Zeta, icons, icons/icon.png,
    // minecraft/sounds/b.ogg, which covers a capital letter and a name that is also a folder
    // prefix of another.
    serve_asset_index(R"({"objects": {
        "minecraft/sounds/b.ogg": {"hash": ")" +
                      serve_asset("sound") + R"(", "size": 5},
        "icons/icon.png": {"hash": ")" +
                      serve_asset("icon") + R"(", "size": 4},
        "icons": {"hash": ")" +
                      serve_asset("dir-like") + R"(", "size": 8},
        "Zeta": {"hash": ")" +
                      serve_asset("capital") + R"(", "size": 7}}})");
  }

  DownloadInfo serve_download(const std::string& path, const std::string& content) {
    server.route("GET", path, FakeResponse{.body = content});
    // The checksum and size come from the served body itself, so verification passes for every
    // served download.
    return {sha1_of(content), content.size(), server.url(path)};
  }

  LibraryArtifact serve_artifact(const std::string& name, const std::string& content) {
    const std::string path = fmt::format("com/example/{0}/1.0/{0}-1.0.jar", name);
    const auto info = serve_download("/files/" + path, content);
    return {path, info.url, info.sha1, info.size};
  }

  // Never requested: the tests check that no such request arrives.
  LibraryArtifact unused(const std::string& name) {
    return {"com/example/unused/" + name + ".jar", server.url("/unused/" + name), std::string(40, '0'), 1};
  }

  std::string serve_asset(const std::string& content) {
    const std::string hash = sha1_of(content);
    // Objects are served at the first two hex characters of the hash, then the full hash, the
    // layout the install requests.
    server.route("GET", fmt::format("/mojang-resources/{}/{}", hash.substr(0, 2), hash),
                 FakeResponse{.body = content});
    return hash;
  }

  void serve_asset_index(const std::string& text) {
    const auto info = serve_download("/files/index.json", text);
    // Replaces the index on version, so a case can swap in another index after SetUp.
    version.assetIndex = AssetIndex{"synth-assets", info.sha1, info.size, 0, info.url};
  }

  CoreResult<void> install(const VersionJson& v) {
    // events then holds only this install's events.
    events.clear();
    return install_version(v, root(), [this](InstallEvent event) { events.push_back(describe(event)); });
  }

  // Deep enough in the scratch folder that every hostile path of the failure cases, which climb at
  // most three levels above it, still lands inside the scratch folder, where the test looks for it.
  fs::path root() const { return scratch / "above/the/game/minecraft"; }

  // Paths of all requests since the last server.reset().
  std::vector<std::string> requested() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir scratch;
  // A manifest, a deflated dylib and a file under skip/; the dylib is the only entry expected in
  // the natives folder.
  const std::string native_jar_bytes = testing::ZipBuilder()
                                           .add_stored("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
                                           .add_deflated("libnative.dylib", std::string(5000, 'n'))
                                           .add_stored("skip/excluded.txt", "excluded")
                                           .bytes();
  LibraryArtifact native_jar;
  VersionJson version;
  std::vector<std::string> events;
};

TEST_F(InstallVersion, FreshInstallFetchesInOrderAndUnpacksNatives) {
  auto result = install(version);
  ASSERT_TRUE(result) << result.error().diagnostic();

  std::vector<std::string> expected;
  // com.example:native:1.0 appears twice because its artifact and its native jar both carry the
  // library's name as their label.
  for (const char* label :
       {"client synth", "com.example:plain:1.0", "com.example:native:1.0", "com.example:native:1.0",
        "library com.mojang:text2speech:1.11.3", "library net.example:custom:2.0"}) {
    std::ranges::copy(fetched(label), std::back_inserter(expected));
  }
  // The same native jar again: already in place and verified.
  expected.push_back("verified com.example:again:1.0:natives-macos-arm64");
  std::ranges::copy(fetched("assets index synth-assets"), std::back_inserter(expected));
  expected.push_back("verified assets index synth-assets");
  for (const char* name : {"Zeta", "icons", "icons/icon.png", "minecraft/sounds/b.ogg"}) {
    std::ranges::copy(fetched(fmt::format("asset {}", name)), std::back_inserter(expected));
  }
  EXPECT_EQ(events, expected);

  // None of the Linux or disallowed artifacts may have been requested.
  EXPECT_TRUE(
      std::ranges::none_of(requested(), [](const std::string& p) { return p.starts_with("/unused/"); }));
  const std::string icon = sha1_of("icon");
  EXPECT_EQ(testing::read_file(root() / "assets/objects" / icon.substr(0, 2) / icon), "icon");
  EXPECT_EQ(testing::read_file(root() / "versions/synth/synth.jar"), "client jar bytes");
  EXPECT_EQ(testing::read_file(root() / "libraries/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar"),
            "t2s");
  EXPECT_EQ(testing::read_file(root() / "libraries/net/example/custom/2.0/custom-2.0.jar"), "custom");
  EXPECT_EQ(files_below(root() / "versions/synth/natives"), std::vector<std::string>{"libnative.dylib"});
  EXPECT_EQ(testing::read_file(root() / "versions/synth/natives/libnative.dylib"), std::string(5000, 'n'));
}

TEST_F(InstallVersion, SecondInstallSkipsEverythingWithoutARequest) {
  ASSERT_TRUE(install(version));
  const auto first = events;
  const auto requests_before = server.requests().size();
  // Natives are removed to show they are unpacked again from the kept jar without any request.
  fs::remove_all(root() / "versions/synth/natives");

  auto result = install(version);
  ASSERT_TRUE(result) << result.error().diagnostic();

  std::vector<std::string> expected;
  // Every started event becomes a skip with the same label, "present" for the "library ..." tasks
  // and "verified" for the rest; finished events drop out.
  for (const auto& event : first) {
    if (event.starts_with("finished ")) continue;
    const std::string label = event.substr(event.find(' ') + 1);
    expected.push_back((label.starts_with("library ") ? "present " : "verified ") + label);
  }
  EXPECT_EQ(events, expected);
  EXPECT_EQ(server.requests().size(), requests_before);
  EXPECT_EQ(files_below(root() / "versions/synth/natives"), std::vector<std::string>{"libnative.dylib"});
}

TEST_F(InstallVersion, TheAppleSiliconRewriteComesFirst) {
  // LWJGL 2 is replaced by pinned builds appended after the other libraries; the first of them is
  // fetched from the Mojang library host, which the fake services do not serve.
  version.libraries = {
      library("org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822", LibraryDownloads{unused("lwjgl-2.9.2"), {}})};
  auto result = install(version);
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<core_error::Network>(result.error())) << result.error().diagnostic();
  // The install fails with Network right after the client, at the first library, so no later step
  // runs.
  EXPECT_EQ(events, (std::vector<std::string>{"started client synth", "finished client synth",
                                              "started com.mojang:text2speech:1.11.3"}));
  // text2speech is not in the document, so this request shows the library list was rewritten
  // before any library download.
  EXPECT_EQ(requested().back(), "/mojang-libraries/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar");
}

TEST_F(InstallVersion, JarNamesTheClientWhileNativesFollowTheId) {
  // jar names the client's file and label, while natives still go to versions/<id>/natives.
  version.jar = "base";
  ASSERT_TRUE(install(version));
  EXPECT_EQ(events.front(), "started client base");
  EXPECT_EQ(testing::read_file(root() / "versions/base/base.jar"), "client jar bytes");
  EXPECT_FALSE(fs::exists(root() / "versions/synth/synth.jar"));
  EXPECT_FALSE(fs::exists(root() / "versions/base/natives"));
  EXPECT_EQ(files_below(root() / "versions/synth/natives"), std::vector<std::string>{"libnative.dylib"});
}

TEST_F(InstallVersion, WithoutClientOrAssetIndexOnlyTheRestIsInstalled) {
  version.downloads.clear();
  version.assetIndex.reset();
  // Only the plain library is left, which has no natives, yet the natives folder is still created.
  version.libraries.resize(1);
  ASSERT_TRUE(install(version));
  EXPECT_EQ(events, fetched("com.example:plain:1.0"));
  EXPECT_TRUE(fs::is_directory(root() / "versions/synth/natives"));
}

TEST_F(InstallVersion, AnIndexWithoutObjectsInstallsNoObject) {
  // An index without an objects key counts as empty, while objects given as an array fails as Json
  // further below.
  serve_asset_index("{}");
  ASSERT_TRUE(install(version));
  EXPECT_EQ(events.back(), "verified assets index synth-assets");
  EXPECT_FALSE(fs::exists(root() / "assets/objects"));
}

// change edits the fixture or its version after SetUp; expected says whether the error is the
// right one.
struct FailureCase {
  std::string what;
  std::function<void(InstallVersion&, VersionJson&)> change;
  std::function<bool(const CoreError&)> expected;
  // How many events come before the failure: none for a document refused before any download.
  std::size_t events_before;
};

template <class E>
std::function<bool(const CoreError&)> is() {
  // Matches any error holding alternative E.
  return [](const CoreError& error) { return std::holds_alternative<E>(error); };
}

// Matches an UnsafePath whose base folder ends in base and whose offending path is exactly path.
std::function<bool(const CoreError&)> unsafe(std::string base, std::string path) {
  return [=](const CoreError& error) {
    const auto* unsafe = std::get_if<core_error::UnsafePath>(&error);
    return unsafe != nullptr && unsafe->base.filename() == base && unsafe->path == path;
  };
}

// Events of a fresh install up to the asset objects: 6 fetched tasks, 1 verified, the index
// fetched and then verified.
constexpr std::size_t kEventsBeforeObjects = 6 * 2 + 1 + 2 + 1;
// The four objects add a started and a finished event each: 16 + 8 = 24 events.
constexpr std::size_t kEventsOfAFullInstall = kEventsBeforeObjects + 4 * 2;

TEST_F(InstallVersion, FailuresStopTheInstallAtTheirStep) {
  // An absolute path inside the scratch folder, so a write that escaped would be found by the
  // check at the end.
  const std::string outside = (scratch / "escaped").string();
  const FailureCase cases[] = {
      {"no id", [](auto&, VersionJson& v) { v.id.reset(); },
       [](const CoreError& error) {
         const auto* missing = std::get_if<core_error::MissingField>(&error);
         return missing != nullptr && missing->context == "version json" && missing->field == "id";
       },
       0},
      {"version id climbing out", [](auto&, VersionJson& v) { v.id = "../../escaped"; },
       unsafe("versions", "../../escaped"), 0},
      {"absolute jar name", [&](auto&, VersionJson& v) { v.jar = outside; },
       unsafe("versions", fmt::format("{0}/{0}.jar", outside)), 0},
      {"library artifact path climbing out",
       [](auto&, VersionJson& v) { v.libraries[1].downloads->artifact->path = "../../../escaped.jar"; },
       unsafe("libraries", "../../../escaped.jar"), 0},
      {"asset index id climbing out", [](auto&, VersionJson& v) { v.assetIndex->id = "../../escaped"; },
       unsafe("indexes", "../../escaped.json"), 0},
      {"malformed coordinate without downloads",
       [](auto&, VersionJson& v) { v.libraries[3].name = "com.mojang:text2speech"; },
       is<core_error::InvalidMavenCoordinate>(), 0},
      {"asset hash climbing out",
       [](InstallVersion& t, auto&) {
         // The hash climbs four levels, and its first two characters are ".." too, so the
         // objects/<first two>/<hash> layout makes five: "../../../../../escaped".
         t.serve_asset_index(R"({"objects": {"a": {"hash": "../../../../escaped", "size": 1}}})");
       },
       unsafe("objects", "../../../../../escaped"), kEventsBeforeObjects},
      {"invalid asset index", [](InstallVersion& t, auto&) { t.serve_asset_index(R"({"objects": []})"); },
       is<core_error::Json>(), kEventsBeforeObjects},
      // Library names with downloads are only read as coordinates when natives are unpacked.
      {"malformed coordinate with downloads", [](auto&, VersionJson& v) { v.libraries[0].name = "plain"; },
       is<core_error::InvalidMavenCoordinate>(), kEventsOfAFullInstall},
      {"native jar entry climbing out",
       [](InstallVersion& t, VersionJson& v) {
         const std::string jar = testing::ZipBuilder().add_stored("../escaped.dylib", "x").bytes();
         // The native jar now holds an entry named ../escaped.dylib; its checksum and size are
         // updated so that the download itself passes.
         auto& artifact = v.libraries[1].downloads->classifiers["natives-osx-64"];
         artifact.sha1 = sha1_of(jar);
         artifact.size = jar.size();
         t.server.route("GET", "/files/" + artifact.path, FakeResponse{.body = jar});
         // Dropping the last library, the one that names the same jar, removes its verified event,
         // hence one event fewer than a full install.
         v.libraries.pop_back();
       },
       unsafe("natives", "../escaped.dylib"), kEventsOfAFullInstall - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuild the fixture and remove the root so every case starts as a fresh install with fresh
    // routes.
    SetUp();
    fs::remove_all(root());
    c.change(*this, version);

    auto result = install(version);
    ASSERT_FALSE(result);
    EXPECT_TRUE(c.expected(result.error())) << result.error().diagnostic();
    EXPECT_EQ(events.size(), c.events_before);
    // A case refused before any download must not have made a request either.
    if (c.events_before == 0) {
      EXPECT_TRUE(server.requests().empty());
    }
    // Every hostile path names a file "escaped..." a few levels above where it should go.
    for (const auto& file : files_below(scratch.path()))
      EXPECT_EQ(file.find("escaped"), std::string::npos) << file;
  }
}

// A library named by its Maven coordinate alone publishes no checksum, so nothing would ever look
// at what was kept for it again: an answer that is not the whole jar fails the install and keeps
// nothing, and the next install fetches the jar.
TEST_F(InstallVersion, ALibraryWithoutChecksumIsKeptOnlyFromAWholeBody) {
  const std::string route = "/fabric-maven/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar";
  const fs::path folder = root() / "libraries/com/mojang/text2speech/1.11.3";
  for (const auto& answer : test_answers::answers_never_kept_as_files()) {
    SCOPED_TRACE(answer.status_text);
    // Each answer replaces the route, and the loop's failed installs must each keep nothing, so
    // the folder stays empty throughout.
    server.route("GET", route, answer.response);

    auto result = install(version);

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    // The message is the answer's status_text followed directly by the requested URL.
    EXPECT_EQ(network->source.message, answer.status_text + server.url(route));
    EXPECT_EQ(files_below(folder), std::vector<std::string>{});
  }

  // Nothing was kept by the failures, so this install must fetch the jar and succeed.
  server.route("GET", route, FakeResponse{.body = "t2s"});
  auto repaired = install(version);
  ASSERT_TRUE(repaired) << repaired.error().diagnostic();
  EXPECT_EQ(testing::read_file(folder / "text2speech-1.11.3.jar"), "t2s");
}

TEST_F(InstallVersion, NativeJarsNameEachJarOnceWithItsFirstLibrarysExclusions) {
  auto jars = native_jars(version, root());
  ASSERT_TRUE(jars) << jars.error().diagnostic();
  // The later library names the same path without exclusions, yet there is one entry, and it keeps
  // skip/.
  EXPECT_EQ(*jars, (std::vector<NativeJar>{{root() / "libraries" / native_jar.path, {"skip/"}}}));
}

}  // namespace
}  // namespace launch_core
