/*
 * Keeps variables as whole "NAME=value" strings in one vector, copied from the process by
 * current() and searched front to back through names(), which get, set and unset share. Changes
 * touch only this copy, not the process's own environment.
 */
#include "platform/src/environment.hpp"

#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

bool names(std::string_view entry, std::string_view name) {
  // The size test comes first so that entry[name.size()] is in range; the '=' test keeps "PATH"
  // from matching "PATHEXT=1".
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

}  // namespace

Environment Environment::current() {
  Environment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // Entries without '=' cannot be passed on meaningfully.
    if (text.find('=') == std::string_view::npos) continue;
    env.entries_.emplace_back(text);
  }
  return env;
}

std::optional<std::string_view> Environment::get(std::string_view name) const {
  for (const std::string& entry : entries_) {
    // The view points into the stored entry, so a later set or unset can end its life.
    if (names(entry, name)) return std::string_view(entry).substr(name.size() + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> Environment::get_non_empty(std::string_view name) const {
  auto value = get(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

Environment& Environment::set(std::string_view name, std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append("=").append(value);
  for (std::string& existing : entries_) {
    if (names(existing, name)) {
      existing = std::move(entry);
      return *this;
    }
  }
  entries_.push_back(std::move(entry));
  return *this;
}

Environment& Environment::unset(std::string_view name) {
  std::erase_if(entries_, [&](const std::string& entry) { return names(entry, name); });
  return *this;
}

}  // namespace platform
