/*
 * Tests the ZIP reader: opening archives, listing entries, decoding each supported compression
 * method, and how failures are classified. A suite fixture has the 7z tool write one archive per
 * method of a shared sample, once per suite. every_method lifts the raw compressed bytes out of
 * those archives and adds zstd forms made with libzstd; ZipBuilder then wraps each form in a fresh
 * archive, so single fields such as flags or CRC-32 can be altered. Other tests build archives or
 * raw streams by hand to reach cases the tool never writes. Errors are told apart through io_code,
 * is_zip_error and the zip data category.
 */
#include "io/zip/zip_archive.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "io/zip/zip_data_error.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/zip_builder.hpp"
#include "zip_test_support.hpp"

namespace launch_core {
namespace {

using zip::ZipArchive;
using zip::ZipDataError;
using namespace zip_test;

// Incompressible stretches, repeats 50,000 and 40,000 bytes back (beyond deflate's 32 KiB window,
// deflate64's distance codes 31 and 30), a long run of zeros and text.
std::string sample_content() {
  // A fixed seed keeps the content, and so every compressed form, the same on each run.
  std::mt19937 random(42);
  auto random_bytes = [&](std::size_t n) {
    std::string bytes(n, '\0');
    // The cast keeps the low 8 bits of each 32-bit draw.
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  std::string block = random_bytes(30000);
  // block lands at offsets 0, 50,000 and 90,000, so the second copy lies 50,000 bytes after the
  // first and the third 40,000 after the second; the whole sample comes to about 330,000 bytes.
  std::string content = block + random_bytes(20000) + block + random_bytes(10000) + block;
  content += std::string(100000, '\0');
  for (int i = 0; i < 3000; ++i) content += fmt::format("line {} of the sample text\n", i % 37);
  return content;
}

// The compressed bytes of the first entry of an archive.
std::string raw_data(const std::string& archive_bytes, const zip::ZipEntry& entry) {
  auto at = [&](std::size_t i) {
    return static_cast<unsigned char>(archive_bytes[entry.local_header_offset + i]);
  };
  // The local header has 30 fixed bytes, with the name length at offset 26 and the extra field
  // length at 28, both little-endian, and the data follows both variable fields; a 10-byte name
  // with no extra field puts the data 40 bytes past the header.
  std::size_t start = entry.local_header_offset + 30 + (at(26) | at(27) << 8) + (at(28) | at(29) << 8);
  return archive_bytes.substr(start, entry.compressed_size);
}

std::string zstd_frame(std::string_view content) {
  std::string out(ZSTD_compressBound(content.size()), '\0');
  std::size_t n = ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd failed");
  out.resize(n);
  return out;
}

// One compressed form of the sample content for each method family.
struct Compressed {
  std::uint16_t method;
  std::uint16_t flags;
  std::string data;
};

// Archives that 7-Zip writes of the sample content, made once for the whole suite.
class ZipArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Plain pointers to statics, built here and freed in TearDownTestSuite, so the scratch
    // directory and content last across every test of the suite.
    dir_ = new ::testing::ScratchDir();
    content_ = new std::string(sample_content());
    std::ofstream(*dir_ / "sample.bin", std::ios::binary) << *content_;
    const std::pair<const char*, const char*> archives[] = {
        {"copy", "-mm=Copy"},           {"deflate", "-mm=Deflate"},
        {"deflate64", "-mm=Deflate64"}, {"bzip2", "-mm=BZip2"},
        {"lzma", "-mm=LZMA"},           {"xz", "-mm=XZ"},
        {"ppmd", "-mm=PPMd"},           {"encrypted", "-mm=Deflate -mem=ZipCrypto -psecret"},
    };
    for (auto [name, options] : archives)
      ASSERT_TRUE(run_7z(dir_->path(), fmt::format("a -tzip {} {}.zip sample.bin", options, name)))
          << "7z could not write " << name << " (is p7zip-full installed?)";
  }

  static void TearDownTestSuite() {
    delete dir_;
    delete content_;
  }

  static std::filesystem::path archive(const std::string& name) { return *dir_ / (name + ".zip"); }

  // Opens the archive only to learn the first entry's method, flags and offset, then slices that
  // entry's compressed bytes out of the file itself.
  static Compressed compressed(const std::string& name) {
    auto opened = ZipArchive::open(archive(name));
    if (!opened) throw std::runtime_error("cannot open " + name);
    const auto& entry = opened->entries().at(0);
    return {entry.method, entry.flags, raw_data(::testing::read_file(archive(name)), entry)};
  }

  // The sample content compressed by every method, the zstd forms made here since 7-Zip has none.
  static std::map<std::string, Compressed> every_method() {
    std::map<std::string, Compressed> all;
    for (const char* name : {"copy", "deflate", "deflate64", "bzip2", "lzma", "xz"})
      all[name] = compressed(name);
    std::string frame = zstd_frame(*content_);
    // The same frame is listed under method 93 and under 20, so both numbers must decode it.
    all["zstd"] = {93, 0, frame};
    all["zstd, old method number"] = {20, 0, frame};
    std::size_t half = content_->size() / 2;
    // Two frames back to back: reading has to go on past the end of the first frame to yield the
    // whole content.
    all["zstd, two frames"] = {93, 0,
                               zstd_frame(content_->substr(0, half)) + zstd_frame(content_->substr(half))};
    // Known size instead of an end marker: the size goes into the decoder's header.
    Compressed sized_lzma = all["lzma"];
    // Only the flag changes; the data stays the lzma form as 7z wrote it.
    sized_lzma.flags &= ~zip::flag::LzmaEndMarker;
    all["lzma, no end marker flag"] = sized_lzma;
    return all;
  }

  static inline ::testing::ScratchDir* dir_ = nullptr;
  static inline std::string* content_ = nullptr;
};

TEST_F(ZipArchiveTest, SevenZipWritesTheMethodsWeRead) {
  const std::pair<const char*, std::uint16_t> expected[] = {
      {"copy", 0}, {"deflate", 8}, {"deflate64", 9}, {"bzip2", 12}, {"lzma", 14}, {"xz", 95},
  };
  for (auto [name, method] : expected) {
    SCOPED_TRACE(name);
    auto opened = ZipArchive::open(archive(name));
    ASSERT_TRUE(opened) << opened.error().message();
    ASSERT_EQ(opened->entries().size(), 1u);
    EXPECT_EQ(opened->entries()[0].method, method);
    auto content = read_entry(*opened, opened->entries()[0]);
    ASSERT_TRUE(content) << content.error().message();
    EXPECT_TRUE(*content == *content_);
  }
}

TEST_F(ZipArchiveTest, EveryMethodReadsBackInAnyPieceSize) {
  ::testing::ScratchDir dir;
  // Each form is wrapped by ZipBuilder with the full content as the recorded data, overwriting
  // a.zip on each turn.
  for (const auto& [label, form] : every_method()) {
    ::testing::ZipBuilder()
        .add_compressed("sample.bin", form.method, form.data, *content_)
        .with_flags(form.flags)
        .write(dir / "a.zip");
    auto opened = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(opened) << label;
    // The third argument of read_entry is the piece size: 7 bytes forces many small steps, and 1
    // << 20 (1 MiB) exceeds the whole sample.
    for (std::size_t piece : {std::size_t{8192}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(fmt::format("{}, pieces of {}", label, piece));
      auto content = read_entry(*opened, opened->entries()[0], piece);
      ASSERT_TRUE(content) << content.error().message();
      EXPECT_EQ(content->size(), content_->size());
      EXPECT_TRUE(*content == *content_);
    }
  }
}

TEST_F(ZipArchiveTest, DamagedDataFailsAsIoWhileReading) {
  ::testing::ScratchDir dir;
  for (const auto& [label, form] : every_method()) {
    struct Case {
      std::string what;
      std::string data;
      std::optional<std::uint32_t> crc32;
      std::optional<ZipDataError> error;  // none: any error of the zip data category
    };
    // Halving the data leaves the stream unfinished. Flipping the lowest bit of the right CRC-32
    // leaves the data intact, so only the check can fail.
    const Case cases[] = {
        {"cut in half", form.data.substr(0, form.data.size() / 2), {}, {}},
        {"wrong CRC-32", form.data, ::testing::crc32_of(*content_) ^ 1, ZipDataError::CrcMismatch},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(label + ", " + c.what);
      ::testing::ZipBuilder builder;
      builder.add_compressed("sample.bin", form.method, c.data, *content_).with_flags(form.flags);
      if (c.crc32) builder.with_crc32(*c.crc32);
      builder.write(dir / "a.zip");
      auto opened = ZipArchive::open(dir / "a.zip");
      ASSERT_TRUE(opened);
      auto content = read_entry(*opened, opened->entries()[0]);
      ASSERT_FALSE(content);
      auto code = io_code(content.error());
      // Categories are compared by address, since each std::error_category is a single object.
      EXPECT_EQ(&code.category(), &zip::zip_data_category()) << content.error().message();
      if (c.error) {
        EXPECT_EQ(code, *c.error);
      }
    }
  }
}

TEST(ZipArchive, DataThatDisagreesWithItsRecordFailsAsIo) {
  ::testing::ScratchDir dir;
  struct Case {
    std::string what;
    std::uint16_t method;
    std::string data;
    std::string recorded;
    ZipDataError error;
  };
  // Every case records "abcd" while the data decodes to something else or to nothing, so each
  // failure comes from checking the data against the entry's record.
  const Case cases[] = {
      {"stored, shorter than recorded", 0, "abc", "abcd", ZipDataError::SizeMismatch},
      {"stored, longer than recorded", 0, "abcde", "abcd", ZipDataError::SizeMismatch},
      {"deflate, shorter than recorded", 8, ::testing::deflate_raw("abc"), "abcd",
       ZipDataError::SizeMismatch},
      {"deflate, longer than recorded", 8, ::testing::deflate_raw("abcde"), "abcd",
       ZipDataError::SizeMismatch},
      {"deflate, not a deflate stream", 8, "\xff\xff\xff\xff", "abcd", ZipDataError::CorruptData},
      {"deflate64, reserved block type", 9, "\x07", "abcd", ZipDataError::CorruptData},
      // A fixed-code block whose first symbol is a match: nothing is there yet to copy.
      {"deflate64, distance before the start", 9, std::string("\x03\x02\x00", 3), "abcd",
       ZipDataError::CorruptData},
      {"deflate64, stored length and its complement disagree", 9, std::string("\x01\x04\x00\x00\x00", 5),
       "abcd", ZipDataError::CorruptData},
      {"lzma, wrong properties size", 14, std::string("\x10\x02\x04\x00\x5d\x00\x00\x01\x00\x00", 10), "abcd",
       ZipDataError::CorruptData},
      {"zstd, not a zstd frame", 93, "not zstd", "abcd", ZipDataError::CorruptData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::ZipBuilder().add_compressed("x", c.method, c.data, c.recorded).write(dir / "a.zip");
    auto opened = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(opened);
    auto content = read_entry(*opened, opened->entries()[0]);
    ASSERT_FALSE(content);
    EXPECT_EQ(io_code(content.error()), c.error) << content.error().message();
  }
}

// An XZ stream of `content` whose LZMA2 filter asks for the dictionary that `dictionary_byte`
// encodes (40: 4 GiB - 1), with the block header's checksum made right again.
std::string xz_with_dictionary(std::string_view content, std::uint8_t dictionary_byte) {
  // Content size plus 256 bytes leaves room for the xz headers and index around a small input.
  std::string out(content.size() + 256, '\0');
  std::size_t size = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(0, LZMA_CHECK_CRC32, nullptr,
                                    reinterpret_cast<const std::uint8_t*>(content.data()), content.size(),
                                    reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size()),
            LZMA_OK);
  out.resize(size);
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  constexpr std::size_t kBlock = 12;  // the block header follows the stream header
  // The block header's first byte stores its size divided by four, less one; a byte of 2 means 12
  // bytes.
  const std::size_t header_size = (bytes[kBlock] + 1u) * 4;
  const std::uint8_t flags = bytes[kBlock + 1];
  std::size_t at = kBlock + 2;
  // Skips one multibyte number: bytes with the high bit set continue it, and the first byte
  // without that bit ends it.
  const auto skip_number = [&] {
    while (bytes[at] & 0x80) ++at;
    ++at;
  };
  if (flags & 0x40) skip_number();  // compressed size
  if (flags & 0x80) skip_number();  // uncompressed size
  EXPECT_EQ(bytes[at], 0x21);       // the LZMA2 filter, with one byte of properties
  EXPECT_EQ(bytes[at + 1], 0x01);
  bytes[at + 2] = dictionary_byte;
  // The block header's CRC-32 covers all of the header except its own last four bytes, which hold
  // the value little-endian; rewriting it keeps the altered header valid.
  const std::uint32_t crc = lzma_crc32(bytes + kBlock, header_size - 4, 0);
  for (std::size_t i = 0; i < 4; ++i)
    bytes[kBlock + header_size - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

// The decoder's dictionary is allocated as the stream's header asks, before any data: a header
// asking for gigabytes is refused as out of memory instead of being granted.
TEST(ZipArchive, DictionaryBeyondTheMemoryLimitIsRefused) {
  ::testing::ScratchDir dir;
  const std::string content = "a small entry";
  struct Case {
    std::string what;
    std::uint16_t method;
    std::string data;
  };
  const Case cases[] = {
      // The ZIP LZMA header (version, properties size 5), then lc/lp/pb and a 4 GiB - 1 dictionary.
      {"lzma", zip::method::Lzma,
       std::string("\x10\x02\x05\x00\x5d\xff\xff\xff\xff", 9) + std::string(16, '\0')},
      {"xz", zip::method::Xz, xz_with_dictionary(content, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::ZipBuilder().add_compressed("x", c.method, c.data, content).write(dir / "a.zip");
    auto opened = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(opened);
    auto read = read_entry(*opened, opened->entries()[0]);
    ASSERT_FALSE(read);
    // Both cases expect std::errc::not_enough_memory rather than a zip data error, so a refused
    // dictionary is told apart from corrupt data.
    EXPECT_EQ(io_code(read.error()), std::make_error_code(std::errc::not_enough_memory))
        << read.error().message();
  }
}

// Deflate bits: header fields and extra bits go least significant first, Huffman codes most
// significant first.
class BitWriter {
 public:
  // bits writes the value's lowest bit first, while code writes from the highest bit down, as
  // Huffman codes are packed.
  void bits(std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) bit((value >> i) & 1u);
  }
  void code(std::uint32_t value, unsigned length) {
    for (unsigned i = length; i-- > 0;) bit((value >> i) & 1u);
  }
  // Rounds the bit count up to a byte boundary; the skipped bits stay zero because bit only ORs
  // into a byte that began as zero.
  void align() { used_ = (used_ + 7) / 8 * 8; }
  std::string bytes() const { return out_; }

 private:
  // A zero byte is appended whenever the count reaches a multiple of eight, and the bit is ORed in
  // at position used_ % 8.
  void bit(unsigned b) {
    if (used_ % 8 == 0) out_ += '\0';
    out_.back() = static_cast<char>(out_.back() | b << (used_ % 8));
    ++used_;
  }
  std::string out_;
  unsigned used_ = 0;
};

// 7-Zip never writes deflate64's length code 285 with its 16 extra bits (its longest match is 257
// bytes), so this stream is made by hand: a stored block "hello", then a block of fixed codes with
// one match of 40,000 bytes reaching back into the stored block.
TEST(ZipArchive, Deflate64LengthCodeWithSixteenExtraBits) {
  BitWriter w;
  w.bits(0, 1);  // not the last block
  w.bits(0, 2);  // stored
  w.align();
  // The stored block's length, 5, followed by its ones' complement, as a stored block header
  // requires.
  w.bits(5, 16);
  w.bits(0xFFFF ^ 5, 16);
  for (char c : std::string("hello")) w.bits(static_cast<unsigned char>(c), 8);
  w.bits(1, 1);                   // last block
  w.bits(1, 2);                   // fixed codes
  // Fixed-code lengths 280 to 287 use 8-bit codes from 0xC0 upward, so code 285 is 0xC5.
  w.code(0xC0 + (285 - 280), 8);  // length code 285
  // In deflate64, code 285 has base length 3 and 16 extra bits, so 39,997 here gives a 40,000-byte
  // match.
  w.bits(40000 - 3, 16);
  w.code(4, 5);  // distance code 4: distance 5 or 6
  // The one extra bit of distance code 4 is 0, giving distance 5, so the match repeats "hello"
  // from the stored block.
  w.bits(0, 1);
  // Symbol 256 ends the block; its fixed code is seven zero bits.
  w.code(0, 7);  // end of block
  // 5 stored bytes plus 40,000 matched ones make 8,001 copies of "hello", 40,005 bytes in all.
  std::string expected;
  while (expected.size() < 40005) expected += "hello";
  ::testing::ScratchDir dir;
  ::testing::ZipBuilder()
      .add_compressed("a", zip::method::Deflate64, w.bytes(), expected)
      .write(dir / "a.zip");
  auto opened = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(opened);
  // Pieces of 4,096 bytes make the single match span many reads.
  auto content = read_entry(*opened, opened->entries()[0], 4096);
  ASSERT_TRUE(content) << content.error().message();
  EXPECT_TRUE(*content == expected);
}

TEST_F(ZipArchiveTest, UnreadableArchivesAreZipErrors) {
  ::testing::ScratchDir dir;
  std::string good = ::testing::read_file(archive("deflate"));
  std::string counted = ::testing::ZipBuilder().add_stored("a", "x").bytes();
  // Without a comment the end record is 22 bytes, and its offsets 8 and 10 hold the entry counts
  // on this disk and in total; their low bytes are set to 2 while only one entry is listed.
  counted[counted.size() - 14] = counted[counted.size() - 12] = 2;  // the end record claims two entries
  const std::pair<std::string, std::string> cases[] = {
      {"empty file", ""},
      {"not an archive", "just some text, no ZIP records at all"},
      {"last byte cut", good.substr(0, good.size() - 1)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"more entries claimed than listed", counted},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // trunc clears the previous case's file, so a shorter case leaves no old tail behind.
    std::ofstream(dir / "a.zip", std::ios::binary | std::ios::trunc) << bytes;
    auto opened = ZipArchive::open(dir / "a.zip");
    ASSERT_FALSE(opened);
    EXPECT_TRUE(is_zip_error(opened.error())) << opened.error().diagnostic();
  }
}

TEST(ZipArchive, MissingFileIsAnIoError) {
  ::testing::ScratchDir dir;
  auto opened = ZipArchive::open(dir / "none.zip");
  ASSERT_FALSE(opened);
  // A missing file is an I/O error, not a zip error.
  EXPECT_EQ(io_code(opened.error()), std::errc::no_such_file_or_directory);
}

TEST_F(ZipArchiveTest, EntriesThatCannotBeOpenedAreZipErrors) {
  ::testing::ScratchDir dir;
  std::string no_local_header = ::testing::ZipBuilder().add_stored("a", "x").bytes();
  // The only entry's local header starts the file, so changing byte 0 breaks its signature while
  // the central directory still lists it.
  no_local_header[0] = 'X';
  std::ofstream(dir / "no_local_header.zip", std::ios::binary) << no_local_header;
  ::testing::ZipBuilder().add_stored("a", "x").with_flags(zip::flag::Encrypted).write(dir / "flagged.zip");

  // Opening succeeds in all four cases; only open_entry refuses, and each message is checked with
  // its "zip error: " prefix.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {archive("encrypted"), "cannot open entry \"sample.bin\": it is encrypted"},
      {dir / "flagged.zip", "cannot open entry \"a\": it is encrypted"},
      {archive("ppmd"), "cannot open entry \"sample.bin\": unsupported compression method 98"},
      {dir / "no_local_header.zip", "cannot open entry \"a\": missing local header"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path.filename().string());
    auto opened = ZipArchive::open(path);
    ASSERT_TRUE(opened) << opened.error().message();
    auto reader = opened->open_entry(opened->entries()[0]);
    ASSERT_FALSE(reader);
    ASSERT_TRUE(is_zip_error(reader.error()));
    EXPECT_EQ(reader.error().message(), "zip error: " + message);
  }
}

TEST(ZipArchive, ListsEntriesInDirectoryOrderWithTheirRecords) {
  ::testing::ScratchDir dir;
  std::string big(70000, 'z');
  ::testing::ZipBuilder()
      .add_stored("b.txt", "bee")
      .add_directory("a/")
      .add_deflated("a/c.bin", big)
      .add_stored(
          "\x81"
          "ber",
          "cp437")  // code page 437 without the UTF-8 flag
      .add_stored("caf\xc3\xa9", "utf-8")
      .with_flags(zip::flag::Utf8Name)
      .add_stored("na\xc3\xafve", "utf-8 unflagged")
      .add_stored("win\\dir\\", "")
      .write(dir / "a.zip");
  auto opened = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(opened);
  const auto& entries = opened->entries();
  ASSERT_EQ(entries.size(), 7u);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // The unflagged name "\x81ber" comes back converted from code page 437 to UTF-8, while the
  // flagged name and the unflagged "na\xc3\xafve" keep their bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "a/", "a/c.bin",
                                             "\xc3\xbc"
                                             "ber",
                                             "caf\xc3\xa9", "na\xc3\xafve", "win\\dir\\"}));
  EXPECT_EQ(entries[2].method, zip::method::Deflate);
  EXPECT_EQ(entries[2].uncompressed_size, big.size());
  EXPECT_LT(entries[2].compressed_size, big.size());
  EXPECT_EQ(entries[2].crc32, ::testing::crc32_of(big));
  EXPECT_FALSE(entries[0].is_directory());
  EXPECT_TRUE(entries[1].is_directory());
  // A name ending in backslashes counts as a directory, as one ending in a slash does.
  EXPECT_TRUE(entries[6].is_directory());
  EXPECT_EQ(read_entry(*opened, entries[2]).value(), big);
}

TEST(ZipArchive, ReadsZip64RecordsAndDataDescriptors) {
  ::testing::ScratchDir dir;
  std::string text(100000, 'q');
  // The same three entries, one of them written with a data descriptor, are read once with 32-bit
  // records and once with ZIP64 ones.
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "ZIP64" : "32-bit");
    ::testing::ZipBuilder builder;
    builder.add_stored("one", "first")
        .add_deflated("two", text)
        .with_data_descriptor()
        .add_stored("three", "third");
    if (zip64) builder.zip64();
    builder.write(dir / "a.zip");
    auto opened = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(opened) << opened.error().message();
    const auto& entries = opened->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].uncompressed_size, text.size());
    EXPECT_EQ(read_entry(*opened, entries[0]).value(), "first");
    EXPECT_EQ(read_entry(*opened, entries[1]).value(), text);
    EXPECT_EQ(read_entry(*opened, entries[2]).value(), "third");
  }
}

TEST(ZipArchive, ReaderOutlivesItsArchive) {
  ::testing::ScratchDir dir;
  ::testing::ZipBuilder().add_deflated("a", "kept alive").write(dir / "a.zip");
  // The archive is destroyed when the lambda returns, so the reader has to keep alive whatever it
  // still needs.
  auto reader = [&] {
    auto opened = ZipArchive::open(dir / "a.zip");
    return opened->open_entry(opened->entries()[0]).value();
  }();
  std::array<std::byte, 64> buffer;
  // "kept alive" is 10 bytes; the next read returns 0 because the entry has ended.
  EXPECT_EQ(reader.read(buffer).value(), 10u);
  EXPECT_EQ(reader.read(buffer).value(), 0u);
}

}  // namespace
}  // namespace launch_core
