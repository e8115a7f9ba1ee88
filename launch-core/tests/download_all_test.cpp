/*
 * Tests `download_all` against a fake HTTPS server. Each test gets its own temporary root, files
 * are fetched from /files/<name> into lib/<name>, and every install event is recorded in order.
 * The tests cover skipping files already in place, fetching into place, reusing one client, and
 * stopping the run at the first failure. They also cover redirects, partial answers, wrong or
 * oversized bodies, interrupted transfers, and local I/O failures. In every failure case no
 * partial or temporary file may be left at the target, and an existing file must not be
 * overwritten.
 */
#include "io/download_all.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>

#include "testing/fake_https_server.hpp"
#include "testing/fixtures.hpp"
#include "unfollowed_answers.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using download_check::IfMissing;
using download_check::Sha1;
using install_event::Finished;
using install_event::Skipped;
using install_event::Started;
using testing::FakeResponse;

// SHA-1 of "library bytes".
const std::string kLibrarySha1 = "fe49591df2f11d4368a3a84a54d331d06ab1387b";

// Each test owns its own fake server, its own temporary root and its own event log.
class DownloadAllTest : public ::testing::Test {
 protected:
  // The root name carries the process id and the test name so that concurrent runs do not share a
  // directory. It is removed first to clear anything a crashed run left behind.
  void SetUp() override {
    root = fs::temp_directory_path() / ("download-all-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Records every event in the order `download_all` reports it.
  CoreResult<void> run(const std::vector<DownloadTask>& tasks) {
    return download_all(tasks, [this](InstallEvent event) { events.push_back(std::move(event)); });
  }

  // Files land under root/lib, and the label "library <name>" is what the events carry.
  DownloadTask task(DownloadCheck check, const std::string& name) const {
    return DownloadTask{std::move(check), server.url("/files/" + name), root / "lib" / name,
                        "library " + name};
  }

  // Creates missing parent folders and writes the content byte for byte; an empty string leaves an
  // empty file.
  void write(const fs::path& path, const std::string& content) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Everything below the root, so that a stray temporary file shows.
  std::vector<fs::path> files_on_disk() const {
    std::vector<fs::path> out;
    // Only files are listed, relative to the root, and sorted so the comparisons do not depend on
    // directory order.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_directory()) out.push_back(fs::relative(entry.path(), root));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::FakeHttpsServer server;
  fs::path root;
  std::vector<InstallEvent> events;
};

TEST_F(DownloadAllTest, EmptyListDoesNothing) {
  ASSERT_TRUE(run({}));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(server.requests().empty());
}

// A file matching its checksum and a file that merely exists are both skipped without any request.
// The events mark them with different flags.
TEST_F(DownloadAllTest, FilesInPlaceAreSkippedWithoutRequest) {
  const auto verified = task(Sha1{kLibrarySha1}, "a.jar");
  const auto present = task(IfMissing{}, "b.jar");
  write(verified.path, "library bytes");
  // Even an empty file counts as present for an IfMissing task.
  write(present.path, "");

  ASSERT_TRUE(run({verified, present}));

  EXPECT_EQ(events,
            (std::vector<InstallEvent>{Skipped{false, "library a.jar"}, Skipped{true, "library b.jar"}}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadAllTest, MissingOrWrongFilesAreFetchedIntoPlace) {
  server.route("GET", "/files/a.jar", FakeResponse{.body = "library bytes"});
  server.route("GET", "/files/b.jar", FakeResponse{.body = "anything"});
  auto fresh = task(Sha1{kLibrarySha1}, "a.jar");
  // Missing folders along the path, here deep/er, are created before the file is written.
  fresh.path = root / "deep" / "er" / "a.jar";
  // A file with the wrong content is fetched again and overwritten.
  const auto stale = task(Sha1{kLibrarySha1}, "a.jar");
  write(stale.path, "outdated");
  const auto unchecked = task(IfMissing{}, "b.jar");

  ASSERT_TRUE(run({fresh, stale, unchecked}));

  // Each fetched task yields one Started event and one Finished event, in list order.
  EXPECT_EQ(events,
            (std::vector<InstallEvent>{Started{"library a.jar", fresh.path}, Finished{"library a.jar"},
                                       Started{"library a.jar", stale.path}, Finished{"library a.jar"},
                                       Started{"library b.jar", unchecked.path}, Finished{"library b.jar"}}));
  EXPECT_EQ(testing::read_file(fresh.path), "library bytes");
  EXPECT_EQ(testing::read_file(stale.path), "library bytes");
  EXPECT_EQ(testing::read_file(unchecked.path), "anything");
  // Exactly the three targets exist, with no temporary file left beside them.
  EXPECT_EQ(files_on_disk(), (std::vector<fs::path>{"deep/er/a.jar", "lib/a.jar", "lib/b.jar"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("User-Agent"), "tallowmere/0.1.2");
  // The third request reuses the first request's connection.
  EXPECT_EQ(requests[2].connection, requests[0].connection) << "one client for the whole run";
}

// b.jar has no route, so the server answers 404. The run stops there: b gets no Finished event, c
// is never requested, and only a.jar is on disk.
TEST_F(DownloadAllTest, ErrorStatusOnTheSecondTaskEndsTheRun) {
  server.route("GET", "/files/a.jar", FakeResponse{.body = "library bytes"});
  server.route("GET", "/files/c.jar", FakeResponse{.body = "library bytes"});
  const auto first = task(Sha1{kLibrarySha1}, "a.jar");
  const auto second = task(Sha1{kLibrarySha1}, "b.jar");
  const auto third = task(Sha1{kLibrarySha1}, "c.jar");

  auto result = run({first, second, third});

  ASSERT_FALSE(result);
  const auto* network = std::get_if<core_error::Network>(&result.error());
  ASSERT_NE(network, nullptr) << result.error().diagnostic();
  EXPECT_EQ(network->source.message, "HTTP status 404 Not Found for " + second.url);
  EXPECT_EQ(events,
            (std::vector<InstallEvent>{Started{"library a.jar", first.path}, Finished{"library a.jar"},
                                       Started{"library b.jar", second.path}}));
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(files_on_disk(), std::vector<fs::path>{"lib/a.jar"});
}

// Whatever redirect curl follows, the answer at its end decides: an error page there fails the
// download and is never kept as the file.
TEST_F(DownloadAllTest, ARedirectToAnErrorPageKeepsNothing) {
  server.route("GET", "/files/gone.jar", FakeResponse{.status = 404, .body = "<html>not found</html>"});
  const auto unchecked = task(IfMissing{}, "a.jar");
  // Each status points at the 404 page. The failure names the URL the task asked for, not the
  // redirect target.
  for (const int status : {302, 305, 306}) {
    SCOPED_TRACE(status);
    server.route("GET", "/files/a.jar",
                 FakeResponse{.status = status, .headers = {{"Location", "/files/gone.jar"}}});

    auto result = run({unchecked});

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_EQ(network->source.message, "HTTP status 404 Not Found for " + unchecked.url);
    EXPECT_TRUE(files_on_disk().empty());
  }
}

// A file kept without a checksum is never looked at again, so an answer that is not the whole file
// must not become it: the download fails, and the next run fetches the real one, from a server or
// through a proxy that passed it on (203).
TEST_F(DownloadAllTest, OnlyAWholeBodyIsKeptAsAFileWithoutChecksum) {
  const auto unchecked = task(IfMissing{}, "intermediary.jar");
  const auto whole = test_answers::whole_file_answers("library bytes");
  std::size_t repairs = 0;
  // Each refused answer must fail with its status text plus the URL, after only a Started event. A
  // whole answer must then repair the file, rotating through the answers with `repairs %
  // whole.size()`.
  for (const auto& answer : test_answers::answers_never_kept_as_files()) {
    SCOPED_TRACE(answer.status_text);
    server.route("GET", "/files/intermediary.jar", answer.response);
    events.clear();

    auto result = run({unchecked});

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_EQ(network->source.message, answer.status_text + unchecked.url);
    EXPECT_EQ(events, (std::vector<InstallEvent>{Started{"library intermediary.jar", unchecked.path}}));
    EXPECT_TRUE(files_on_disk().empty());

    server.route("GET", "/files/intermediary.jar", whole[repairs++ % whole.size()]);
    ASSERT_TRUE(run({unchecked}));
    EXPECT_EQ(testing::read_file(unchecked.path), "library bytes");
    // Removed so that the next IfMissing round fetches the file again instead of skipping it.
    fs::remove(unchecked.path);
  }
}

// A whole answer of another size than the one declared is no more the file than a part is: refused
// once it has come, whether or not a checksum would have caught it, and nothing of it is kept.
TEST_F(DownloadAllTest, ABodyShorterThanTheDeclaredSizeIsNotKept) {
  // "library" is 7 bytes, while the declared size is 13, the length of "library bytes".
  server.route("GET", "/files/short.jar", FakeResponse{.body = "library"});
  // The size is checked the same way with or without a checksum.
  for (const DownloadCheck& check : {DownloadCheck{IfMissing{}}, DownloadCheck{Sha1{kLibrarySha1}}}) {
    auto sized = task(check, "short.jar");
    sized.size = 13;

    auto result = run({sized});

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_EQ(network->source.message, "the response body has 7 bytes, not the 13 declared");
    EXPECT_TRUE(files_on_disk().empty());
  }
}

TEST_F(DownloadAllTest, ChecksumMismatchKeepsTheUnverifiedDownloadOutOfPlace) {
  server.route("GET", "/files/a.jar", FakeResponse{.body = "tampered bytes"});
  const auto fresh = task(Sha1{kLibrarySha1}, "a.jar");
  auto stale = fresh;
  stale.path = root / "old" / "a.jar";
  write(stale.path, "outdated");

  // One target has no file and the other holds old content. Both fail with the hash of the bytes
  // that came, and neither receives the download.
  for (const auto& t : {fresh, stale}) {
    auto result = run({t});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().diagnostic(),
              CoreError(core_error::ChecksumMismatch{t.path, kLibrarySha1,
                                                     "0d55af707096eb0b83b30ca64ceab1307a55d3ea"})
                  .diagnostic());
  }
  // Nothing appears at lib/a.jar, and the old file keeps its content.
  EXPECT_EQ(files_on_disk(), std::vector<fs::path>{"old/a.jar"});
  EXPECT_EQ(testing::read_file(stale.path), "outdated");
}

TEST_F(DownloadAllTest, InterruptedTransferLeavesNoFileAndALaterRunRepairs) {
  const std::string content(200'000, 'z');
  // The server hangs up after 70,000 of the 200,000 bytes.
  server.route("GET", "/files/a.jar", FakeResponse{.body = content, .abort_after = 70'000});
  const auto unchecked = task(IfMissing{}, "a.jar");

  auto result = run({unchecked});

  ASSERT_FALSE(result);
  const auto* io = std::get_if<core_error::Io>(&result.error());
  ASSERT_NE(io, nullptr) << result.error().diagnostic();
  // A broken transfer is reported as an I/O error in curl's category, not as a network error.
  EXPECT_EQ(io->source.category().name(), std::string("curl"));
  EXPECT_EQ(events, (std::vector<InstallEvent>{Started{"library a.jar", unchecked.path}}));
  EXPECT_TRUE(files_on_disk().empty());

  server.route("GET", "/files/a.jar", FakeResponse{.body = content});
  events.clear();
  ASSERT_TRUE(run({unchecked}));
  // A Started and a Finished event rather than a Skipped event, so no partial file was left behind
  // that could pass as present.
  EXPECT_EQ(events.size(), 2u) << "fetched again rather than skipped as present";
  EXPECT_EQ(testing::read_file(unchecked.path), content);
}

TEST_F(DownloadAllTest, ABodyLargerThanTheDeclaredSizeIsRefusedAsItComes) {
  // 64 MiB against a declared 13 bytes, announced or sent chunk by chunk, over an outdated file.
  constexpr std::size_t kSent = 64 * 1024 * 1024;
  std::string chunked;
  // Each chunk has the hex size header 10000, which is 65536 bytes. 1024 such chunks make up the
  // 64 MiB.
  for (std::size_t at = 0; at < kSent; at += 65536) chunked += "10000\r\n" + std::string(65536, 'c') + "\r\n";
  // The zero-length chunk that ends a chunked body.
  chunked += "0\r\n\r\n";
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"announced.jar", {.body = std::string(kSent, 'a')}},
      {"chunked.jar", {.headers = {{"Transfer-Encoding", "chunked"}}, .body = chunked}},
  };
  // Taken by value, so each case gets its own copy with a fresh counter before routing.
  for (auto [name, response] : cases) {
    SCOPED_TRACE(name);
    // Shared with the server, which counts the body bytes it manages to send.
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    server.route("GET", "/files/" + name, response);
    // Clears the previous case's file so that only this case's target is listed.
    fs::remove_all(root / "lib");
    auto sized = task(Sha1{kLibrarySha1}, name);
    sized.size = 13;
    write(sized.path, "outdated");

    auto result = run({sized});

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_TRUE(network->source.oversized) << network->source.message;
    // The client hung up long before the server was done: what the server managed to send is what
    // the connection's buffers took, and none of it was kept.
    EXPECT_LT(*response.body_sent, kSent / 4);
    // The old file survives the refused download untouched.
    EXPECT_EQ(testing::read_file(sized.path), "outdated");
    EXPECT_EQ(files_on_disk(), std::vector<fs::path>{"lib/" + name});
  }

  // A body of the declared size is taken.
  server.route("GET", "/files/exact.jar", FakeResponse{.body = "library bytes"});
  auto exact = task(Sha1{kLibrarySha1}, "exact.jar");
  exact.size = 13;
  // The same declared size of 13 bytes accepts a body of exactly 13 bytes.
  EXPECT_TRUE(run({exact}));
}

// A file whose source declares no size (a loader's jar, a library or an installer without sizes)
// meets the real ceiling of such files: announced past it, the body is refused before any of it is
// read; sent without a length, it is cut as it passes the ceiling instead of filling the disk. It
// is the server's fault, and nothing of it is kept.
TEST_F(DownloadAllTest, AFileWithoutADeclaredSizeStopsAtTheCeiling) {
  constexpr std::uint64_t kCeiling = http::kUndeclaredFileCeiling;
  // 64 MiB past the ceiling, in both cases.
  constexpr std::uint64_t kPast = kCeiling + 64 * 1024 * 1024;
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"announced.jar",
       {.headers = {{"Content-Length", std::to_string(kPast)}}, .body = "z", .abort_after = 1}},
      {"unannounced.jar", {.body = std::string(65536, 'z'), .repeat_to = kPast}},
  };
  for (auto [name, response] : cases) {
    SCOPED_TRACE(name);
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    server.route("GET", "/files/" + name, response);

    auto result = run({task(IfMissing{}, name)});

    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    ASSERT_TRUE(network->source.oversized) << network->source.message;
    // The reported limit is the ceiling itself, because no size was declared.
    EXPECT_EQ(network->source.oversized->limit, kCeiling);
    // The client stops reading within 16 MiB past the ceiling, as measured on the server side.
    EXPECT_LT(*response.body_sent, kCeiling + 16 * 1024 * 1024);
    EXPECT_TRUE(files_on_disk().empty());
  }
}

TEST_F(DownloadAllTest, UnreadableExistingFileFailsWithoutEvent) {
  // Reading /proc/self/mem at offset 0 fails even for root, which chmod cannot arrange.
  const auto unreadable = task(Sha1{kLibrarySha1}, "a.jar");
  fs::create_directories(unreadable.path.parent_path());
  fs::create_symlink("/proc/self/mem", unreadable.path);

  auto result = run({unreadable});

  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<core_error::Io>(result.error())) << result.error().diagnostic();
  // The existing file is read for its checksum before any event or request, so the run fails with
  // neither.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadAllTest, UncreatableFolderFailsAfterStartedAndBeforeTheRequest) {
  // A plain file at root/lib blocks creating the folder.
  write(root / "lib", "a file where the folder should be");
  const auto blocked = task(IfMissing{}, "a.jar");

  auto result = run({blocked});

  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<core_error::Io>(result.error())) << result.error().diagnostic();
  // Started is emitted before the folder is created, and the failure comes before any request is
  // made.
  EXPECT_EQ(events, (std::vector<InstallEvent>{Started{"library a.jar", blocked.path}}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadAllTest, UnreachableServerIsNetwork) {
  std::string url;
  {
    // The server goes out of scope before the run, so the URL points at a server that is no longer
    // running.
    testing::FakeHttpsServer gone;
    url = gone.url("/a.jar");
  }
  auto result = run({DownloadTask{IfMissing{}, url, root / "a.jar", "a"}});
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<core_error::Network>(result.error())) << result.error().diagnostic();
  EXPECT_TRUE(files_on_disk().empty());
}

TEST_F(DownloadAllTest, IgnoringCallbackAcceptsEveryEvent) {
  server.route("GET", "/files/a.jar", FakeResponse{.body = "library bytes"});
  // `ignore_install_event` stands in for a recording callback, and the run still succeeds.
  EXPECT_TRUE(download_all(std::vector{task(Sha1{kLibrarySha1}, "a.jar")}, ignore_install_event));
}

}  // namespace
}  // namespace launch_core
