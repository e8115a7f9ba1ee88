#pragma once

// Helpers shared by the ZIP reader and native extraction tests.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core_error.hpp"
#include "io/zip/zip_archive.hpp"

namespace launch_core::zip_test {

// Every byte of the entry, read in pieces of `piece` bytes.
inline CoreResult<std::string> read_entry(const zip::ZipArchive& archive, const zip::ZipEntry& entry,
                                          std::size_t piece = 8192) {
  auto reader = archive.open_entry(entry);
  if (!reader) return std::unexpected(reader.error());
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    auto n = reader->read(std::as_writable_bytes(std::span(buffer)));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buffer, 0, *n);
  }
}

// The I/O error code of an Io error; an empty code for any other error.
inline std::error_code io_code(const CoreError& error) {
  auto io = std::get_if<core_error::Io>(&error);
  return io ? io->source : std::error_code();
}

inline bool is_zip_error(const CoreError& error) {
  return std::holds_alternative<core_error::Zip>(error);
}

// Runs 7-Zip quietly in `dir`; true when it succeeded.
inline bool run_7z(const std::filesystem::path& dir, const std::string& arguments) {
  std::string command = "cd '" + dir.string() + "' && 7z " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace launch_core::zip_test
