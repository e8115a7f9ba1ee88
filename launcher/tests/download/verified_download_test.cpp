#include "download/verified_download.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app_http_client.hpp"
#include "download/url_escape.hpp"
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

TEST(EscapeUrl, OnlyWhatCannotStandInAUrl) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://h/mods/Some Mod.jar", "https://h/mods/Some%20Mod.jar"},
      {"https://h/a%20b%2Fc.jar?x=1&y=%7e#top", "https://h/a%20b%2Fc.jar?x=1&y=%7e#top"},
      {"https://h/100%.jar%2", "https://h/100%25.jar%252"},
      {"https://h/\"<>\\^`{|}", "https://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {std::string("https://h/a\x01\n\t\x7f\0b", 17), "https://h/a%01%0A%09%7F%00b"},
      {"https://h/éclairage.jar", "https://h/%C3%A9clairage.jar"},
      {"https://user@h:8443/p;q=1/[x]!$'()*+,=:@~-._", "https://user@h:8443/p;q=1/[x]!$'()*+,=:@~-._"},
  };
  for (const auto& [url, escaped] : cases) EXPECT_EQ(escape_url(url), escaped) << url;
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

  // What the destination's directory holds: a failure leaves no temporary file behind.
  std::set<std::string> names_beside() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination.parent_path())) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  AppResult<std::string> download(std::string url, std::optional<std::string> sha1 = std::nullopt,
                                  std::optional<std::uint64_t> size = std::nullopt) {
    auto client = app_http_client();
    if (!client) throw std::runtime_error(client.error().display());
    return download_verified(*client,
                             {.url = std::move(url),
                              .destination = destination,
                              .name = "x.jar",
                              .expected_sha1 = std::move(sha1),
                              .expected_size = size,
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

  auto digest = download(url("x.jar"), upper(sha1_of(body)));

  ASSERT_TRUE(digest) << digest.error().diagnostic();
  EXPECT_EQ(*digest, sha1_of(body));
  EXPECT_TRUE(read_file(destination) == body);
  EXPECT_EQ(names_beside(), std::set<std::string>{"x.jar"});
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
    std::optional<std::uint64_t> size{};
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
      // Of the success class, but not the whole file: none, or a part that no range asked for.
      {"empty.jar", {.status = 204}, std::nullopt, fmt::format("Erreur réseau : 204 pour {}", url("empty.jar"))},
      {"part.jar",
       {.status = 206, .headers = {{"Content-Range", "bytes 0-99999/200000"}}, .body = body.substr(0, 100000)},
       std::nullopt,
       fmt::format("Erreur réseau : 206 pour {}", url("part.jar"))},
      // Whole as the server sent it, but shorter than the size its source declares.
      {"short.jar",
       {.body = body},
       std::nullopt,
       "Erreur d'installation : taille invalide pour x.jar (attendu 200001 octets, reçu 200000)",
       body.size() + 1},
  };
  for (const auto& c : cases) {
    serve(c.name, c.response);
    auto digest = download(url(c.name), c.sha1, c.size);
    ASSERT_FALSE(digest) << c.name;
    EXPECT_TRUE(digest.error().display().starts_with(c.display)) << digest.error().display();
    EXPECT_EQ(read_file(destination), "old") << c.name;
    EXPECT_EQ(names_beside(), std::set<std::string>{"x.jar"}) << c.name;
  }

  auto unreachable = download("https://127.0.0.1:1/x.jar");
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(std::holds_alternative<app_error::Network>(unreachable.error()));
  EXPECT_EQ(read_file(destination), "old");
}

// A proxy may pass the whole file on changed and say so (203): it is kept as a 200 is.
TEST_F(DownloadVerified, AWholeBodyIsKeptFromTheServerOrAProxy) {
  for (const int status : {200, 203}) {
    SCOPED_TRACE(status);
    serve("x.jar", {.status = status, .body = "whole jar"});

    auto digest = download(url("x.jar"), std::nullopt, 9);

    ASSERT_TRUE(digest) << digest.error().diagnostic();
    EXPECT_EQ(read_file(destination), "whole jar");
    write_file(destination, "old");
  }
}

TEST_F(DownloadVerified, ADestinationThatIsADirectoryIsNeverReplaced) {
  // A manifest entry may name a folder the game needs ("mods"), empty or not.
  fs::remove(destination);
  serve("x.jar", {.body = "jar"});
  for (const bool empty : {true, false}) {
    fs::create_directory(destination);
    if (!empty) write_file(destination / "inside.jar", "inside");

    auto digest = download(url("x.jar"));

    ASSERT_FALSE(digest);
    EXPECT_TRUE(std::holds_alternative<app_error::Io>(digest.error())) << digest.error().diagnostic();
    EXPECT_EQ(digest.error().display(), "Erreur de fichier : Is a directory");
    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_EQ(names_beside(), std::set<std::string>{"x.jar"});
    EXPECT_TRUE(server.requests().empty());
    fs::remove_all(destination);
  }
}

TEST_F(DownloadVerified, ABodyLargerThanDeclaredIsRefusedAsItComes) {
  // 64 MiB against a declared 349 bytes, announced or sent chunk by chunk.
  constexpr std::size_t kSent = 64 * 1024 * 1024;
  std::string chunked;
  for (std::size_t at = 0; at < kSent; at += 65536) chunked += "10000\r\n" + std::string(65536, 'c') + "\r\n";
  chunked += "0\r\n\r\n";
  struct Case {
    std::string name;
    FakeResponse response;
    std::string seen;
  };
  const std::vector<Case> cases = {
      {"announced.jar", {.body = std::string(kSent, 'a')}, fmt::format("annoncé {}", kSent)},
      {"chunked.jar", {.headers = {{"Transfer-Encoding", "chunked"}}, .body = chunked}, "reçu davantage"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    progress.payloads.clear();
    c.response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    serve(c.name, c.response);

    auto digest = download(url(c.name), std::nullopt, 349);

    ASSERT_FALSE(digest);
    EXPECT_EQ(
        digest.error().display(),
        fmt::format("Erreur d'installation : taille invalide pour x.jar (attendu 349 octets, {})", c.seen));
    // Not a byte was kept, and the client hung up long before the server was done: what the
    // server managed to send is what the connection's buffers took.
    EXPECT_TRUE(progress.payloads.empty());
    EXPECT_LT(*c.response.body_sent, kSent / 4);
    EXPECT_EQ(read_file(destination), "old");
    EXPECT_EQ(names_beside(), std::set<std::string>{"x.jar"});
  }

  // A body of the declared size is fine.
  serve("exact.jar", {.body = std::string(349, 'e')});
  EXPECT_TRUE(download(url("exact.jar"), std::nullopt, 349));
}

// The time bounds of a file download, shortened: a whole request may take a second, a file moving
// slower than 1 KiB/s for 2 s has stalled.
class DownloadVerifiedInTime : public DownloadVerified {
 protected:
  void SetUp() override {
    DownloadVerified::SetUp();
    set_app_timeouts_for_tests({.request = std::chrono::seconds(1)});
    launch_core::http::set_file_transfer_floor_for_tests(
        {.bytes_per_second = 1024, .window = std::chrono::seconds(2)});
  }
  void TearDown() override {
    set_app_timeouts_for_tests({});
    launch_core::http::set_file_transfer_floor_for_tests({});
  }
};

// A file that keeps coming above the floor is never cut, however long it takes against the bound
// of a whole request: here above 1 KiB/s, for several times that bound.
TEST_F(DownloadVerifiedInTime, AFileThatKeepsMovingIsNeverCut) {
  launch_core::http::set_file_transfer_floor_for_tests(
      {.bytes_per_second = 1, .window = std::chrono::seconds(2)});
  const std::string body(150, 'm');
  serve("x.jar", {.body = body, .trickle = std::chrono::milliseconds(20)});

  auto digest = download(url("x.jar"), sha1_of(body), body.size());

  ASSERT_TRUE(digest) << digest.error().diagnostic();
  EXPECT_EQ(read_file(destination), body);
}

// A stall ends the download and the old file stays. Once the reply's head is in, a body that never
// starts or stops on its way is a failed read of the file being made.
TEST_F(DownloadVerifiedInTime, AStalledFileIsCut) {
  struct Case {
    std::string name;
    FakeResponse response;
    std::size_t variant;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"silent.jar",
       {.body = "xy", .trickle = std::chrono::seconds(10)},
       1,
       "Erreur de fichier : Timeout was reached"},
      {"trickle.jar",
       {.body = std::string(2000, 't'), .trickle = std::chrono::milliseconds(10)},
       1,
       "Erreur de fichier : Timeout was reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.name, c.response);

    auto digest = download(url(c.name));

    ASSERT_FALSE(digest);
    EXPECT_EQ(digest.error().index(), c.variant) << digest.error().diagnostic();
    EXPECT_TRUE(digest.error().display().starts_with(c.display)) << digest.error().display();
    EXPECT_EQ(read_file(destination), "old");
    EXPECT_EQ(names_beside(), std::set<std::string>{"x.jar"});
  }
}

}  // namespace
}  // namespace launcher
