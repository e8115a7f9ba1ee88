#pragma once

#include <string_view>

namespace launcher {

// Whether the manifest's newest launcher release `remote` is later than this launcher. Both texts
// are read as the decimal numbers between their '.', '-' and '+' separators, anything else
// (letters, empty pieces, numbers beyond 64 bits) dropped, and compared number by number, a
// missing one counting as 0: "1.1.0+7" is newer than "1.1.0", "1.1.0-beta" is not.
bool is_newer_version(std::string_view remote);

}  // namespace launcher
