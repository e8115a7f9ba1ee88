#include "io/download_all.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <system_error>

#include "io/body_rules.hpp"
#include "io/fetch.hpp"
#include "io/file_replacement.hpp"
#include "io/hash.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

// Whether the task's destination already holds an acceptable regular file.
CoreResult<bool> already_in_place(const DownloadTask& task) {
  std::error_code ec;
  if (!fs::is_regular_file(task.path, ec)) return false;
  const auto* sha1 = std::get_if<download_check::Sha1>(&task.check);
  if (sha1 == nullptr) return true;
  auto actual = sha1_file(task.path);
  if (!actual) return core_fail(actual.error());
  return *actual == sha1->expected;
}

// Fetches the task's URL into place. Before the response, and for a final status that keeps no
// file (http::keeps_body_as_file): Network; from the file's creation on, a body that breaks off or
// stalls is a failed read of it, Io, but one larger than the task's declared size (or the ceiling of
// a file without one), or whole and of another size than declared, is the server's fault, Network.
// Nothing is kept either way.
// A file kept whatever it holds is flushed, else a power cut could leave it empty for good. One
// with a SHA-1 is not: a flush per file would slow an install of tens of thousands of asset files,
// and a later install hashes it again, or the caller flushes all of them at once before it relies
// on them unchecked (flush_file_system).
CoreResult<void> fetch_into_place(http::Client& client, const DownloadTask& task) {
  const auto* sha1 = std::get_if<download_check::Sha1>(&task.check);
  FileReplacement partial(task.path, FileAccess::Shared, sha1 != nullptr ? Flush::No : Flush::Yes);
  std::optional<Sha1> hash;
  if (sha1 != nullptr) hash.emplace();
  std::uint64_t received = 0;
  std::optional<CoreError> failure;

  auto done = client.stream(
      {.url = task.url, .transfer = http::Transfer::File, .max_body = task.size},
      [&](const http::ResponseHead& head) {
        if (auto status = http::check_status(head, task.url, http::keeps_body_as_file); !status) {
          failure = core_error::Network{status.error()};
        } else if (auto ec = partial.open()) {
          failure = core_error::Io{ec};
        }
        return !failure;
      },
      [&](std::string_view chunk) {
        if (auto ec = partial.write(chunk)) {
          failure = core_error::Io{ec};
          return false;
        }
        if (hash) hash->update(chunk);
        received += chunk.size();
        return true;
      });
  if (failure) return core_fail(std::move(*failure));
  if (!done) {
    if (partial.is_open() && !done.error().oversized) return io_fail(http::transfer_error_code(done.error()));
    return core_fail(core_error::Network{done.error()});
  }
  if (!http::has_declared_size(task.size, received)) {
    return core_fail(core_error::Network{http::HttpError{
        fmt::format("the response body has {} bytes, not the {} declared", received, *task.size)}});
  }
  if (auto ec = partial.close()) return io_fail(ec);
  if (hash) {
    auto actual = hash->hex_digest();
    if (actual != sha1->expected) {
      return core_fail(core_error::ChecksumMismatch{task.path, sha1->expected, std::move(actual)});
    }
  }
  if (auto ec = partial.commit()) return io_fail(ec);
  return {};
}

}  // namespace

CoreResult<void> download_all(std::span<const DownloadTask> tasks, const InstallCallback& callback) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  for (const auto& task : tasks) {
    auto in_place = already_in_place(task);
    if (!in_place) return core_fail(in_place.error());
    if (*in_place) {
      callback(
          install_event::Skipped{std::holds_alternative<download_check::IfMissing>(task.check), task.label});
      continue;
    }
    callback(install_event::Started{task.label, task.path});
    std::error_code ec;
    fs::create_directories(task.path.parent_path(), ec);
    if (ec) return io_fail(ec);
    if (auto fetched = fetch_into_place(*client, task); !fetched) return fetched;
    callback(install_event::Finished{task.label});
  }
  return {};
}

}  // namespace launch_core
