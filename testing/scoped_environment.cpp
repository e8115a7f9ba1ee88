#include "testing/scoped_environment.hpp"

#include <cstdlib>

namespace testing {
namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const Values& values) {
  for (const auto& [name, value] : values) {
    const char* before = std::getenv(name.c_str());
    saved_.emplace_back(name, before == nullptr ? std::nullopt : std::optional<std::string>(before));
    put(name, value);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // Backwards, so that a variable named twice ends as it was before the first.
  for (auto at = saved_.rbegin(); at != saved_.rend(); ++at) put(at->first, at->second);
}

}  // namespace testing
