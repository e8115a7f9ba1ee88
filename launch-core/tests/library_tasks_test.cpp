/*
 * Checks how library_task and library_tasks turn a library entry into DownloadTasks. Listed
 * artifacts give Sha1-verified tasks below <root>/libraries, in the order artifact then osx native
 * jar. Entries without downloads give IfMissing tasks built from the coordinate and a repository
 * base. Malformed coordinates and paths leaving the libraries directory give errors. The fixture
 * starts the fake service server before each test, because the default repository base is read
 * from service_endpoints.
 */
#include "library_tasks.hpp"

#include <gtest/gtest.h>

#include "service_endpoints.hpp"
#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using download_check::IfMissing;
using download_check::Sha1;

const std::filesystem::path kRoot = "/data/minecraft";

// Each artifact gets a digest of 40 copies of its digit and a size of 10, which keeps the tasks
// for different artifacts distinguishable.
LibraryArtifact artifact(std::string path, char digit) {
  return {path, "https://libraries.example/" + path, std::string(40, digit), 10};
}

using Natives = std::unordered_map<std::string, std::string>;

Library library(std::string name, std::optional<LibraryDownloads> downloads = std::nullopt,
                std::optional<Natives> natives = std::nullopt) {
  Library out;
  out.name = std::move(name);
  out.downloads = std::move(downloads);
  out.natives = std::move(natives);
  return out;
}

// The expected task shape: Sha1 check, the artifact URL, destination <root>/libraries/<path>, the
// label and the size.
DownloadTask verified(const LibraryArtifact& a, std::string label) {
  return {Sha1{a.sha1}, a.url, kRoot / "libraries" / a.path, std::move(label), a.size};
}

class LibraryTasks : public ::testing::Test {
 protected:
  // The Fabric Maven address comes from the fake services' endpoints.
  void SetUp() override { testing::service_server(); }
};

TEST_F(LibraryTasks, LibraryTaskVerifiesTheArtifactBelowTheLibrariesDirectory) {
  const auto a = artifact("org/x/x/1/x-1.jar", 'a');
  // The label is passed through exactly as given.
  auto task = library_task(a, kRoot, "org.x:x:1");
  ASSERT_TRUE(task);
  EXPECT_EQ(*task, verified(a, "org.x:x:1"));
}

TEST_F(LibraryTasks, DownloadsGiveTheArtifactThenTheMacosNativeJar) {
  const auto main = artifact("n/n-1.jar", 'a');
  const auto osx64 = artifact("n/n-1-natives-osx-64.jar", 'b');
  const auto osx = artifact("n/n-1-natives-osx.jar", 'c');
  const auto linux = artifact("n/n-1-natives-linux.jar", 'd');
  // One main artifact plus three classifier jars, so each case shows which classifier the natives
  // map selects.
  const LibraryDownloads all{main,
                             {{"natives-osx-64", osx64}, {"natives-osx", osx}, {"natives-linux", linux}}};
  struct Case {
    std::string what;
    Library library;
    std::vector<DownloadTask> expected;
  };
  // Only the "osx" key of natives is read, and ${arch} resolves to 64. An absent key or an
  // unlisted classifier yields just the artifact, and natives without downloads yield no tasks at
  // all.
  const Case cases[] = {
      {"artifact only", library("n:n:1", LibraryDownloads{main, {}}), {verified(main, "n:n:1")}},
      {"osx classifier",
       library("n:n:1", all, Natives{{"osx", "natives-osx"}, {"linux", "natives-linux"}}),
       {verified(main, "n:n:1"), verified(osx, "n:n:1")}},
      {"${arch} read as 64",
       library("n:n:1", all, Natives{{"osx", "natives-osx-${arch}"}}),
       {verified(main, "n:n:1"), verified(osx64, "n:n:1")}},
      {"classifier only, no artifact",
       library("n:n:1", LibraryDownloads{std::nullopt, all.classifiers}, Natives{{"osx", "natives-osx"}}),
       {verified(osx, "n:n:1")}},
      {"no osx key", library("n:n:1", all, Natives{{"linux", "natives-linux"}}), {verified(main, "n:n:1")}},
      {"classifier not listed",
       library("n:n:1", all, Natives{{"osx", "natives-macos"}}),
       {verified(main, "n:n:1")}},
      {"natives without downloads", library("n:n:1", std::nullopt, Natives{{"osx", "natives-osx"}}), {}},
      // Listing downloads means the name is never read as a coordinate here.
      {"downloads and a malformed name",
       library("not a coordinate", LibraryDownloads{main, {}}),
       {verified(main, "not a coordinate")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto tasks = library_tasks(c.library, kRoot);
    ASSERT_TRUE(tasks) << tasks.error().diagnostic();
    EXPECT_EQ(*tasks, c.expected);
  }
}

// Without downloads, the path is derived from the coordinate, the label gains a "library " prefix,
// and no digest or size is known, so the check is IfMissing.
TEST_F(LibraryTasks, WithoutDownloadsTheMavenFileIsFetchedWhenMissing) {
  const std::string path = "com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar";
  const auto expected = [&](std::string base) {
    return std::vector<DownloadTask>{{IfMissing{}, base + "/" + path, kRoot / "libraries" / path,
                                      "library com.mojang:text2speech:1.11.3"}};
  };
  struct Case {
    std::optional<std::string> url;
    std::string base;
  };
  // The base is the library's url with trailing slashes trimmed, or the fabric_maven endpoint when
  // url is absent.
  const Case cases[] = {
      {std::nullopt, service_endpoints().fabric_maven},
      {"https://maven.example/repo", "https://maven.example/repo"},
      {"https://maven.example/repo///", "https://maven.example/repo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("no url"));
    Library fallback = library("com.mojang:text2speech:1.11.3");
    fallback.url = c.url;
    auto tasks = library_tasks(fallback, kRoot);
    ASSERT_TRUE(tasks) << tasks.error().diagnostic();
    EXPECT_EQ(*tasks, expected(c.base));
  }
}

// A two-part name fails with InvalidMavenCoordinate. Absolute paths and paths climbing above
// <root>/libraries fail with UnsafePath, whether they come from the artifact or from a selected
// classifier.
TEST_F(LibraryTasks, RefusesMalformedCoordinatesAndEscapingPaths) {
  auto bad_name = library_tasks(library("only:two"), kRoot);
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(std::get<core_error::InvalidMavenCoordinate>(bad_name.error()).coordinate, "only:two");

  for (const std::string path : {"../../.ssh/authorized_keys", "/etc/x.jar", "org/../../x.jar"}) {
    SCOPED_TRACE(path);
    const auto escaping = artifact(path, 'e');
    const Library libraries[] = {
        library("a:artifact:1", LibraryDownloads{escaping, {}}),
        library("a:classifier:1", LibraryDownloads{std::nullopt, {{"natives-osx", escaping}}},
                Natives{{"osx", "natives-osx"}}),
    };
    for (const Library& library : libraries) {
      auto tasks = library_tasks(library, kRoot);
      ASSERT_FALSE(tasks) << library.name;
      const auto* unsafe = std::get_if<core_error::UnsafePath>(&tasks.error());
      ASSERT_NE(unsafe, nullptr) << tasks.error().diagnostic();
      EXPECT_EQ(unsafe->base, kRoot / "libraries");
      EXPECT_EQ(unsafe->path, path);
    }
  }
}

}  // namespace
}  // namespace launch_core
