#pragma once

#include <cstdint>

namespace launch_core {

// The most a document read whole into memory may weigh, whether it comes from a server or from a
// file on disk: the largest real ones are a few MiB.
inline constexpr std::uint64_t kDocumentCeiling = 32 * 1024 * 1024;

}  // namespace launch_core
