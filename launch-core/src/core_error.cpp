/*
 * Turns a CoreError into text in two forms: a short English message for the launcher and a
 * diagnostic naming the variant and its fields. Both forms visit the same variant with one lambda
 * per alternative. Strings in the diagnostic pass through quote_text, while loaders and statuses
 * appear bare.
 */
#include "core_error.hpp"

#include <fmt/format.h>

#include "utils/diagnostic_text.hpp"

namespace launch_core {
// Presence is tested, not the value, so a status of 0 still gives "Some(0)".
std::string optional_status(const std::optional<std::int32_t>& status) {
  return status ? fmt::format("Some({})", *status) : std::string("None");
}

std::string CoreError::message() const {
  using namespace core_error;
  // The cast hands std::visit the variant base itself rather than the derived CoreError.
  return std::visit(
      Overloaded{
          [](const Network& e) { return fmt::format("network error: {}", e.source.message); },
          [](const Io& e) { return fmt::format("io error: {}", e.source.message()); },
          [](const Json& e) { return fmt::format("json error: {}", e.source.message); },
          [](const Zip& e) { return fmt::format("zip error: {}", e.source.message); },
          [](const InvalidVersionId& e) { return fmt::format("invalid version id: {}", e.id); },
          [](const ChecksumMismatch& e) {
            // The path is shown unquoted. The two digests appear in the order expected, then
            // actual.
            return fmt::format("checksum mismatch for {}: expected {}, got {}", e.path.string(), e.expected,
                               e.actual);
          },
          [](const UnsafePath& e) {
            // The message names the escaping path first, while the diagnostic keeps the struct's
            // order, base first.
            return fmt::format("unsafe path {} escapes base {}", e.path.string(), e.base.string());
          },
          [](const InvalidMavenCoordinate& e) {
            return fmt::format("invalid maven coordinate: {}", e.coordinate);
          },
          [](const LoaderVersionNotFound& e) {
            return fmt::format("{} loader version not found: {}", mod_loader_name(e.loader), e.version);
          },
          [](const InstallerFailed& e) {
            // An absent status reads "status None", as in "<loader> installer failed with status
            // None".
            return fmt::format("{} installer failed with status {}", mod_loader_name(e.loader),
                               optional_status(e.status));
          },
          [](const MissingField& e) { return fmt::format("missing field {} in {}", e.field, e.context); },
          [](const Other& e) { return e.message; },
      },
      static_cast<const CoreErrorVariant&>(*this));
}

// Doubled braces are fmt's escape for a literal brace, so "Network {{ source: {} }}" prints as
// "Network { source: "…" }".
std::string CoreError::diagnostic() const {
  using namespace core_error;
  return std::visit(
      Overloaded{
          [](const Network& e) {
            return fmt::format("Network {{ source: {} }}", quote_text(e.source.message));
          },
          [](const Io& e) { return fmt::format("Io {{ source: {} }}", io_diagnostic(e.source)); },
          [](const Json& e) { return fmt::format("Json {{ source: {} }}", quote_text(e.source.message)); },
          [](const Zip& e) { return fmt::format("Zip {{ source: {} }}", quote_text(e.source.message)); },
          [](const InvalidVersionId& e) {
            return fmt::format("InvalidVersionId {{ id: {} }}", quote_text(e.id));
          },
          [](const ChecksumMismatch& e) {
            // Fields are printed in the struct's declared order, which the header fixes for this
            // form.
            return fmt::format("ChecksumMismatch {{ path: {}, expected: {}, actual: {} }}",
                               quote_text(e.path.string()), quote_text(e.expected), quote_text(e.actual));
          },
          [](const UnsafePath& e) {
            return fmt::format("UnsafePath {{ base: {}, path: {} }}", quote_text(e.base.string()),
                               quote_text(e.path.string()));
          },
          [](const InvalidMavenCoordinate& e) {
            return fmt::format("InvalidMavenCoordinate {{ coordinate: {} }}", quote_text(e.coordinate));
          },
          [](const LoaderVersionNotFound& e) {
            return fmt::format("LoaderVersionNotFound {{ loader: {}, version: {} }}",
                               mod_loader_name(e.loader), quote_text(e.version));
          },
          [](const InstallerFailed& e) {
            return fmt::format("InstallerFailed {{ loader: {}, status: {} }}", mod_loader_name(e.loader),
                               optional_status(e.status));
          },
          [](const MissingField& e) {
            // Context comes before field here, following the struct, whereas message() puts the
            // field first.
            return fmt::format("MissingField {{ context: {}, field: {} }}", quote_text(e.context),
                               quote_text(e.field));
          },
          [](const Other& e) { return fmt::format("Other {{ message: {} }}", quote_text(e.message)); },
      },
      static_cast<const CoreErrorVariant&>(*this));
}

}  // namespace launch_core
