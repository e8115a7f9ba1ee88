/*
 * Checks the arm64 macOS rewrite of version files. The tests pin every file of the two LWJGL
 * replacement sets: its path, URL, SHA-1 and size. They check that `apply_apple_silicon_compat`
 * swaps the right libraries for one of these sets and changes nothing else. Small helpers turn
 * library lists into name lists, build versions from bare names and clear the library list, so one
 * expectation can compare a whole list or everything except it. Each expected URL is built from
 * `service_endpoints()`. The suite fixture points those endpoints at the fake service server once,
 * before any test reads them. Some tests use real fixture files and others use a table of
 * name-only versions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compatibility/mod.hpp"
#include "compatibility/replacement_sets.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using Names = std::vector<std::string>;

// The exact order `lwjgl2_replacements` returns. A rewrite appends the set at the end of the
// library list, so the tests compare the last eight names of a rewritten version against this
// list.
const Names kLwjgl2Names = {
    "com.mojang:text2speech:1.11.3",
    "ca.weblite:java-objc-bridge:1.1.0-mmachina.1",
    "net.java.jinput:jinput-platform:2.0.5",
    "net.java.jinput:jinput:2.0.5",
    "net.java.jutils:jutils:1.0.0",
    "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209-mmachina.2",
    "org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209",
    "org.lwjgl.lwjgl:lwjgl_util:2.9.4-nightly-20150209",
};

// Also eight entries: the bridge first, then the LWJGL 3 modules, with the core module last. The
// table in `Lwjgl3SetPinsEveryFile` follows entries 1 to 7 in this order.
const Names kLwjgl3Names = {
    "ca.weblite:java-objc-bridge:1.1.0-mmachina.1", "org.lwjgl:lwjgl-glfw:3.3.1-mmachina.1",
    "org.lwjgl:lwjgl-jemalloc:3.3.1-mmachina.1",    "org.lwjgl:lwjgl-openal:3.3.1-mmachina.1",
    "org.lwjgl:lwjgl-opengl:3.3.1-mmachina.1",      "org.lwjgl:lwjgl-stb:3.3.1-mmachina.1",
    "org.lwjgl:lwjgl-tinyfd:3.3.1-mmachina.1",      "org.lwjgl:lwjgl:3.3.1-mmachina.1",
};

// Library names in list order, so that a whole list, including its order, is compared in one
// expectation.
Names names(const std::vector<Library>& libraries) {
  Names out;
  for (const auto& library : libraries) out.push_back(library.name);
  return out;
}

// A count above the list size keeps the whole list: a count of 3 on two libraries returns both
// names.
Names first_names(const std::vector<Library>& libraries, std::size_t count) {
  auto all = names(libraries);
  all.resize(std::min(count, all.size()));
  return all;
}

// The `min` keeps the start iterator from moving before `begin()`: a count of 8 on five libraries
// returns all five names.
Names last_names(const std::vector<Library>& libraries, std::size_t count) {
  auto all = names(libraries);
  return Names(all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end());
}

bool contains(const Names& all, const std::string& name) {
  return std::ranges::find(all, name) != all.end();
}

// Only the id, the main class and the library names are filled in, so any rewrite decision in the
// table test can rest only on names.
VersionJson version_with(const Names& library_names) {
  VersionJson version;
  version.id = "test";
  version.mainClass = "net.minecraft.client.main.Main";
  for (const auto& name : library_names) version.libraries.emplace_back().name = name;
  return version;
}

// Takes the version by value. Comparing two versions with their libraries cleared checks that the
// rewrite changed nothing outside the library list.
VersionJson without_libraries(VersionJson version) {
  version.libraries.clear();
  return version;
}

// EXPECT rather than ASSERT, so a parse failure is reported and the test goes on with an empty
// version, whose later comparisons then fail as well.
VersionJson read_real(const std::filesystem::path& path) {
  auto version = parse_version_json(testing::read_file(path));
  EXPECT_TRUE(version) << path << ": " << version.error().message;
  return version.value_or(VersionJson{});
}

class AppleSiliconCompat : public ::testing::Test {
 protected:
  // The pinned addresses are read from the endpoints; pointing them at the fake server first keeps
  // this process usable by the tests that need it, whatever order they run in.
  static void SetUpTestSuite() { testing::service_server(); }
};

// One downloadable file of a pinned library: the main jar (no classifier) or a classifier.
struct PinnedFile {
  std::string library;
  // Empty for the main jar; otherwise the key under which the file sits in the classifiers.
  std::string classifier;
  std::string path;
  std::string url;
  std::string sha1;
  // Size in bytes, as pinned in the library's downloads.
  std::uint64_t size;
};

// Per library, the main jar comes first, then its classifiers in container order. A library
// without downloads contributes nothing. In the expected lists no library has more than one
// classifier, so the order among classifiers is never tested.
std::vector<PinnedFile> files_of(const std::vector<Library>& libraries) {
  std::vector<PinnedFile> out;
  for (const auto& library : libraries) {
    if (!library.downloads) continue;
    // Skipped when there is no main jar. This is how jinput-platform yields only its natives file.
    if (const auto& a = library.downloads->artifact)
      out.push_back({library.name, "", a->path, a->url, a->sha1, a->size});
    for (const auto& [key, a] : library.downloads->classifiers) {
      out.push_back({library.name, key, a.path, a.url, a.sha1, a.size});
    }
  }
  return out;
}

void expect_files(const std::vector<Library>& libraries, const std::vector<PinnedFile>& expected) {
  const auto actual = files_of(libraries);
  // The ASSERT returns from this helper when the counts differ, so the loop below never indexes
  // past the actual list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // lwjgl-platform appears twice, once for its jar and once for its natives, so the trace names
    // the classifier as well as the library.
    SCOPED_TRACE(expected[i].library + " " + expected[i].classifier);
    EXPECT_EQ(actual[i].library, expected[i].library);
    EXPECT_EQ(actual[i].classifier, expected[i].classifier);
    EXPECT_EQ(actual[i].path, expected[i].path);
    EXPECT_EQ(actual[i].url, expected[i].url);
    EXPECT_EQ(actual[i].sha1, expected[i].sha1);
    EXPECT_EQ(actual[i].size, expected[i].size);
  }
}

// Nine files for eight libraries: lwjgl-platform has both a jar and osx natives, and
// jinput-platform has only natives. Most files come from the library endpoint. The bridge and the
// lwjgl-platform natives come from the release host, and their URL file names differ from their
// local paths.
TEST_F(AppleSiliconCompat, Lwjgl2SetPinsEveryFile) {
  const auto mojang = service_endpoints().mojang_libraries;
  const auto release = service_endpoints().release_host;
  const auto set = lwjgl2_replacements();
  // Stops before the file comparison if the set or its order differs, because the expected entries
  // index `kLwjgl2Names`.
  ASSERT_EQ(names(set), kLwjgl2Names);
  expect_files(
      set,
      {
          {kLwjgl2Names[0], "", "com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar",
           mojang + "/com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar",
           "f378f889797edd7df8d32272c06ca80a1b6b0f58", 13164},
          {kLwjgl2Names[1], "",
           "ca/weblite/java-objc-bridge/1.1.0-mmachina.1/java-objc-bridge-1.1.0-mmachina.1.jar",
           release + "/MinecraftMachina/Java-Objective-C-Bridge/releases/download/1.1.0-mmachina.1/"
                     "java-objc-bridge-1.1.jar",
           "369a83621e3c65496348491e533cb97fe5f2f37d", 91947},
          {kLwjgl2Names[2], "natives-osx",
           "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar",
           mojang + "/net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar",
           "53f9c919f34d2ca9de8c51fc4e1e8282029a9232", 12186},
          {kLwjgl2Names[3], "", "net/java/jinput/jinput/2.0.5/jinput-2.0.5.jar",
           mojang + "/net/java/jinput/jinput/2.0.5/jinput-2.0.5.jar",
           "39c7796b469a600f72380316f6b1f11db6c2c7c4", 208338},
          {kLwjgl2Names[4], "", "net/java/jutils/jutils/1.0.0/jutils-1.0.0.jar",
           mojang + "/net/java/jutils/jutils/1.0.0/jutils-1.0.0.jar",
           "e12fe1fda814bd348c1579329c86943d2cd3c6a6", 7508},
          {kLwjgl2Names[5], "",
           "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/lwjgl-platform-2.9.4-nightly-20150209.jar",
           mojang + "/org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                    "lwjgl-platform-2.9.4-nightly-20150209.jar",
           "b04f3ee8f5e43fa3b162981b50bb72fe1acabb33", 22},
          {kLwjgl2Names[5], "natives-osx",
           "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
           "lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar",
           release + "/MinecraftMachina/lwjgl/releases/download/2.9.4-20150209-mmachina.2/"
                     "lwjgl-platform-2.9.4-nightly-20150209-natives-osx.jar",
           "eff546c0b319d6ffc7a835652124c18089c67f36", 488316},
          {kLwjgl2Names[6], "",
           "org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar",
           mojang + "/org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar",
           "697517568c68e78ae0b4544145af031c81082dfe", 1047168},
          {kLwjgl2Names[7], "",
           "org/lwjgl/lwjgl/lwjgl_util/2.9.4-nightly-20150209/lwjgl_util-2.9.4-nightly-20150209.jar",
           mojang +
               "/org/lwjgl/lwjgl/lwjgl_util/2.9.4-nightly-20150209/lwjgl_util-2.9.4-nightly-20150209.jar",
           "d51a7c040a721d13efdfbd34f8b257b2df882ad0", 173887},
      });
}

// Every module yields two files from one release directory. Take lwjgl-glfw: its local natives
// path ends in lwjgl-glfw-3.3.1-mmachina.1-natives-macos.jar under
// org/lwjgl/lwjgl-glfw/3.3.1-mmachina.1/, while its URL is base plus
// lwjgl-glfw-natives-macos-arm64.jar.
TEST_F(AppleSiliconCompat, Lwjgl3SetPinsEveryFile) {
  const auto base =
      service_endpoints().release_host + "/MinecraftMachina/lwjgl3/releases/download/3.3.1-mmachina.1/";
  struct Module {
    std::string name;
    std::string main_sha1;
    std::uint64_t main_size;
    std::string natives_sha1;
    std::uint64_t natives_size;
  };
  // Listed in the same order as `kLwjgl3Names[1..7]`, because `expect_files` compares position by
  // position.
  const Module modules[] = {
      {"lwjgl-glfw", "e9a101bca4fa30d26b21b526ff28e7c2d8927f1b", 130128,
       "71d793d0a5a42e3dfe78eb882abc2523a2c6b496", 129076},
      {"lwjgl-jemalloc", "4fb94224378d3588d52d2beb172f2eeafea2d546", 36976,
       "b0be721188d2e7195798780b1c5fe7eafe8091c1", 103478},
      {"lwjgl-openal", "d48e753d85916fc8a200ccddc709b36e3865cc4e", 88880,
       "6b80fc0b982a0723b141e88859c42d6f71bd723f", 346131},
      {"lwjgl-opengl", "962c2a8d2a8cdd3b89de3d78d766ab5e2133c2f4", 929233,
       "bb575058e0372f515587b5d2d04ff7db185f3ffe", 41667},
      {"lwjgl-stb", "703e4b533e2542560e9f94d6d8bd148be1c1d572", 113273,
       "98f0ad956c754723ef354d50057cc30417ef376a", 178409},
      {"lwjgl-tinyfd", "1203660b3131cbb8681b17ce6437412545be95e0", 6802,
       "015b931a2daba8f0c317d84c9d14e8e98ae56e0c", 41384},
      {"lwjgl", "8e664dd69ad7bbcf2053da23efc7848e39e498db", 719038,
       "984df31fadaab86838877b112e5b4e4f68a00ccf", 42693},
  };
  // The bridge is the same pinned file as in the LWJGL 2 set and has no natives. The loop then
  // adds 7 × 2 entries, for 15 expected files in all.
  std::vector<PinnedFile> expected = {
      {kLwjgl3Names[0], "",
       "ca/weblite/java-objc-bridge/1.1.0-mmachina.1/java-objc-bridge-1.1.0-mmachina.1.jar",
       service_endpoints().release_host + "/MinecraftMachina/Java-Objective-C-Bridge/releases/download/"
                                          "1.1.0-mmachina.1/java-objc-bridge-1.1.jar",
       "369a83621e3c65496348491e533cb97fe5f2f37d", 91947},
  };
  for (const auto& m : modules) {
    // The module's local path without an extension: the main jar appends ".jar", and the natives
    // append "-natives-macos.jar".
    const auto dir = "org/lwjgl/" + m.name + "/3.3.1-mmachina.1/" + m.name + "-3.3.1-mmachina.1";
    const auto name = "org.lwjgl:" + m.name + ":3.3.1-mmachina.1";
    expected.push_back({name, "", dir + ".jar", base + m.name + ".jar", m.main_sha1, m.main_size});
    expected.push_back({name, "natives-macos", dir + "-natives-macos.jar",
                        base + m.name + "-natives-macos-arm64.jar", m.natives_sha1, m.natives_size});
  }

  const auto set = lwjgl3_replacements();
  ASSERT_EQ(names(set), kLwjgl3Names);
  expect_files(set, expected);
}

// Runs over both sets joined together, LWJGL 2 first. Every pinned library must have no rules and
// no URL. The natives mapping and extract rule depend only on whether the library has a classifier
// and on its group.
TEST_F(AppleSiliconCompat, PinnedLibrariesApplyEverywhereAndExtractWithoutSignatures) {
  using Natives = std::unordered_map<std::string, std::string>;
  using Extract = std::unordered_map<std::string, std::vector<std::string>>;
  // The extract rule that every library with natives must carry, and that every other library must
  // lack.
  const Extract without_signatures = {{"exclude", {"META-INF/"}}};
  auto all = lwjgl2_replacements();
  const auto lwjgl3 = lwjgl3_replacements();
  all.insert(all.end(), lwjgl3.begin(), lwjgl3.end());

  for (const auto& library : all) {
    SCOPED_TRACE(library.name);
    EXPECT_TRUE(library.rules.empty());
    EXPECT_FALSE(library.url);
    // A library counts as having natives when its downloads have any classifier at all.
    const bool natives = library.downloads && !library.downloads->classifiers.empty();
    // The colon matters here: LWJGL 3 modules are in group org.lwjgl and map osx to natives-macos.
    // The LWJGL 2 group org.lwjgl.lwjgl does not match this prefix, so its platform library falls
    // to the natives-osx branch.
    if (library.name.starts_with("org.lwjgl:")) {
      EXPECT_EQ(library.natives, (Natives{{"osx", "natives-macos"}}));
    } else if (natives) {
      EXPECT_EQ(library.natives, (Natives{{"osx", "natives-osx"}}));
    } else {
      EXPECT_FALSE(library.natives);
    }
    // An extract rule is present exactly when the library has natives.
    EXPECT_EQ(library.extract, natives ? std::optional(without_signatures) : std::nullopt);
  }
  // Only the LWJGL 2 platform library and the plain ones have a jar; jinput-platform is natives only.
  EXPECT_FALSE(all[2].downloads->artifact);
  EXPECT_TRUE(all[5].downloads->artifact);
}

TEST_F(AppleSiliconCompat, RewritesRealLwjgl2Versions) {
  for (const char* file : {"mojang-version-1.8.9.json", "mojang-version-1.12.2.json"}) {
    SCOPED_TRACE(file);
    REQUIRE_REAL_FIXTURE(path, file);
    const auto original = read_real(path);
    // The second argument is the skip flag; with true, even an LWJGL 2 version is returned
    // unchanged, as the table test shows.
    const auto rewritten = apply_apple_silicon_compat(original, false);

    // Only the library list may differ between the original and the rewrite.
    EXPECT_EQ(without_libraries(rewritten), without_libraries(original));
    EXPECT_EQ(last_names(rewritten.libraries, 8), kLwjgl2Names);
    // The libraries the rewrite kept, meaning everything ahead of the appended set.
    const std::vector<Library> kept(rewritten.libraries.begin(), rewritten.libraries.end() - 8);
    for (const auto& library : kept) {
      // No library of a replaced family may remain among the kept ones. The prefix net.java.j
      // covers both jinput and jutils.
      EXPECT_FALSE(library.name.starts_with("org.lwjgl.lwjgl:") || library.name.starts_with("net.java.j") ||
                   library.name.starts_with("ca.weblite:") ||
                   library.name.starts_with("com.mojang:text2speech:"))
          << library.name;
    }
    // Everything else stays, in its order: the first libraries of both versions are untouched.
    EXPECT_EQ(first_names(kept, 3), first_names(original.libraries, 3));
    // The OpenAL bridge merely mentions LWJGL in its name.
    EXPECT_TRUE(contains(names(kept), "com.paulscode:librarylwjglopenal:20100824"));
  }
}

// An LWJGL 3 version whose libraries have no arm64 natives, so the LWJGL 3 set is applied.
TEST_F(AppleSiliconCompat, RewritesRealLwjgl3VersionWithoutArm64Natives) {
  REQUIRE_REAL_FIXTURE(path, "mojang-version-1.16.5.json");
  const auto original = read_real(path);
  const auto rewritten = apply_apple_silicon_compat(original, false);

  EXPECT_EQ(without_libraries(rewritten), without_libraries(original));
  // The fixture's 57 libraries lose 30 and gain the 8 of the set, leaving 35.
  EXPECT_EQ(rewritten.libraries.size(), 57u - 30u + 8u);
  EXPECT_EQ(last_names(rewritten.libraries, 8), kLwjgl3Names);
  // Only LWJGL 3 and the bridge go: JInput and text to speech belong to the LWJGL 2 set alone.
  const auto kept = names(rewritten.libraries);
  EXPECT_TRUE(contains(kept, "net.java.jinput:jinput:2.0.5"));
  EXPECT_TRUE(contains(kept, "com.mojang:text2speech:1.11.3"));
  // The old LWJGL 3.2.2 core is gone, replaced by the pinned build.
  EXPECT_FALSE(contains(kept, "org.lwjgl:lwjgl:3.2.2"));
}

// For each of these versions the whole result, libraries included, must equal the input.
TEST_F(AppleSiliconCompat, LeavesVersionsThatNeedNoRewrite) {
  for (const char* file :
       {"mojang-version-1.20.1.json", "mojang-version-1.21.1.json", "mojang-version-26.2.json",
        "fabric-installed-profile-fabric-loader-0.15.11-1.21.json"}) {
    SCOPED_TRACE(file);
    REQUIRE_REAL_FIXTURE(path, file);
    const auto original = read_real(path);
    EXPECT_EQ(apply_apple_silicon_compat(original, false), original);
  }
}

// A rewritten version must not trigger a second rewrite, and versions the rewrite leaves alone
// must stay as they are.
TEST_F(AppleSiliconCompat, ApplyingTwiceEqualsApplyingOnce) {
  for (const char* file :
       {"mojang-version-b1.7.3.json", "mojang-version-1.8.9.json", "mojang-version-1.12.2.json",
        "mojang-version-1.16.5.json", "mojang-version-1.20.1.json"}) {
    SCOPED_TRACE(file);
    REQUIRE_REAL_FIXTURE(path, file);
    const auto once = apply_apple_silicon_compat(read_real(path), false);
    EXPECT_EQ(apply_apple_silicon_compat(once, false), once);
  }
}

TEST_F(AppleSiliconCompat, ChoosesTheRewriteFromLibraryNames) {
  struct Case {
    const char* what;
    Names libraries;
    bool skip;
    Names expected;
  };
  // Builds the expected outcome of a rewrite: the kept names, followed by the appended set.
  auto with = [](Names kept, const Names& appended) {
    kept.insert(kept.end(), appended.begin(), appended.end());
    return kept;
  };
  // The cases cover these rules. LWJGL 2 is detected only by its core library, and it takes
  // precedence when both LWJGL families are present. Any arm64 macOS natives classifier, in any
  // library, prevents the LWJGL 3 rewrite. The LWJGL 3 rewrite also drops modules the set lacks,
  // such as vulkan, and the old bridge. The group org.lwjgl.glfw is not treated as LWJGL.
  const Case cases[] = {
      {"skip leaves even LWJGL 2", {"org.lwjgl.lwjgl:lwjgl:2.9.0"}, true, {"org.lwjgl.lwjgl:lwjgl:2.9.0"}},
      {"LWJGL 2 wins over LWJGL 3",
       {"org.lwjgl:lwjgl-glfw:3.2.2", "org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209"},
       false,
       with({"org.lwjgl:lwjgl-glfw:3.2.2"}, kLwjgl2Names)},
      {"LWJGL 2 is told by its core only",
       {"org.lwjgl.lwjgl:lwjgl_util:2.9.0", "x:y:1"},
       false,
       {"org.lwjgl.lwjgl:lwjgl_util:2.9.0", "x:y:1"}},
      {"arm64 natives anywhere stop LWJGL 3",
       {"org.lwjgl:lwjgl:3.2.2", "com.example:glue:1.0:natives-macos-arm64"},
       false,
       {"org.lwjgl:lwjgl:3.2.2", "com.example:glue:1.0:natives-macos-arm64"}},
      {"osx arm64 natives too",
       {"org.lwjgl:lwjgl:3.2.2", "org.lwjgl:lwjgl:3.2.2:natives-osx-arm64"},
       false,
       {"org.lwjgl:lwjgl:3.2.2", "org.lwjgl:lwjgl:3.2.2:natives-osx-arm64"}},
      {"LWJGL 3 drops modules it has no build for",
       {"a:b:1", "org.lwjgl:lwjgl-vulkan:3.2.2", "ca.weblite:java-objc-bridge:1.0.0",
        "org.lwjgl:lwjgl:3.2.2"},
       false,
       with({"a:b:1"}, kLwjgl3Names)},
      {"no LWJGL at all",
       {"net.fabricmc:fabric-loader:0.15.11", "org.lwjgl.glfw:x:1"},
       false,
       {"net.fabricmc:fabric-loader:0.15.11", "org.lwjgl.glfw:x:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto version = version_with(c.libraries);
    const auto rewritten = apply_apple_silicon_compat(version, c.skip);
    EXPECT_EQ(names(rewritten.libraries), c.expected);
    // Whatever the case, the fields outside the library list are untouched.
    EXPECT_EQ(without_libraries(rewritten), without_libraries(version));
  }
}

}  // namespace
}  // namespace launch_core
