#pragma once

namespace launcher {

// The launcher manifest published on the distribution server; its fields come with its reader.
struct Manifest {};

}  // namespace launcher
