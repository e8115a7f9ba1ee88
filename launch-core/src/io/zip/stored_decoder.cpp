/*
 * Decodes entries kept without compression: decode hands the caller's buffer straight to the
 * CompressedInput's read_into, and make_stored_decoder wraps this in an EntryDecoder.
 */
#include "io/zip/entry_decoder.hpp"

namespace launch_core::zip {
namespace {

class StoredDecoder final : public EntryDecoder {
 public:
  explicit StoredDecoder(CompressedInput input) : input_(std::move(input)) {}

  CoreResult<std::size_t> decode(std::span<std::byte> out) override { return input_.read_into(out); }

 private:
  CompressedInput input_;
};

}  // namespace

std::unique_ptr<EntryDecoder> make_stored_decoder(CompressedInput input) {
  return std::make_unique<StoredDecoder>(std::move(input));
}

}  // namespace launch_core::zip
