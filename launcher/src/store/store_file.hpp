#pragma once

// store/: the local stores (settings, account, install state) and the one writer they share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app_error.hpp"
#include "io/file_replacement.hpp"
#include "io/read_text_file.hpp"
#include "json/json.hpp"

namespace launcher {

// Who may read a store file once written: Shared, or OwnerOnly for the account's secret.
using StoreAccess = launch_core::FileAccess;

// Why reading a store file failed, as the launcher tells it.
AppError store_read_error(const launch_core::CoreError& error);

// The record held in `file`, or why it could not be had: Io when the file cannot be read (a missing
// file included) or is not UTF-8, Format when it is not a valid T.
template <class T>
AppResult<T> read_store_or_error(const std::filesystem::path& file) {
  auto text = launch_core::read_text_file(file);
  if (!text) return app_fail(store_read_error(text.error()));
  auto record = launch_core::json::read<T>(*text);
  if (!record) return app_fail(std::move(record.error()));
  return std::move(*record);
}

// The record held in `file`, or none when the file is missing, unreadable or not a valid T. The
// stores fall back silently, so why the read failed is not kept.
template <class T>
std::optional<T> read_store(const std::filesystem::path& file) {
  auto record = read_store_or_error<T>(file);
  if (!record) return std::nullopt;
  return std::move(*record);
}

// Replaces `file` with `text` as a whole through replace_file, the new file and its rename flushed
// to the disk: the parent directory is made when missing, a reader sees the old file or the new
// one, never a part or an empty file, and of writers at the same time the last rename wins. A
// failure before the rename leaves `file` as it was and no temporary file behind, so the account's
// secret is never in a second file.
AppResult<void> write_store_text(const std::filesystem::path& file, std::string_view text,
                                 StoreAccess access);

// The record in its pretty JSON form, written as write_store_text does.
template <class T>
AppResult<void> write_store(const std::filesystem::path& file, const T& record, StoreAccess access) {
  std::string text;
  launch_core::json::write_pretty(text, record);
  return write_store_text(file, text, access);
}

}  // namespace launcher
