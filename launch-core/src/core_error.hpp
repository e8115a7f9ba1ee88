#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "io/http_error.hpp"
#include "io/zip_error.hpp"
#include "json/json_error.hpp"
#include "mod_loader.hpp"

namespace launch_core {

// The launch core's failures. Variant order and field order are fixed: the diagnostic form
// prints them in that order.
namespace core_error {
struct Network {
  http::HttpError source;
};
struct Io {
  std::error_code source;
};
struct Json {
  json::JsonError source;
};
struct Zip {
  zip::ZipError source;
};
struct InvalidVersionId {
  std::string id;
};
struct ChecksumMismatch {
  std::filesystem::path path;
  std::string expected;
  std::string actual;
};
struct UnsafePath {
  std::filesystem::path base;
  std::filesystem::path path;
};
struct InvalidMavenCoordinate {
  std::string coordinate;
};
struct LoaderVersionNotFound {
  ModLoader loader;
  std::string version;
};
struct InstallerFailed {
  ModLoader loader;
  std::optional<std::int32_t> status;
};
struct MissingField {
  std::string context;
  std::string field;
};
struct Other {
  std::string message;
};
}  // namespace core_error

using CoreErrorVariant =
    std::variant<core_error::Network, core_error::Io, core_error::Json, core_error::Zip,
                 core_error::InvalidVersionId, core_error::ChecksumMismatch, core_error::UnsafePath,
                 core_error::InvalidMavenCoordinate, core_error::LoaderVersionNotFound,
                 core_error::InstallerFailed, core_error::MissingField, core_error::Other>;

struct CoreError : CoreErrorVariant {
  using CoreErrorVariant::CoreErrorVariant;

  // The English one-line text the launcher shows behind its own prefix.
  std::string message() const;
  // Variant name and fields, for the report of an unexpected failure only.
  std::string diagnostic() const;
};

// An optional exit status in diagnostic form: "Some(3)", or "None" when there is none.
std::string optional_status(const std::optional<std::int32_t>& status);

template <typename T>
using CoreResult = std::expected<T, CoreError>;

// Shorthand for the common failure returns.
inline std::unexpected<CoreError> core_fail(CoreError error) {
  return std::unexpected(std::move(error));
}
inline std::unexpected<CoreError> io_fail(std::error_code ec) {
  return core_fail(core_error::Io{ec});
}

}  // namespace launch_core
