#include "download/verified_download.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_http_client.hpp"
#include "download_test_support.hpp"
#include "io/hash.hpp"
#include "recorded_progress.hpp"
#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::FakeResponse;

using ::testing::sha1_of;

using download_test::read_file;
using download_test::upper;

using ::testing::write_file;

TEST(PartPath, TheExtensionGivesWayToPart) {
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/g/mods/x.jar", "/g/mods/x.part"},
      {"/g/options.txt", "/g/options.part"},
      {"/g/a.tar.gz", "/g/a.tar.part"},
      {"/g/README", "/g/README.part"},
      {"/g/.hidden", "/g/.hidden.part"},
      // Never the destination itself, which must survive a failed download.
      {"/g/x.part", "/g/x.part.part"},
  };
  for (const auto& [destination, part] : cases) EXPECT_EQ(part_path(destination), part) << destination;
}

TEST(SameHexDigest, FoldsOnlyLatinLetters) {
  EXPECT_TRUE(same_hex_digest("0a1B2c", "0A1b2C"));
  EXPECT_TRUE(same_hex_digest("", ""));
  EXPECT_FALSE(same_hex_digest("0a1b2c", "0a1b2"));
  EXPECT_FALSE(same_hex_digest("0a1b2c", "0a1b2d"));
  EXPECT_FALSE(same_hex_digest("\xc3\xa9", "\xc3\x89"));  // é against É
}

class DownloadVerified : public ::testing::Test {
 protected:
  void SetUp() override {
    server.reset();
    fs::create_directories(scratch / "mods");
    write_file(destination, "old");
  }

  std::string url(std::string_view name) const {
    return launch_core::service_endpoints().distribution + "/files/" + std::string(name);
  }
  void serve(std::string_view name, FakeResponse response) {
    server.route(
        "GET",
        testing::service_prefix(&launch_core::ServiceEndpoints::distribution) + "/files/" + std::string(name),
        std::move(response));
  }

  AppResult<std::string> download(std::string url, std::optional<std::string> sha1 = std::nullopt) {
    auto client = app_http_client();
    if (!client) throw std::runtime_error(client.error().display());
    return download_verified(*client,
                             {.url = std::move(url),
                              .destination = destination,
                              .name = "x.jar",
                              .expected_sha1 = std::move(sha1),
                              .index = 2,
                              .count = 5},
                             progress.reporter);
  }

  testing::FakeHttpsServer& server = testing::service_server();
  testing::ScratchDir scratch;
  fs::path destination = scratch / "mods" / "x.jar";
  progress_test::RecordedProgress progress;
};

TEST_F(DownloadVerified, ReplacesTheFileOnceTheUpperCaseDigestMatches) {
  const std::string body(3 * 1024 * 1024 / 2, 'b');
  serve("x.jar", {.body = body});
  write_file(part_path(destination), std::string(body.size() * 2, 'z'));  // left by an earlier run

  auto digest = download(url("x.jar"), upper(sha1_of(body)));

  ASSERT_TRUE(digest) << digest.error().diagnostic();
  EXPECT_EQ(*digest, sha1_of(body));
  EXPECT_TRUE(read_file(destination) == body);
  EXPECT_FALSE(fs::exists(part_path(destination)));
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), "ThornvaleLauncher/1.1.0");
  ASSERT_FALSE(progress.payloads.empty());
  for (const auto& payload : progress.payloads) {
    EXPECT_EQ(payload.current, 2u);
    EXPECT_EQ(payload.total, 5u);
    EXPECT_FALSE(payload.indeterminate);
  }
  EXPECT_EQ(progress.payloads.back().detail, "1.5 / 1.5 Mo");
}

TEST_F(DownloadVerified, MakesTheMissingDirectoriesAndShowsAnUnannouncedSizeAlone) {
  destination = scratch / "config" / "deep" / "options.txt";
  serve("options.txt", {.headers = {{"Transfer-Encoding", "chunked"}}, .body = "3\r\nabc\r\n0\r\n\r\n"});

  auto digest = download(url("options.txt"));

  ASSERT_TRUE(digest) << digest.error().diagnostic();
  EXPECT_EQ(*digest, sha1_of("abc"));
  EXPECT_EQ(read_file(destination), "abc");
  ASSERT_EQ(progress.payloads.size(), 1u);
  EXPECT_EQ(progress.payloads[0].detail, "0.0 Mo");
}

TEST_F(DownloadVerified, AFailureLeavesTheOldFileAndNoPartialOne) {
  const std::string body(200000, 'n');
  struct Case {
    std::string name;
    FakeResponse response;
    std::optional<std::string> sha1;
    std::string display;  // the text shown, or its start where the rest is curl's
  };
  const std::string wrong = std::string(40, 'A');
  const std::vector<Case> cases = {
      {"mismatch.jar",
       {.body = body},
       wrong,
       fmt::format("Erreur d'installation : empreinte invalide pour x.jar (attendu {}, obtenu {})", wrong,
                   sha1_of(body))},
      {"missing.jar",
       {.status = 404},
       std::nullopt,
       fmt::format("Erreur réseau : 404 pour {}", url("missing.jar"))},
      {"cut.jar", {.body = body, .abort_after = 70000}, std::nullopt, "Erreur de fichier : "},
  };
  for (const auto& c : cases) {
    serve(c.name, c.response);
    auto digest = download(url(c.name), c.sha1);
    ASSERT_FALSE(digest) << c.name;
    EXPECT_TRUE(digest.error().display().starts_with(c.display)) << digest.error().display();
    EXPECT_EQ(read_file(destination), "old") << c.name;
    EXPECT_FALSE(fs::exists(part_path(destination))) << c.name;
  }

  auto unreachable = download("https://127.0.0.1:1/x.jar");
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(std::holds_alternative<app_error::Network>(unreachable.error()));
  EXPECT_EQ(read_file(destination), "old");
}

TEST_F(DownloadVerified, ADestinationThatIsAnEmptyDirectoryIsReplaced) {
  fs::remove(destination);
  fs::create_directory(destination);
  serve("x.jar", {.body = "jar"});

  ASSERT_TRUE(download(url("x.jar")));
  EXPECT_EQ(read_file(destination), "jar");
}

}  // namespace
}  // namespace launcher
