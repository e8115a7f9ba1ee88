#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The URL as it can be handed to the HTTP client: a manifest may name a file as it is called on
// disk ("mods/Some Mod.jar"), so every byte that cannot stand in a URL (a space, a control byte,
// a byte from 0x80 up, one of " < > \ ^ ` { | }, or a "%" that starts no escape) becomes its
// %XX escape. Escapes already there and the reserved characters stay as they are.
std::string escape_url(std::string_view url);

}  // namespace launcher
