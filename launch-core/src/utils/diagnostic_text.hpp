#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace launch_core {

// Lets std::visit take one lambda per alternative.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// A text quoted the way diagnostic forms show it, quotes and backslashes escaped.
std::string quote_text(std::string_view text);

// An operating-system error in diagnostic form: its code and its message.
std::string io_diagnostic(const std::error_code& ec);

}  // namespace launch_core
