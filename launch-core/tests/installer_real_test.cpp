// What the installer would fetch and unpack for real Mojang versions, after the Apple Silicon
// rewrite, checked without downloading anything.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "compatibility/mod.hpp"
#include "native_jars.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"
#include "version_tasks.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

// Used only to build the expected paths; no file is read or written below it.
const fs::path kRoot = "/data/minecraft";
// The exclusion that the rewritten native jars carry; the jars 1.20.1 already lists carry none.
const std::vector<std::string> kMetaInf = {"META-INF/"};
const char* kLwjgl3Modules[] = {"lwjgl-glfw", "lwjgl-jemalloc", "lwjgl-openal", "lwjgl-opengl",
                                "lwjgl-stb",  "lwjgl-tinyfd",   "lwjgl"};

// One real version document with what its task list and native jars must be after the rewrite;
// library_tasks leaves out the client and asset index tasks, which the test adds as +2.
struct RealVersion {
  std::string file;
  std::string id;
  std::string asset_index;
  std::size_t library_tasks;
  std::vector<std::string> needed;   // labels that must be among the library tasks
  std::vector<std::string> refused;  // texts no library label may contain
  std::vector<NativeJar> natives;
};

// A native jar below kRoot/libraries with its extraction exclusions, empty by default.
NativeJar jar(const std::string& path, std::vector<std::string> exclude = {}) {
  return {kRoot / "libraries" / path, std::move(exclude)};
}

std::vector<RealVersion> real_versions() {
  // 1.20.1 already lists arm64 natives: nothing is rewritten, and both macOS builds of each
  // module are unpacked, as the document asks.
  std::vector<NativeJar> lwjgl331;
  // Seven modules times two classifiers gives 14 jars, each module's natives-macos before its
  // natives-macos-arm64; the comparison with native_jars is ordered, so this order matters.
  for (const std::string module : kLwjgl3Modules) {
    for (const char* classifier : {"natives-macos", "natives-macos-arm64"}) {
      lwjgl331.push_back(jar(fmt::format("org/lwjgl/{0}/3.3.1/{0}-3.3.1-{1}.jar", module, classifier)));
    }
  }
  // 1.16.5 has LWJGL 3.2 without arm64 natives: the pinned 3.3.1 builds replace it.
  std::vector<NativeJar> lwjgl3_pinned;
  // One jar per module, 7 in all, each only natives-macos and excluding META-INF/.
  for (const std::string module : kLwjgl3Modules) {
    lwjgl3_pinned.push_back(
        jar(fmt::format("org/lwjgl/{0}/3.3.1-mmachina.1/{0}-3.3.1-mmachina.1-natives-macos.jar", module),
            kMetaInf));
  }
  // Fields follow RealVersion: file, id, asset index id, library task count, needed labels,
  // refused texts, natives.
  return {
      {"mojang-version-1.20.1.json",
       "1.20.1",
       "5",
       58,
       {"ca.weblite:java-objc-bridge:1.1", "com.mojang:text2speech:1.17.9", "org.lwjgl:lwjgl:3.3.1",
        "org.lwjgl:lwjgl:3.3.1:natives-macos-arm64", "org.lwjgl:lwjgl-glfw:3.3.1:natives-macos-arm64"},
       {"natives-linux", "natives-windows", ":linux-", "mmachina"},
       lwjgl331},
      {"mojang-version-1.16.5.json",
       "1.16.5",
       "1.16",
       42,
       {"ca.weblite:java-objc-bridge:1.1.0-mmachina.1", "org.lwjgl:lwjgl:3.3.1-mmachina.1",
        "org.lwjgl:lwjgl-glfw:3.3.1-mmachina.1", "com.mojang:text2speech:1.11.3",
        "net.java.jinput:jinput:2.0.5"},
       {"3.2.1", "3.2.2", "java-objc-bridge:1.0.0"},
       lwjgl3_pinned},
      {"mojang-version-1.8.9.json",
       "1.8.9",
       "1.8",
       36,
       {"org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209", "org.lwjgl.lwjgl:lwjgl_util:2.9.4-nightly-20150209",
        "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209-mmachina.2",
        "net.java.jinput:jinput-platform:2.0.5", "ca.weblite:java-objc-bridge:1.1.0-mmachina.1",
        "com.mojang:text2speech:1.11.3", "tv.twitch:twitch:6.5"},
       {"2.9.2-nightly", "twitch-external-platform"},
       {jar("tv/twitch/twitch-platform/6.5/twitch-platform-6.5-natives-osx.jar", kMetaInf),
        jar("net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar", kMetaInf),
        jar("org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
            "lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar",
            kMetaInf)}},
  };
}

TEST(InstallRealVersions, TaskListsNameWhatAnAppleSiliconInstallNeeds) {
  // The pinned libraries take their addresses from the endpoints.
  testing::service_server();
  for (const auto& real : real_versions()) {
    SCOPED_TRACE(real.file);
    REQUIRE_REAL_FIXTURE(path, real.file);
    auto document = parse_version_json(testing::read_file(path));
    ASSERT_TRUE(document) << document.error().message;
    // Tasks and natives below are built from the rewritten document, not the parsed one.
    const VersionJson version = apply_apple_silicon_compat(*document, false);

    auto tasks = version_tasks(version, kRoot);
    ASSERT_TRUE(tasks) << tasks.error().diagnostic();
    // Client first, then the libraries, then the asset index last, hence the +2.
    ASSERT_EQ(tasks->size(), real.library_tasks + 2);

    const DownloadTask& client = tasks->front();
    EXPECT_EQ(client.label, "client " + real.id);
    EXPECT_EQ(client.path, kRoot / "versions" / real.id / (real.id + ".jar"));
    // The client is checked by the SHA-1 the document gives for its client download.
    EXPECT_EQ(client.check, DownloadCheck(download_check::Sha1{version.downloads.at("client").sha1}));
    EXPECT_EQ(client.size, version.downloads.at("client").size);
    const DownloadTask& index = tasks->back();
    EXPECT_EQ(index.label, "assets index " + real.asset_index);
    EXPECT_EQ(index.path, kRoot / "assets/indexes" / (real.asset_index + ".json"));

    // Only the library tasks, between the client at the front and the index at the back.
    const std::span libraries(tasks->begin() + 1, tasks->end() - 1);
    for (const auto& label : real.needed) {
      EXPECT_TRUE(std::ranges::any_of(libraries, [&](const auto& t) { return t.label == label; })) << label;
    }
    for (const DownloadTask& task : libraries) {
      // Each refused text, such as a Linux or Windows classifier or a replaced library version,
      // must be absent from every label.
      for (const auto& text : real.refused) EXPECT_EQ(task.label.find(text), std::string::npos) << task.label;
      // Every library of a Mojang version comes with a checksum and a file below libraries/.
      EXPECT_TRUE(std::holds_alternative<download_check::Sha1>(task.check)) << task.label;
      EXPECT_TRUE(task.path.string().starts_with((kRoot / "libraries/").string())) << task.label;
    }

    // native_jars must give exactly real.natives, in the same order and with the same exclusions.
    auto natives = native_jars(version, kRoot);
    ASSERT_TRUE(natives) << natives.error().diagnostic();
    EXPECT_EQ(*natives, real.natives);
  }
}

}  // namespace
}  // namespace launch_core
