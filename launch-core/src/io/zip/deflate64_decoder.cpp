// Deflate64 is deflate with a 64 KiB window, a length code 285 that takes 16 extra bits instead of
// meaning 258, and two more distance codes (30 and 31). No packaged library decodes it, so this is
// a small inflater of our own, written to be resumable between output pieces.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "io/zip/entry_decoder.hpp"
#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

// A power-of-two window lets positions wrap with a mask instead of a modulo.
constexpr std::size_t kWindowSize = std::size_t{1} << 16;
constexpr std::size_t kWindowMask = kWindowSize - 1;
constexpr unsigned kMaxCodeLength = 15;
// The literal/length alphabet holds symbols 0 to 285. The fixed code also lists 286 and 287, but
// start_match rejects them.
constexpr unsigned kLiteralCodes = 286;
constexpr unsigned kDistanceCodes = 32;
constexpr unsigned kEndOfBlock = 256;

// Indexed by symbol minus 257. The last entry is code 285, whose base of 3 plus 16 extra bits
// covers lengths 3 to 65538.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Codes 30 and 31 carry 14 extra bits, so the largest distance is 49153 + 16383 = 65536, the whole
// window.
constexpr std::array<std::uint16_t, kDistanceCodes> kDistanceBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, kDistanceCodes> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block lists the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits are taken least significant first, refilled from the entry's compressed chunks.
class BitReader {
 public:
  explicit BitReader(CompressedInput& input) : input_(input) {}

  // Holds at least `n` (at most 32) bits afterwards unless the input ends; false when reading fails.
  bool fill(unsigned n) {
    // Whole bytes are appended above the buffered bits. Since n is at most 32, the count never
    // exceeds 39, which fits the 64-bit buffer.
    while (count_ < n) {
      if (next_ == chunk_.size()) {
        // An ended input is not an error here. The caller compares available() with what it needs
        // and reports truncation itself.
        if (input_.exhausted()) return true;
        auto chunk = input_.next_chunk();
        if (!chunk) {
          failure_ = std::move(chunk.error());
          return false;
        }
        chunk_ = *chunk;
        next_ = 0;
      }
      bits_ |= std::uint64_t{std::to_integer<std::uint8_t>(chunk_[next_++])} << count_;
      count_ += 8;
    }
    return true;
  }

  unsigned available() const { return count_; }
  // Bits beyond those available read as zero.
  std::uint32_t peek(unsigned n) const {
    // n may be 0, for codes with no extra bits, and then the mask is 0.
    return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
  }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // Drops only the rest of a partly used byte. Whole buffered bytes stay, and copy_stored emits
  // them first.
  void align_to_byte() { drop(count_ % 8); }

  // Copies whole bytes of the current chunk once the bit buffer is empty; 0 when the chunk is spent.
  std::size_t take_bytes(std::span<std::byte> out) {
    // Only correct when no bits are buffered, or bytes would come out of order. copy_stored calls
    // it only once the buffer has drained, which is always at a byte boundary inside a stored
    // block.
    std::size_t n = std::min(out.size(), chunk_.size() - next_);
    std::memcpy(out.data(), chunk_.data() + next_, n);
    next_ += n;
    return n;
  }

  std::optional<CoreError>& failure() { return failure_; }

 private:
  CompressedInput& input_;
  std::span<const std::byte> chunk_;
  std::size_t next_ = 0;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::optional<CoreError> failure_;
};

// A canonical Huffman code decoded by one lookup of its longest code length.
struct HuffmanTable {
  std::vector<std::uint16_t> entries;  // symbol << 4 | code length; 0 where no code lands
  // The longest code length in use. The table has 2^bits entries.
  unsigned bits = 0;

  // False when the lengths ask for more codes than exist. Incomplete codes are accepted; their
  // unused entries make the stream corrupt only if the data reaches them.
  bool build(std::span<const std::uint8_t> lengths) {
    std::array<unsigned, kMaxCodeLength + 1> count{};
    for (auto length : lengths) ++count[length];
    // A zero length marks an unused symbol, not a code.
    count[0] = 0;
    // left counts the unused codes at each length. It starts at one for the empty prefix, doubles
    // per level and loses the codes assigned there, so lengths {1,1,1} give 2 - 3 = -1, which is
    // oversubscribed.
    int left = 1;
    bits = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
      left = left * 2 - static_cast<int>(count[length]);
      if (left < 0) return false;
      if (count[length] != 0) bits = length;
    }
    std::array<unsigned, kMaxCodeLength + 1> next_code{};
    for (unsigned length = 1, code = 0; length <= kMaxCodeLength; ++length) {
      // Canonical assignment: the first code of each length is the previous length's first code
      // plus its count, shifted left. For lengths {2,1,3,3} this gives next_code 0, 2 and 6 for
      // lengths 1, 2 and 3.
      code = (code + count[length - 1]) << 1;
      next_code[length] = code;
    }
    // When every length is zero, bits stays 0 and the single entry is empty, so any lookup reports
    // corrupt data.
    entries.assign(std::size_t{1} << bits, 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      unsigned length = lengths[symbol];
      if (length == 0) continue;
      unsigned code = next_code[length]++;
      unsigned reversed = 0;
      // Codes are defined most significant bit first, but the reader takes bits least significant
      // first, so the code is reversed before it indexes the table.
      for (unsigned i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
      // Every index whose low `length` bits equal the reversed code gets the entry, so a peek of
      // `bits` bits finds the symbol whatever bits follow it.
      for (std::size_t i = reversed; i < entries.size(); i += std::size_t{1} << length)
        entries[i] = static_cast<std::uint16_t>(symbol << 4 | length);
    }
    return true;
  }
};

class Deflate64Decoder final : public EntryDecoder {
 public:
  // bits_ keeps a reference to input_, so input_ must be declared before it. literals_ and
  // distances_ point into this object's own tables, which is why copying is deleted.
  explicit Deflate64Decoder(CompressedInput input) : input_(std::move(input)), bits_(input_) {}
  Deflate64Decoder(const Deflate64Decoder&) = delete;
  Deflate64Decoder& operator=(const Deflate64Decoder&) = delete;

  CoreResult<std::size_t> decode(std::span<std::byte> out) override {
    std::size_t produced = 0;
    // A handler may return after only changing state, without producing bytes, so the loop
    // dispatches again until the output is full or the last block has ended.
    while (produced < out.size() && state_ != State::Done) {
      bool ok = true;
      switch (state_) {
        case State::BlockHeader:
          ok = start_block();
          break;
        case State::Stored:
          ok = copy_stored(out, produced);
          break;
        case State::Codes:
          ok = decode_codes(out, produced);
          break;
        case State::Done:
          break;
      }
      // Every false return has first stored an error in the reader, either from the input or
      // through fail().
      if (!ok) return std::unexpected(std::move(*bits_.failure()));
    }
    return produced;
  }

 private:
  enum class State { BlockHeader, Stored, Codes, Done };

  bool fail(ZipDataError error) {
    bits_.failure() = core_error::Io{error};
    return false;
  }

  bool read_bits(unsigned n, std::uint32_t& value) {
    if (!bits_.fill(n)) return false;
    // fill succeeding with fewer bits than asked means the input ended.
    if (bits_.available() < n) return fail(ZipDataError::TruncatedData);
    value = bits_.peek(n);
    bits_.drop(n);
    return true;
  }

  bool read_symbol(const HuffmanTable& table, unsigned& symbol) {
    // Near the end, fewer than table.bits bits may be held. The missing bits read as zero, which
    // is harmless when the actual code is no longer than what is held.
    if (!bits_.fill(table.bits)) return false;
    std::uint16_t entry = table.entries[bits_.peek(table.bits)];
    unsigned length = entry & 15u;
    if (length == 0) return fail(ZipDataError::CorruptData);
    if (length > bits_.available()) return fail(ZipDataError::TruncatedData);
    bits_.drop(length);
    symbol = entry >> 4;
    return true;
  }

  void finish_block() { state_ = last_block_ ? State::Done : State::BlockHeader; }

  bool start_block() {
    std::uint32_t header;
    if (!read_bits(3, header)) return false;
    last_block_ = (header & 1u) != 0;
    // The low bit is the final-block flag. The next two bits give the type: 0 stored, 1 fixed
    // codes, 2 dynamic codes, 3 reserved.
    switch (header >> 1) {
      case 0:
        return start_stored();
      case 1:
        // Fixed tables are built on the first fixed block and reused for the rest of the entry.
        if (fixed_literals_.entries.empty()) build_fixed_tables();
        literals_ = &fixed_literals_;
        distances_ = &fixed_distances_;
        state_ = State::Codes;
        return true;
      case 2:
        if (!read_dynamic_tables()) return false;
        literals_ = &dynamic_literals_;
        distances_ = &dynamic_distances_;
        state_ = State::Codes;
        return true;
      default:
        return fail(ZipDataError::CorruptData);
    }
  }

  bool start_stored() {
    bits_.align_to_byte();
    std::uint32_t length, complement;
    if (!read_bits(16, length) || !read_bits(16, complement)) return false;
    // The length is followed by its ones' complement, so length 0x0005 must come with 0xFFFA.
    if (length != (~complement & 0xFFFFu)) return fail(ZipDataError::CorruptData);
    stored_left_ = length;
    state_ = State::Stored;
    if (stored_left_ == 0) finish_block();
    return true;
  }

  void build_fixed_tables() {
    // The fixed literal code gives symbols 0-143 length 8, 144-255 length 9, 256-279 length 7 and
    // 280-287 length 8. Every distance code gets length 5.
    std::array<std::uint8_t, 288> literal_lengths{};
    std::fill_n(literal_lengths.begin(), 144, 8);
    std::fill_n(literal_lengths.begin() + 144, 112, 9);
    std::fill_n(literal_lengths.begin() + 256, 24, 7);
    std::fill_n(literal_lengths.begin() + 280, 8, 8);
    std::array<std::uint8_t, kDistanceCodes> distance_lengths{};
    distance_lengths.fill(5);
    // Both sets of lengths fill their code exactly (for example, 32 codes of length 5), so the
    // result of build is not checked.
    fixed_literals_.build(literal_lengths);
    fixed_distances_.build(distance_lengths);
  }

  bool read_dynamic_tables() {
    std::uint32_t literal_count, distance_count, code_length_count;
    if (!read_bits(5, literal_count) || !read_bits(5, distance_count) || !read_bits(4, code_length_count))
      return false;
    // The header counts are biased. Five bits plus 257 allow up to 288 literal codes, five bits
    // plus 1 up to 32 distance codes, and four bits plus 4 up to 19 code-length codes.
    literal_count += 257;
    distance_count += 1;
    code_length_count += 4;
    // At most 286 literal lengths fit the array. The distance count cannot exceed 32.
    if (literal_count > kLiteralCodes) return fail(ZipDataError::CorruptData);

    std::array<std::uint8_t, 19> code_length_lengths{};
    for (std::uint32_t i = 0; i < code_length_count; ++i) {
      std::uint32_t length;
      if (!read_bits(3, length)) return false;
      // Lengths that are not listed stay 0.
      code_length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
    }
    HuffmanTable code_lengths;
    if (!code_lengths.build(code_length_lengths)) return fail(ZipDataError::CorruptData);

    std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
    std::uint32_t total = literal_count + distance_count;
    for (std::uint32_t i = 0; i < total;) {
      unsigned symbol;
      if (!read_symbol(code_lengths, symbol)) return false;
      // Symbols 0-15 are lengths themselves. 16 repeats the previous length 3-6 times, 17 writes
      // 3-10 zeros, and 18 writes 11-138 zeros.
      if (symbol < 16) {
        lengths[i++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      std::uint32_t repeat;
      if (symbol == 16) {
        if (i == 0) return fail(ZipDataError::CorruptData);
        value = lengths[i - 1];
        if (!read_bits(2, repeat)) return false;
        repeat += 3;
      } else if (symbol == 17) {
        if (!read_bits(3, repeat)) return false;
        repeat += 3;
      } else {
        if (!read_bits(7, repeat)) return false;
        repeat += 11;
      }
      // A run may cross from the literal lengths into the distance lengths, but it may not pass
      // the total.
      if (repeat > total - i) return fail(ZipDataError::CorruptData);
      std::fill_n(lengths.begin() + i, repeat, value);
      i += repeat;
    }
    // Without a code for end-of-block, a block could never finish.
    if (lengths[kEndOfBlock] == 0) return fail(ZipDataError::CorruptData);
    std::span<const std::uint8_t> all(lengths);
    // The literal lengths come first in the array and the distance lengths directly after them.
    if (!dynamic_literals_.build(all.first(literal_count)) ||
        !dynamic_distances_.build(all.subspan(literal_count, distance_count)))
      return fail(ZipDataError::CorruptData);
    return true;
  }

  // Every output byte also enters the window so that later matches can copy from it.
  void emit(std::span<std::byte> out, std::size_t& produced, std::byte value) {
    out[produced++] = value;
    window_[window_end_++ & kWindowMask] = value;
  }

  bool copy_stored(std::span<std::byte> out, std::size_t& produced) {
    while (produced < out.size() && stored_left_ > 0) {
      // Bytes already in the bit buffer precede the chunk's unread bytes, so they are emitted
      // first.
      if (bits_.available() >= 8) {
        emit(out, produced, static_cast<std::byte>(bits_.peek(8)));
        bits_.drop(8);
        --stored_left_;
        continue;
      }
      auto target = out.subspan(produced, std::min<std::size_t>(out.size() - produced, stored_left_));
      std::size_t copied = bits_.take_bytes(target);
      // The chunk is spent. fill(8) fetches the next chunk and moves one byte into the bit buffer,
      // which the next pass emits.
      if (copied == 0) {
        if (!bits_.fill(8)) return false;
        if (bits_.available() < 8) return fail(ZipDataError::TruncatedData);
        continue;
      }
      // Bytes copied in bulk bypass emit, so they are written into the window here.
      for (std::size_t i = 0; i < copied; ++i) window_[(window_end_ + i) & kWindowMask] = target[i];
      window_end_ += copied;
      produced += copied;
      stored_left_ -= static_cast<std::uint32_t>(copied);
    }
    if (stored_left_ == 0) finish_block();
    return true;
  }

  bool decode_codes(std::span<std::byte> out, std::size_t& produced) {
    while (produced < out.size()) {
      // A match longer than the space left resumes from match_left_ on the next call.
      if (match_left_ > 0) {
        std::size_t count = std::min<std::size_t>(match_left_, out.size() - produced);
        for (std::size_t i = 0; i < count; ++i)
          emit(out, produced, window_[(window_end_ - match_distance_) & kWindowMask]);
        match_left_ -= static_cast<std::uint32_t>(count);
        continue;
      }
      unsigned symbol;
      if (!read_symbol(*literals_, symbol)) return false;
      if (symbol < kEndOfBlock) {
        emit(out, produced, static_cast<std::byte>(symbol));
        continue;
      }
      if (symbol == kEndOfBlock) {
        finish_block();
        return true;
      }
      // Symbols 257 to 285 map to length codes 0 to 28.
      if (!start_match(symbol - kEndOfBlock - 1)) return false;
    }
    return true;
  }

  bool start_match(unsigned length_code) {
    if (length_code >= kLengthBase.size()) return fail(ZipDataError::CorruptData);
    std::uint32_t length_extra, distance_extra;
    unsigned distance_code;
    // The distance tables have at most 32 symbols, so distance_code always indexes kDistanceExtra
    // in range.
    if (!read_bits(kLengthExtra[length_code], length_extra) || !read_symbol(*distances_, distance_code) ||
        !read_bits(kDistanceExtra[distance_code], distance_extra))
      return false;
    std::uint32_t distance = kDistanceBase[distance_code] + distance_extra;
    // A distance may not reach before the first byte produced. Since no distance exceeds 65536,
    // the window still holds the source byte.
    if (distance > window_end_) return fail(ZipDataError::CorruptData);
    match_left_ = kLengthBase[length_code] + length_extra;
    match_distance_ = distance;
    return true;
  }

  CompressedInput input_;
  BitReader bits_;
  State state_ = State::BlockHeader;
  bool last_block_ = false;
  std::uint32_t stored_left_ = 0;
  std::uint32_t match_left_ = 0;
  std::uint32_t match_distance_ = 0;
  HuffmanTable fixed_literals_, fixed_distances_, dynamic_literals_, dynamic_distances_;
  const HuffmanTable* literals_ = nullptr;
  const HuffmanTable* distances_ = nullptr;
  std::vector<std::byte> window_ = std::vector<std::byte>(kWindowSize);
  std::uint64_t window_end_ = 0;  // bytes produced so far; the window holds the last 64 KiB of them
};

}  // namespace

std::unique_ptr<EntryDecoder> make_deflate64_decoder(CompressedInput input) {
  return std::make_unique<Deflate64Decoder>(std::move(input));
}

}  // namespace launch_core::zip
