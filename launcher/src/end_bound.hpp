#pragma once

#include <chrono>

namespace launcher {

// Once its last window has closed, the launcher waits for the answer to a token request still out
// (the identity platform may have rotated the token already: the answer holds the only good one),
// then writes the account it holds. A token request answers in a second or so; one that has not
// answered by then most likely never reached the identity platform.
inline constexpr std::chrono::seconds kTokenAnswerWait{30};

// The whole end, that wait and the write after it: past it the process ends, whatever holds it up.
inline constexpr std::chrono::seconds kEndBound = kTokenAnswerWait + std::chrono::seconds(5);

}  // namespace launcher
