// The strict JSON reader shared by the settings, session and bookmark files, and the checks
// those readers share.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/session/records_json.hpp"

namespace session {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxDepth = 128;

using Member = std::pair<std::string, Json>;

// The names of one object's members, found by hash: open addressing over slots that hold a
// name's 32-bit hash and its index in the members' list plus one (no text holds 2^32 names),
// so that adding a name allocates nothing of its own and a lookup rarely reads a name.
class NameSet {
 public:
  // False when an earlier member has the name of `members[index]`.
  bool insert(const std::vector<Member>& members, std::size_t index) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::string& name = members[index].first;
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(name) >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = std::uint64_t{hash} << 32 | (index + 1);
        ++count_;
        return true;
      }
      if (slot >> 32 == hash && members[(slot & 0xFFFFFFFF) - 1].first == name) return false;
    }
  }

 private:
  void grow() {
    std::vector<std::uint64_t> wider(std::max<std::size_t>(8, slots_.size() * 2));
    const std::size_t mask = wider.size() - 1;
    for (const std::uint64_t slot : slots_) {
      if (slot == 0) continue;
      std::size_t at = (slot >> 32) & mask;
      while (wider[at] != 0) at = (at + 1) & mask;
      wider[at] = slot;
    }
    slots_ = std::move(wider);
  }

  std::vector<std::uint64_t> slots_;  // a power of two of them, at most half in use
  std::size_t count_ = 0;
};

// Builds the value from the JSON library's reading events, stopping at the first duplicate
// key or at nesting past 128 levels. An object's members are gathered first and moved into it
// in one step at its end: ordered_json's own insertion compares each key with every earlier
// one, which makes a large object quadratic, while the duplicate check here is one hash
// lookup per key. Faults of the text itself are the library's own, with their positions.
class StrictBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool key(string_t& name) {
    members_.emplace_back(std::move(name), nullptr);
    if (!levels_.back().names.insert(members_, members_.size() - 1)) {
      return fail("duplicate field `" + members_.back().first + "`");
    }
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    return fail(error.what());
  }

  Json take_value() { return std::move(value_); }
  const std::string& problem() const { return problem_; }

 private:
  struct Level {
    bool object = false;
    std::size_t first_member = 0;  // an object's, in `members_`
    NameSet names;                 // an object's
    Json::array_t items;           // an array's values
  };

  bool fail(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  bool open(bool object) {
    if (levels_.size() >= kMaxDepth) return fail("nested more than 128 levels deep");
    Level& level = levels_.emplace_back();
    level.object = object;
    level.first_member = members_.size();
    return true;
  }
  bool close() {
    Level& level = levels_.back();
    Json value(level.object ? Json::value_t::object : Json::value_t::array);
    if (level.object) {
      const auto first = members_.begin() + static_cast<std::ptrdiff_t>(level.first_member);
      value.get_ref<Json::object_t&>() =
          Json::object_t(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
      members_.erase(first, members_.end());
    } else {
      value.get_ref<Json::array_t&>() = std::move(level.items);
    }
    levels_.pop_back();
    return put(std::move(value));
  }
  bool put(Json value) {
    if (levels_.empty()) {
      value_ = std::move(value);
    } else if (Level& level = levels_.back(); level.object) {
      members_.back().second = std::move(value);
    } else {
      level.items.push_back(std::move(value));
    }
    return true;
  }

  std::vector<Level> levels_;
  // The members of every open object, the innermost object's last.
  std::vector<Member> members_;
  Json value_;
  std::string problem_;
};

}  // namespace

std::expected<nlohmann::ordered_json, std::string> parse_strict(std::string_view text) {
  StrictBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    return std::unexpected(builder.problem());
  }
  return builder.take_value();
}

float to_float(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::optional<std::string> nul_path_refusal(std::string_view path) {
  if (!wire_path::holds_nul(path)) return std::nullopt;
  return std::string("invalid value: ") + wire_path::kNulInPath;
}

}  // namespace session
