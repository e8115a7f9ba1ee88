/*
 * Reads a file capped at the document ceiling, then refuses it if its bytes are not valid UTF-8;
 * read errors pass through unchanged.
 */
#include "io/read_text_file.hpp"

#include "io/document_ceiling.hpp"
#include "io/read_whole_file.hpp"
#include "utf8.hpp"

namespace launch_core {

CoreResult<std::string> read_text_file(const std::filesystem::path& path) {
  auto text = read_whole_file(path, kDocumentCeiling);
  if (!text) return text;
  if (!is_valid_utf8(*text)) return io_fail(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

}  // namespace launch_core
