// A copy of a process environment. Children get an environment built from such a copy, and
// the lookups of home and base folders read one, so nothing ever calls setenv while other
// threads may be reading the process's own environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Environment {
 public:
  // A snapshot of this process's environment, in its order.
  [[nodiscard]] static Environment current();
  // Nothing set; for tests and for children that must see only what is given.
  [[nodiscard]] static Environment none() { return Environment(); }

  // The value of a variable, or nothing when it is not set (set to "" is set).
  [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
  // The value when it is set and not empty.
  [[nodiscard]] std::optional<std::string_view> get_non_empty(std::string_view name) const;
  // Sets or replaces a variable; a later set of the same name wins.
  Environment& set(std::string_view name, std::string_view value);
  Environment& unset(std::string_view name);

  // "NAME=value" entries, each name once.
  [[nodiscard]] const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace platform
