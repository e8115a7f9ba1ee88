#pragma once

// store/: the local stores (settings, account, install state) and the one writer they share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app_error.hpp"
#include "io/read_text_file.hpp"
#include "json/json.hpp"

namespace launcher {

// Who may read a store file once written.
enum class StoreAccess {
  Shared,     // mode 0666 before the umask
  OwnerOnly,  // mode 0600 whatever the umask: the file holds a secret
};

// The record held in `file`, or none when the file is missing, unreadable or not a valid T. The
// stores fall back silently, so why the read failed is not kept.
template <class T>
std::optional<T> read_store(const std::filesystem::path& file) {
  auto text = launch_core::read_text_file(file);
  if (!text) return std::nullopt;
  auto record = launch_core::json::read<T>(*text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

// A name beside `file` that no other write uses, in this process or another: the extension
// replaced by "<process id>-<count>.tmp" (settings.json: settings.4242-7.tmp).
std::filesystem::path temporary_sibling(const std::filesystem::path& file);

// Replaces `file` with `text` as a whole: the parent directory is made when missing, the text
// goes to a temporary sibling of its own, which is flushed to disk and renamed over `file`, so a
// reader sees the old file or the new one, never a part or an empty file, and of writers at the
// same time the last rename wins. A failure leaves the sibling where it is.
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
