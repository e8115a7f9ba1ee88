/*
 * Tests asset index reading and the download tasks built from it. Documents are written to a
 * scratch file and read back; tasks are compared against paths built under a fixed root. The fake
 * service server is started first, so each object URL uses its resources address.
 */
#include "asset_index.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "service_endpoints.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "testing/sparse_file.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using download_check::Sha1;

// Only compared against built paths, so expected task paths can be spelled out in full.
const fs::path kRoot = "/data/minecraft";

class AssetIndexTest : public ::testing::Test {
 protected:
  // The resources address comes from the fake services' endpoints.
  void SetUp() override { testing::service_server(); }

  // The temporary ofstream is flushed and closed at the end of its statement, before
  // read_asset_index opens the file.
  CoreResult<AssetIndexJson> read(const std::string& text) {
    std::ofstream(scratch / "index.json", std::ios::binary) << text;
    return read_asset_index(scratch / "index.json");
  }

  testing::ScratchDir scratch;
};

// The unknown keys "virtual" and "extra" are skipped, and a document without "objects" reads as an
// empty index.
TEST_F(AssetIndexTest, ReadsObjectsAndIgnoresOtherKeys) {
  auto index = read(R"({"virtual": true, "objects": {
      "icons/icon_16x16.png": {"hash": "bdf48ef6b5d0d23bbb02e17d04865216179f510a", "size": 3665, "extra": 1}}})");
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_EQ(index->objects,
            (std::map<std::string, AssetObject>{
                {"icons/icon_16x16.png", {"bdf48ef6b5d0d23bbb02e17d04865216179f510a", 3665}}}));

  auto empty = read("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->objects.empty());
}

TEST_F(AssetIndexTest, RefusesInvalidDocumentsAsJsonAndUnreadableFilesAsIo) {
  // In order: a duplicate key, a missing hash, a missing size, a negative size, a numeric hash, a
  // null objects value and a truncated document; each must be a Json error.
  const char* invalid[] = {
      R"({"objects": {}, "objects": {}})",
      R"({"objects": {"a": {"size": 1}}})",
      R"({"objects": {"a": {"hash": "ab"}}})",
      R"({"objects": {"a": {"hash": "ab", "size": -1}}})",
      R"({"objects": {"a": {"hash": 12, "size": 1}}})",
      R"({"objects": null})",
      "{",
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    auto index = read(text);
    ASSERT_FALSE(index);
    EXPECT_TRUE(std::holds_alternative<core_error::Json>(index.error())) << index.error().diagnostic();
  }
  // A file that cannot be opened is an Io error, not a Json error.
  auto missing = read_asset_index(scratch / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<core_error::Io>(missing.error()));

  // The sparse file reports 5 << 30 = 5,368,709,120 bytes with little on disk, and reading it must
  // fail with the io error text checked below.
  testing::write_sparse_file(scratch / "huge.json", R"({"objects": {}})", std::uint64_t{5} << 30);
  auto huge = read_asset_index(scratch / "huge.json");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message(), "io error: File too large");
}

TEST_F(AssetIndexTest, IndexTaskIsVerifiedAndNamedAfterTheIndexId) {
  VersionJson version;
  // A default VersionJson has no assetIndex and so yields no tasks, which is not an error.
  EXPECT_EQ(asset_index_task(version, kRoot), std::vector<DownloadTask>{});

  version.assetIndex =
      AssetIndex{.id = "5", .sha1 = std::string(40, 'a'), .size = 120, .url = "https://meta.example/5.json"};
  EXPECT_EQ(asset_index_task(version, kRoot),
            (std::vector<DownloadTask>{{Sha1{std::string(40, 'a')}, "https://meta.example/5.json",
                                        kRoot / "assets/indexes/5.json", "assets index 5", 120}}));
  // The dot in "1.12" is kept; only ".json" is appended.
  EXPECT_EQ(asset_index_path(kRoot, "1.12"), kRoot / "assets/indexes/1.12.json");

  // Each id leaves assets/indexes once joined; the error names that base and the id with ".json"
  // appended.
  for (const char* id : {"../../../outside", "/tmp/x", "a/../b"}) {
    version.assetIndex->id = id;
    auto tasks = asset_index_task(version, kRoot);
    ASSERT_FALSE(tasks) << id;
    const auto* unsafe = std::get_if<core_error::UnsafePath>(&tasks.error());
    ASSERT_NE(unsafe, nullptr) << tasks.error().diagnostic();
    EXPECT_EQ(unsafe->base, kRoot / "assets/indexes");
    EXPECT_EQ(unsafe->path, std::string(id) + ".json");
  }
}

TEST_F(AssetIndexTest, ObjectTasksFollowTheNamesInByteOrder) {
  const std::string h1 = "bdf48ef6b5d0d23bbb02e17d04865216179f510a";
  const std::string h2 = "00cb0e4d1a8ca6bfb1de1b5b0ba9fb8c3bd3fa36";
  // std::map orders names by byte, giving Z (0x5A), a, a/b, b, short, then the two-byte name
  // starting 0xC3.
  const AssetIndexJson index{{
      {"\xc3\xbc.txt", {h1, 1}},  // non-ASCII bytes sort after every ASCII name
      {"b", {h2, 2}},
      {"a/b", {h1, 3}},
      {"a", {h2, 4}},  // a prefix sorts before the names it begins
      {"Z", {h1, 5}},  // capitals before small letters
      {"short", {"f", 6}},
  }};
  auto tasks = asset_object_tasks(index, kRoot);
  ASSERT_TRUE(tasks) << tasks.error().diagnostic();
  const std::string resources = service_endpoints().mojang_resources;
  // The prefix is the hash's first two characters, such as "bd" for h1; the hash "f", being
  // shorter, is its own prefix.
  const auto task = [&](const std::string& name, const std::string& hash, const std::string& prefix,
                        std::uint64_t size) {
    return DownloadTask{Sha1{hash}, resources + "/" + prefix + "/" + hash,
                        kRoot / "assets/objects" / prefix / hash, "asset " + name, size};
  };
  // Tasks follow name order, not hash order; h2's tasks ("00") do not come first.
  EXPECT_EQ(*tasks,
            (std::vector<DownloadTask>{task("Z", h1, "bd", 5), task("a", h2, "00", 4),
                                       task("a/b", h1, "bd", 3), task("b", h2, "00", 2),
                                       task("short", "f", "f", 6), task("\xc3\xbc.txt", h1, "bd", 1)}));
}

TEST_F(AssetIndexTest, ObjectTasksRefuseHashesThatLeaveTheObjectsDirectory) {
  // A valid entry precedes each hostile hash, and the whole call still fails rather than returning
  // the valid task alone.
  for (const char* hash : {"../../../../x", "/etc/passwd", "ab/../../x", ".."}) {
    SCOPED_TRACE(hash);
    const AssetIndexJson index{{{"fine", {std::string(40, 'a'), 1}}, {"hostile", {hash, 1}}}};
    auto tasks = asset_object_tasks(index, kRoot);
    ASSERT_FALSE(tasks);
    const auto* unsafe = std::get_if<core_error::UnsafePath>(&tasks.error());
    ASSERT_NE(unsafe, nullptr) << tasks.error().diagnostic();
    EXPECT_EQ(unsafe->base, kRoot / "assets/objects");
  }
}

}  // namespace
}  // namespace launch_core
