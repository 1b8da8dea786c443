/*
 * Converts the bookmark store to JSON and back. Writing nests plainly: the store, its entries,
 * each entry's target, then the target's path. Reading takes the same route down, and at each
 * record `each_field` pairs names or positions with values and hands them to a lambda that fills
 * the record being built. Faults travel up as error text through `std::expected`, and the first
 * one ends the whole read, so a caller gets either a complete store or a message.
 */
#include "vessmer-editor/src/bookmarks/store_json.hpp"

#include <array>

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/session/records_json.hpp"

namespace bookmarks {
namespace {

using Json = nlohmann::ordered_json;
template <class T>
using Result = std::expected<T, std::string>;

std::string ticked(std::string_view name) {
  return "`" + std::string(name) + "`";
}

std::string missing(std::string_view field) {
  return "missing field " + ticked(field);
}

// Reads a record given as an object (unknown keys skipped) or as an array of its values in
// field order. An array shorter than `least` elements names the record in `expecting`.
template <std::size_t N, class Take>
Result<std::array<bool, N>> each_field(const Json& value,
                                       const std::array<std::string_view, N>& names,
                                       std::size_t least, std::string_view expecting, Take take) {
  // The flags are the only record of which fields came. A short object is not refused here, so
  // each caller must test the flags of the fields it needs.
  std::array<bool, N> seen{};
  if (value.is_object()) {
    for (const auto& [key, v] : value.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (key != names[i]) continue;
        seen[i] = true;
        // `take` gets the field's index, not its name, so the order of `names` and the branches in
        // the caller's lambda must change together.
        if (auto r = take(i, v); !r) return std::unexpected(r.error());
        break;
      }
    }
    return seen;
  }
  if (value.is_array()) {
    // With `least` equal to N the array must be complete: a bookmark takes exactly four values.
    // The store passes 0, so `[]` reads as an empty store and `[[]]` as one with only its entries
    // given.
    if (value.size() < least || value.size() > N) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " +
                             std::string(expecting));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      seen[i] = true;
      if (auto r = take(i, value[i]); !r) return std::unexpected(r.error());
    }
    return seen;
  }
  return std::unexpected("invalid type: " + std::string(value.type_name()) + ", expected " +
                         std::string(expecting));
}

Result<std::uint64_t> read_u64(const Json& v, std::string_view field) {
  // Non-negative whole numbers only: 3 passes, while -3 and 3.0 are refused and shown in the
  // message.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  std::string what = v.is_number_integer() ? "negative integer " + v.dump()
                     : v.is_number_float() ? "floating point " + v.dump()
                                           : std::string(v.type_name());
  return std::unexpected(ticked(field) + ": invalid value: " + what + ", expected u64");
}

// The one key of an enum's object form, or the refusal.
Result<std::pair<std::string, const Json*>> variant_of(const Json& v, std::string_view expected) {
  if (!v.is_object() || v.size() != 1) {
    return std::unexpected("invalid type: " + std::string(v.type_name()) +
                           ", expected an object with one key naming " + std::string(expected));
  }
  auto it = v.begin();
  // The key is copied but the value is a pointer into `v`, so `v` must outlive the result.
  return std::pair<std::string, const Json*>{it.key(), &it.value()};
}

Result<Path> read_relative(const Json& v) {
  auto path = path_from_json(v);
  if (!path) return std::unexpected(path.error());
  // The JSON can hold any path, while `InRoot::rel` must be normalised and stay under its root.
  // `a/./b` becomes `a/b`, and `../b` fails the read.
  auto checked = check_relative(*path);
  if (!checked) return std::unexpected(std::string(text(checked.error())));
  return std::move(*checked);
}

Result<InRoot> read_in_root(const Json& v) {
  static constexpr std::array<std::string_view, 2> kNames = {"root", "rel"};
  InRoot out;
  auto seen = each_field(v, kNames, 2, "struct variant BookmarkTarget::InRoot with 2 elements",
                         [&](std::size_t i, const Json& x) -> Result<void> {
                           if (i == 0) {
                             auto n = read_u64(x, kNames[0]);
                             if (!n) return std::unexpected(n.error());
                             out.root = *n;
                           } else {
                             auto rel = read_relative(x);
                             if (!rel) return std::unexpected(rel.error());
                             out.rel = std::move(*rel);
                           }
                           return {};
                         });
  if (!seen) return std::unexpected(seen.error());
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (!(*seen)[i]) return std::unexpected(missing(kNames[i]));
  }
  return out;
}

Result<External> read_external(const Json& v) {
  static constexpr std::array<std::string_view, 1> kNames = {"path"};
  External out;
  auto seen = each_field(v, kNames, 1, "struct variant BookmarkTarget::External with 1 element",
                         [&](std::size_t, const Json& x) -> Result<void> {
                           auto path = path_from_json(x);
                           if (!path) return std::unexpected(path.error());
                           out.path = std::move(*path);
                           return {};
                         });
  if (!seen) return std::unexpected(seen.error());
  if (!(*seen)[0]) return std::unexpected(missing(kNames[0]));
  return out;
}

Result<BookmarkTarget> read_target(const Json& v) {
  if (v.is_string()) return std::unexpected("invalid type: unit variant, expected struct variant");
  auto one = variant_of(v, "`InRoot` or `External`");
  if (!one) return std::unexpected(one.error());
  const auto& [name, inner] = *one;
  if (name == "InRoot") {
    auto r = read_in_root(*inner);
    if (!r) return std::unexpected(r.error());
    return BookmarkTarget{std::move(*r)};
  }
  if (name == "External") {
    auto r = read_external(*inner);
    if (!r) return std::unexpected(r.error());
    return BookmarkTarget{std::move(*r)};
  }
  return std::unexpected("unknown variant " + ticked(name) + ", expected `InRoot` or `External`");
}

Result<BookmarkKind> read_kind(const Json& v) {
  const auto named = session::unit_variant_name(v);
  if (!named)
    return std::unexpected("invalid type: " + std::string(v.type_name()) +
                           ", expected `File` or `Folder`");
  const std::string& name = *named;
  if (name == "File") return BookmarkKind::File;
  if (name == "Folder") return BookmarkKind::Folder;
  return std::unexpected("unknown variant " + ticked(name) + ", expected `File` or `Folder`");
}

Result<Bookmark> read_bookmark(const Json& v) {
  // The positions here are also the positions of the array form, so a reordering would change how
  // stored arrays are read.
  static constexpr std::array<std::string_view, 4> kNames = {"id", "target", "kind", "label"};
  Bookmark out;
  auto seen = each_field(
      v, kNames, 4, "struct Bookmark with 4 elements",
      [&](std::size_t i, const Json& x) -> Result<void> {
        switch (i) {
          case 0: {
            auto n = read_u64(x, kNames[0]);
            if (!n) return std::unexpected(n.error());
            out.id = *n;
            return {};
          }
          case 1: {
            auto t = read_target(x);
            if (!t) return std::unexpected(t.error());
            out.target = std::move(*t);
            return {};
          }
          case 2: {
            auto k = read_kind(x);
            if (!k) return std::unexpected(k.error());
            out.kind = *k;
            return {};
          }
          // Index 3, the label. Null means no label, while an empty string is kept as a label, so
          // the two must stay apart.
          default:
            if (x.is_null()) {
              out.label.reset();
            } else if (x.is_string()) {
              out.label = x.get<std::string>();
            } else {
              return std::unexpected("`label`: invalid type: " + std::string(x.type_name()) +
                                     ", expected a string or null");
            }
            return {};
        }
      });
  if (!seen) return std::unexpected(seen.error());
  // Only the first three are required. An object without `label` leaves it unset, though the array
  // form still needs a null in the fourth place.
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(*seen)[i]) return std::unexpected(missing(kNames[i]));
  }
  return out;
}

Result<Path> no_nul(std::string text) {
  if (auto refused = session::nul_path_refusal(text)) return std::unexpected(std::move(*refused));
  return Path(std::move(text));
}

Json target_to_json(const BookmarkTarget& target) {
  Json out = Json::object();
  if (const auto* in_root = std::get_if<InRoot>(&target)) {
    Json inner = Json::object();
    // Kept as an unsigned 64-bit number: `kProjectRoot` is written as 18446744073709551615, which
    // is still within the range `read_u64` accepts.
    inner["root"] = in_root->root;
    inner["rel"] = path_to_json(in_root->rel);
    out["InRoot"] = std::move(inner);
  } else {
    Json inner = Json::object();
    inner["path"] = path_to_json(std::get<External>(target).path);
    out["External"] = std::move(inner);
  }
  return out;
}

}  // namespace

Json path_to_json(const Path& path) {
  Json out = Json::object();
  const std::string& native = path.native();
  // The choice matters because `write_store` replaces invalid bytes when it dumps text. A path
  // holding such a byte would come back naming another file, so it goes out as numbers instead.
  if (platform::utf8::valid(native)) {
    out["Utf8"] = native;
  } else {
    Json units = Json::array();
    for (std::uint16_t u : wire_path::from_path(native).path) units.push_back(u);
    out["Wide"] = std::move(units);
  }
  return out;
}

std::expected<Path, std::string> path_from_json(const Json& value) {
  if (value.is_string())
    return std::unexpected("invalid type: unit variant, expected newtype variant");
  auto one = variant_of(value, "`Utf8` or `Wide`");
  if (!one) return std::unexpected(one.error());
  const auto& [name, inner] = *one;
  if (name == "Utf8") {
    if (!inner->is_string()) {
      return std::unexpected("invalid type: " + std::string(inner->type_name()) +
                             ", expected a path string");
    }
    return no_nul(inner->get<std::string>());
  }
  if (name == "Wide") {
    if (!inner->is_array()) {
      return std::unexpected("invalid type: " + std::string(inner->type_name()) +
                             ", expected a sequence of UTF-16 units");
    }
    fs_agent::WirePath units;
    units.path.reserve(inner->size());
    for (const Json& u : *inner) {
      // The range test guards the cast below: 65535 is the largest unit taken, and 65536 would
      // otherwise wrap to 0.
      if (!u.is_number_unsigned() || u.get<std::uint64_t>() > 0xFFFF) {
        return std::unexpected("invalid value: " + u.dump() + ", expected u16");
      }
      units.path.push_back(static_cast<std::uint16_t>(u.get<std::uint64_t>()));
    }
    return no_nul(wire_path::into_path(std::move(units)));
  }
  return std::unexpected("unknown variant " + ticked(name) + ", expected `Utf8` or `Wide`");
}

Json to_json(const StoredList& store) {
  Json entries = Json::array();
  for (const Bookmark& b : store.entries) {
    Json one = Json::object();
    one["id"] = b.id;
    one["target"] = target_to_json(b.target);
    one["kind"] = b.kind == BookmarkKind::File ? "File" : "Folder";
    // The key is written even without a label, as null, which keeps that case apart from an empty
    // label.
    one["label"] = b.label ? Json(*b.label) : Json(nullptr);
    entries.push_back(std::move(one));
  }
  Json out = Json::object();
  // `ordered_json` keeps insertion order, so equal stores give equal text.
  out["entries"] = std::move(entries);
  out["next_id"] = store.next_id;
  return out;
}

std::expected<StoredList, std::string> from_json(const Json& value) {
  static constexpr std::array<std::string_view, 2> kNames = {"entries", "next_id"};
  StoredList store;
  // Neither field is required: `{}` gives an empty store with `next_id` 0. The flags in `seen` are
  // therefore not looked at, only whether the read succeeded.
  auto seen = each_field(
      value, kNames, 0, "struct StoredList with 2 elements",
      [&](std::size_t i, const Json& x) -> Result<void> {
        if (i == 1) {
          auto n = read_u64(x, kNames[1]);
          if (!n) return std::unexpected(n.error());
          store.next_id = *n;
          return {};
        }
        if (!x.is_array()) {
          return std::unexpected("`entries`: invalid type: " + std::string(x.type_name()) +
                                 ", expected a sequence");
        }
        // Entries keep their order, which is the order of the list. `store` is local, so a bad
        // entry after good ones leaves nothing half-read behind.
        for (const Json& e : x) {
          auto b = read_bookmark(e);
          if (!b) return std::unexpected(b.error());
          store.entries.push_back(std::move(*b));
        }
        return {};
      });
  if (!seen) return std::unexpected(seen.error());
  // Must wait until both fields are in, because an object may list `next_id` before `entries`.
  // With ids 3 and 9 and a stored `next_id` of 5 the counter becomes 9, so a new bookmark does not
  // take an id in use.
  normalize_next_id(store);
  return store;
}

// Two spaces of indent, and non-ASCII text is left unescaped. The replacement can only touch
// labels, since `path_to_json` puts out text for valid UTF-8 alone.
std::string write_store(const StoredList& store) {
  // A label is the user's text; a stray invalid byte in it must not stop the write.
  return to_json(store).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<StoredList, std::string> read_store(std::string_view text) {
  auto value = session::parse_strict(text);
  if (!value) return std::unexpected(value.error());
  return from_json(*value);
}

}  // namespace bookmarks
