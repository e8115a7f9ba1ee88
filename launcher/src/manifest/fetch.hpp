#pragma once

#include <string_view>

#include "app_error.hpp"
#include "manifest/manifest.hpp"

namespace launcher {

// The manifest document read and validated. A text that is not a manifest is a Manifest error:
// an HTML page (a text whose first character after white space is "<") is reported as a missing
// manifest, anything else with the reader's message.
AppResult<Manifest> read_manifest(std::string_view text);

// GET <distribution>/static/selbor-launcher/manifest.json with "cache-control: no-cache", through
// a client of its own, then read_manifest. Transport failures and a status outside 200-299 are
// Network errors. Touches no shared state.
AppResult<Manifest> fetch_manifest();

}  // namespace launcher
