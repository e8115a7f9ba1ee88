#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "io/http_client.hpp"

namespace launch_core::http {

// What a final response's body may become. A file is kept on disk where often no digest checks
// it again, so it needs the whole resource; a document or picture read into memory has checks of
// its own that refuse one that is not what it should be.

// Whether a body may be kept as a file after this final status: only a whole one, 200, or 203 (a
// whole body that a proxy passed on changed). A 204 has none and a 206 is a part that no range
// asked for: kept where no digest checks them, they would start the game with an empty or cut jar
// for good.
bool keeps_body_as_file(int status);

// Whether a body read into memory goes on to its own checks after this final status: 200 to 299.
bool is_document_success(int status);

// Whether a body of `received` bytes that has come whole is the file its source declares, when the
// source declares a size.
bool has_declared_size(std::optional<std::uint64_t> declared, std::uint64_t received);

// The final status as a failure naming it and the address, unless `succeeds` (keeps_body_as_file
// for a file, is_document_success for a document) takes it. A 3xx that reaches here is one curl did
// not follow (no Location): its body is a page about the resource, never the resource, and a 304
// has none at all.
std::expected<void, HttpError> check_status(const ResponseHead& head, std::string_view url,
                                            bool (*succeeds)(int status));

}  // namespace launch_core::http
