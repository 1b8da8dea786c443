// Editing the members of a document's objects in place, keeping them in byte order of their
// names as the file holds them.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "zqm-core/src/json/value.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup_store::members {

inline zqm::json::Object::iterator position(zqm::json::Object& object, std::string_view key) {
  return std::lower_bound(
      object.begin(), object.end(), key,
      [](const zqm::json::Member& member, std::string_view k) { return member.first < k; });
}

// Sets the member, inserting it at its place when absent.
inline zqm::json::Value& put(zqm::json::Object& object, std::string_view key,
                             zqm::json::Value value) {
  auto at = position(object, key);
  if (at != object.end() && at->first == key) {
    at->second = std::move(value);
    return at->second;
  }
  return object.insert(at, zqm::json::Member{std::string(key), std::move(value)})->second;
}

inline void erase(zqm::json::Object& object, std::string_view key) {
  auto at = position(object, key);
  if (at != object.end() && at->first == key) object.erase(at);
}

// The member as an object: inserted empty when absent, replaced by an empty one when it is
// something else.
inline zqm::json::Object& object_member(zqm::json::Object& object, std::string_view key) {
  zqm::json::Value* value = zqm::json::find(object, key);
  if (value == nullptr || !value->is_object()) value = &put(object, key, zqm::json::Object{});
  return *value->object();
}

// The value trimmed; nothing when it is absent or blank, which every write takes as "remove".
inline std::optional<std::string_view> trimmed(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::string_view text = zqm::unicode::trim(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace setup_store::members
