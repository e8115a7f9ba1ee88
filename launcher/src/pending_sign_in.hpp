#pragma once

namespace launcher {

// A device-code sign-in started and not yet waited for; its fields come with the sign-in.
struct PendingSignIn {};

}  // namespace launcher
