#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing {

// Environment variables set, or removed where the value is absent, for the life of the object;
// each is then put back as it was.
class ScopedEnvironment {
 public:
  using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ScopedEnvironment(const Values& values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  Values saved_;
};

}  // namespace testing
