#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace launcher {

// The user that owns the listening Unix socket bound to the abstract name (given without its leading
// zero byte), as the kernel reports it (sock_diag), without connecting to it: a listener whose queue
// is full answers no connection, yet its owner can be known. None when no listener has the name,
// or when the kernel cannot tell (sock_diag missing, or older than Linux 5.3, which reports no owner).
std::optional<uid_t> abstract_listener_owner(std::string_view name);

}  // namespace launcher
