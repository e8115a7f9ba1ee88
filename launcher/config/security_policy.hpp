#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The page's content security policy: its own origin, the maker's web origin and data: URLs.
std::string security_policy(std::string_view maker_origin);

}  // namespace launcher
