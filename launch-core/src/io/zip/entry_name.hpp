#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launch_core::zip {

// An entry name as UTF-8. Names flagged as UTF-8 are kept as they are; unflagged names are kept
// when they are valid UTF-8 (many tools write UTF-8 without the flag) and otherwise read in the
// format's original code page 437.
std::string decode_entry_name(std::string_view raw, std::uint16_t flags);

}  // namespace launch_core::zip
