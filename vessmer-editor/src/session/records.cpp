/*
 * Turns JSON values into window layout records and back. Text passes through parse_strict and then
 * session_from_json, which works down through tabs and panes to leaves; the writers build the same
 * shape from the records. Readers of records with named fields give each_field a name table and a
 * callback that receives a table index, so the table, the switch and the position in the array
 * form must stay in step, and a new field belongs at the table's end. A reader returns either a
 * record or a one-line reason, and the first failure ends the whole read.
 */
#include "vessmer-editor/src/session/records.hpp"

#include <array>
#include <cmath>
#include <span>

#include "vessmer-editor/src/session/records_json.hpp"

namespace session {
namespace {

using Json = nlohmann::ordered_json;
using Error = std::string;
template <class T>
using Result = std::expected<T, Error>;

// Record "TabConfig", field "title" and reason "missing" become "TabConfig.title: missing".
Error field_error(std::string_view record, std::string_view field, std::string_view what) {
  return std::string(record) + "." + std::string(field) + ": " + std::string(what);
}

// Reads a record given as an object (unknown keys skipped) or as an array of its values in
// the order of `names`; `take(index, value)` reads one field. `seen` tells which were given.
template <std::size_t N, class Take>
Result<std::array<bool, N>> each_field(const Json& value, std::string_view record,
                                       const std::array<std::string_view, N>& names, Take take) {
  // Flags start false, so a field that never turns up reads as not given. Callers make that an
  // error for required fields and otherwise keep the record's default.
  std::array<bool, N> seen{};
  auto one = [&](std::size_t i, const Json& v) -> Result<void> {
    // Set before the value is judged, so an explicit null counts as given: a null title fails with
    // "expected a string", not with "missing".
    seen[i] = true;
    return take(i, v);
  };
  if (value.is_object()) {
    for (const auto& [key, v] : value.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        // An unknown key matches nothing, runs off the end of this loop and is dropped without a
        // look at its value.
        if (key != names[i]) continue;
        if (auto r = one(i, v); !r) return std::unexpected(r.error());
        break;
      }
    }
  } else if (value.is_array()) {
    // A shorter array is fine and leaves the trailing flags false: ["a.txt"] read as a leaf sets
    // only the path. Extra values have no name to go to, so they are refused, unlike unknown keys
    // in an object.
    if (value.size() > N) return std::unexpected(std::string(record) + ": too many values");
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto r = one(i, value[i]); !r) return std::unexpected(r.error());
    }
  } else {
    return std::unexpected(std::string(record) + ": expected an object or an array");
  }
  return seen;
}

Result<std::uint64_t> read_u64(const Json& v, std::string_view record, std::string_view field) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // is_number_integer also holds for the unsigned kind, so this means "negative" only after the
  // test above; swapped, the two would refuse every valid count.
  if (v.is_number_integer()) return std::unexpected(field_error(record, field, "negative number"));
  // A number held as a float is refused even when it has no fraction.
  if (v.is_number_float()) return std::unexpected(field_error(record, field, "not an integer"));
  return std::unexpected(field_error(record, field, "expected an unsigned integer"));
}

Result<std::optional<std::uint64_t>> read_optional_u64(const Json& v, std::string_view record,
                                                       std::string_view field) {
  // The result has two layers: null is a success holding an empty optional. Callers test `!n` for
  // failure first, then copy `*n`, which may be empty, into the field.
  if (v.is_null()) return std::nullopt;
  return read_u64(v, record, field);
}

Result<bool> read_bool(const Json& v, std::string_view record, std::string_view field) {
  if (!v.is_boolean()) return std::unexpected(field_error(record, field, "expected a boolean"));
  return v.get<bool>();
}

Result<std::string> read_string(const Json& v, std::string_view record, std::string_view field) {
  if (!v.is_string()) return std::unexpected(field_error(record, field, "expected a string"));
  return v.get<std::string>();
}

Result<std::optional<std::string>> read_optional_string(const Json& v, std::string_view record,
                                                        std::string_view field) {
  if (v.is_null()) return std::nullopt;
  return read_string(v, record, field);
}

// Callers return other Result types, so they take only the error() of this one and wrap it again.
Result<void> missing(std::string_view record, std::string_view field) {
  return std::unexpected(field_error(record, field, "missing"));
}

// No field is required: {} and [] both give the default leaf, so `seen` is used here only to carry
// a failure.
Result<EditorLeaf> read_leaf(const Json& value) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "path", "doc", "host", "caret", "scroll", "doc_scroll", "focused", "folds"};
  EditorLeaf leaf;
  constexpr std::string_view r = "EditorLeaf";
  auto seen = each_field(value, r, kNames, [&](std::size_t i, const Json& v) -> Result<void> {
    switch (i) {
      case 0:
      case 1:
      case 2: {
        auto text = read_optional_string(v, r, kNames[i]);
        if (!text) return std::unexpected(text.error());
        // Only the path is checked for a NUL, and only when it is not null: `*text` is the
        // optional, `**text` its string. A refusal fails the whole read, not just this leaf.
        if (i == 0 && *text) {
          if (auto refused = nul_path_refusal(**text)) {
            return std::unexpected(field_error(r, kNames[i], *refused));
          }
        }
        (i == 0 ? leaf.path : i == 1 ? leaf.doc : leaf.host) = std::move(*text);
        return {};
      }
      case 3:
      case 4: {
        auto n = read_u64(v, r, kNames[i]);
        if (!n) return std::unexpected(n.error());
        (i == 3 ? leaf.caret : leaf.scroll) = *n;
        return {};
      }
      // Counterpart of leaf_json, which writes null for a scroll that is not finite. A stored 1e39
      // exceeds a float, reads as infinity, is written as null and then comes back unset.
      case 5:
        if (v.is_null()) {
          leaf.doc_scroll.reset();
        } else if (v.is_number()) {
          leaf.doc_scroll = to_float(v.get<double>());
        } else {
          return std::unexpected(field_error(r, kNames[i], "expected a number"));
        }
        return {};
      case 6: {
        auto b = read_bool(v, r, kNames[i]);
        if (!b) return std::unexpected(b.error());
        leaf.focused = *b;
        return {};
      }
      // Stands for index 7, folds. A ninth name would also land here until it gets a case of its
      // own.
      default: {
        if (!v.is_array()) return std::unexpected(field_error(r, kNames[i], "expected an array"));
        // Makes the field replace the list rather than add to it. Entries keep their stored order
        // and any repeats.
        leaf.folds.clear();
        for (const Json& line : v) {
          auto n = read_u64(line, r, kNames[i]);
          if (!n) return std::unexpected(n.error());
          leaf.folds.push_back(*n);
        }
        return {};
      }
    }
  });
  if (!seen) return std::unexpected(seen.error());
  return leaf;
}

}  // namespace

// Outside the anonymous namespaces because records_json.hpp declares it. {"LeftRight": null} gives
// "LeftRight", while {"LeftRight": 1} or a second key gives nothing.
std::optional<std::string> unit_variant_name(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) return v.begin().key();
  return std::nullopt;
}

namespace {

// A wrong shape and an unknown name fail with different reasons; the second quotes the name that
// was found.
Result<SplitAxis> read_axis(const Json& v) {
  const auto named = session::unit_variant_name(v);
  if (!named)
    return std::unexpected(std::string("Split.axis: expected \"LeftRight\" or \"TopBottom\""));
  const std::string& name = *named;
  if (name == "LeftRight") return SplitAxis::LeftRight;
  if (name == "TopBottom") return SplitAxis::TopBottom;
  return std::unexpected("Split.axis: unknown variant `" + name + "`");
}

// Declared ahead because the two readers call each other: read_pane hands a split to read_split,
// which reads both halves with read_pane. Each split takes two levels of JSON nesting, so the
// depth limit of parse_strict also bounds this recursion.
Result<PaneConfig> read_pane(const Json& value);

Result<PaneConfig> read_split(const Json& value) {
  static constexpr std::array<std::string_view, 3> kNames = {"axis", "first", "second"};
  SplitAxis axis = SplitAxis::LeftRight;
  std::optional<PaneConfig> first;
  std::optional<PaneConfig> second;
  auto seen = each_field(value, "Split", kNames, [&](std::size_t i, const Json& v) -> Result<void> {
    if (i == 0) {
      auto a = read_axis(v);
      if (!a) return std::unexpected(a.error());
      axis = *a;
      return {};
    }
    auto side = read_pane(v);
    if (!side) return std::unexpected(side.error());
    (i == 1 ? first : second) = std::move(*side);
    return {};
  });
  if (!seen) return std::unexpected(seen.error());
  // All three fields are required, even axis, whose variable has a default. The check must stay
  // ahead of the dereferences below: ["LeftRight", pane] leaves `second` empty and stops here with
  // "Split.second: missing".
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (!(*seen)[i]) return std::unexpected(missing("Split", kNames[i]).error());
  }
  return PaneConfig::split(axis, std::move(*first), std::move(*second));
}

Result<PaneConfig> read_pane(const Json& value) {
  // Stricter than each_field: the single key names the variant, so an extra key beside it fails,
  // and so does an array. The size test also guarantees that begin() below points at a member.
  if (!value.is_object() || value.size() != 1) {
    return std::unexpected(
        std::string("PaneConfig: expected an object with one key, Leaf or Split"));
  }
  const std::string& key = value.begin().key();
  const Json& inner = value.begin().value();
  if (key == "Leaf") {
    auto leaf = read_leaf(inner);
    if (!leaf) return std::unexpected(leaf.error());
    return PaneConfig::leaf(std::move(*leaf));
  }
  if (key == "Split") return read_split(inner);
  return std::unexpected("PaneConfig: unknown variant `" + key + "`");
}

Result<TabConfig> read_tab(const Json& value) {
  static constexpr std::array<std::string_view, 6> kNames = {"title",    "renamed", "color_slot",
                                                             "group_id", "group",   "panes"};
  constexpr std::string_view r = "TabConfig";
  TabConfig tab;
  // A tab stored without "panes" keeps this one empty leaf. Only the title must be given.
  tab.panes = PaneConfig::leaf(EditorLeaf{});
  auto seen = each_field(value, r, kNames, [&](std::size_t i, const Json& v) -> Result<void> {
    switch (i) {
      case 0: {
        auto title = read_string(v, r, kNames[i]);
        if (!title) return std::unexpected(title.error());
        tab.title = std::move(*title);
        return {};
      }
      case 1:
        if (v.is_null()) {
          tab.renamed.reset();
          return {};
        } else {
          auto b = read_bool(v, r, kNames[i]);
          if (!b) return std::unexpected(b.error());
          tab.renamed = *b;
          return {};
        }
      case 2:
      case 3:
      case 4: {
        // A null and an absent key end the same way, with the field unset.
        auto n = read_optional_u64(v, r, kNames[i]);
        if (!n) return std::unexpected(n.error());
        (i == 2 ? tab.color_slot : i == 3 ? tab.group_id : tab.group) = *n;
        return {};
      }
      default: {
        auto panes = read_pane(v);
        if (!panes) return std::unexpected(panes.error());
        tab.panes = std::move(*panes);
        return {};
      }
    }
  });
  if (!seen) return std::unexpected(seen.error());
  if (!(*seen)[0]) return std::unexpected(missing(r, "title").error());
  return tab;
}

Result<GroupConfig> read_group(const Json& value) {
  static constexpr std::array<std::string_view, 5> kNames = {"id", "name", "color_slot",
                                                             "collapsed", "last_active"};
  constexpr std::string_view r = "GroupConfig";
  GroupConfig group;
  auto seen = each_field(value, r, kNames, [&](std::size_t i, const Json& v) -> Result<void> {
    switch (i) {
      case 0:
      case 2: {
        auto n = read_u64(v, r, kNames[i]);
        if (!n) return std::unexpected(n.error());
        (i == 0 ? group.id : group.color_slot) = *n;
        return {};
      }
      case 1: {
        auto name = read_string(v, r, kNames[i]);
        if (!name) return std::unexpected(name.error());
        group.name = std::move(*name);
        return {};
      }
      case 3: {
        auto b = read_bool(v, r, kNames[i]);
        if (!b) return std::unexpected(b.error());
        group.collapsed = *b;
        return {};
      }
      default: {
        auto n = read_optional_u64(v, r, kNames[i]);
        if (!n) return std::unexpected(n.error());
        group.last_active = *n;
        return {};
      }
    }
  });
  if (!seen) return std::unexpected(seen.error());
  // These are id, name and color_slot: [4, "docs"] fails with "GroupConfig.color_slot: missing".
  // Without the other two, the group is not collapsed and has no last_active.
  for (std::size_t i : {0u, 1u, 2u}) {
    if (!(*seen)[i]) return std::unexpected(missing(r, kNames[i]).error());
  }
  return group;
}

// T appears only in the return type, so the call has to name it. An empty array gives an empty
// list. An element's failure is passed on unchanged, so it names the element's record but not its
// position in the list.
template <class T, class Read>
Result<std::vector<T>> read_list(const Json& v, std::string_view record, std::string_view field,
                                 Read read) {
  if (!v.is_array()) return std::unexpected(field_error(record, field, "expected an array"));
  std::vector<T> items;
  items.reserve(v.size());
  for (const Json& item : v) {
    auto one = read(item);
    if (!one) return std::unexpected(one.error());
    items.push_back(std::move(*one));
  }
  return items;
}

Json leaf_json(const EditorLeaf& leaf) {
  Json out = Json::object();
  // Written as null when unset, unlike the other optional fields of a leaf, which are left out.
  out["path"] = leaf.path ? Json(*leaf.path) : Json(nullptr);
  if (leaf.doc) out["doc"] = *leaf.doc;
  if (leaf.host) out["host"] = *leaf.host;
  out["caret"] = leaf.caret;
  out["scroll"] = leaf.scroll;
  if (leaf.doc_scroll) {
    // JSON has no form for infinity or NaN, so null takes their place; read_leaf accepts it as
    // unset.
    out["doc_scroll"] = std::isfinite(*leaf.doc_scroll) ? Json(*leaf.doc_scroll) : Json(nullptr);
  }
  out["focused"] = leaf.focused;
  if (!leaf.folds.empty()) out["folds"] = leaf.folds;
  return out;
}

// Gives the one-key object that read_pane demands, and recurses through both halves of a split.
Json pane_json(const PaneConfig& pane) {
  Json out = Json::object();
  if (const auto* leaf = std::get_if<EditorLeaf>(&pane.node)) {
    out["Leaf"] = leaf_json(*leaf);
    return out;
  }
  const Split& split = std::get<Split>(pane.node);
  Json inner = Json::object();
  inner["axis"] = split.axis == SplitAxis::LeftRight ? "LeftRight" : "TopBottom";
  // The indexing is unchecked and relies on a Split holding two halves, which PaneConfig::split
  // provides.
  inner["first"] = pane_json(split.halves[0]);
  inner["second"] = pane_json(split.halves[1]);
  out["Split"] = std::move(inner);
  return out;
}

}  // namespace

PaneConfig PaneConfig::split(SplitAxis axis, PaneConfig first, PaneConfig second) {
  Split split{axis, {}};
  // The halves are moved in one by one because an initializer list would copy both subtrees. The
  // order matters: index 0 is first(), index 1 is second().
  split.halves.reserve(2);
  split.halves.push_back(std::move(first));
  split.halves.push_back(std::move(second));
  return PaneConfig{std::move(split)};
}

// Nothing is required, so {} gives an empty session, while a null fails as neither object nor
// array.
std::expected<EditorSession, std::string> session_from_json(const nlohmann::ordered_json& value) {
  static constexpr std::array<std::string_view, 3> kNames = {"tabs", "active_tab", "groups"};
  constexpr std::string_view r = "EditorSession";
  EditorSession session;
  auto seen = each_field(value, r, kNames, [&](std::size_t i, const Json& v) -> Result<void> {
    if (i == 0) {
      auto tabs = read_list<TabConfig>(v, r, kNames[i], read_tab);
      if (!tabs) return std::unexpected(tabs.error());
      session.tabs = std::move(*tabs);
    } else if (i == 1) {
      // The index is taken as stored and not compared with the number of tabs; in an object it may
      // come before "tabs".
      auto n = read_u64(v, r, kNames[i]);
      if (!n) return std::unexpected(n.error());
      session.active_tab = *n;
    } else {
      auto groups = read_list<GroupConfig>(v, r, kNames[i], read_group);
      if (!groups) return std::unexpected(groups.error());
      session.groups = std::move(*groups);
    }
    return {};
  });
  if (!seen) return std::unexpected(seen.error());
  return session;
}

// ordered_json keeps insertion order, so the order of the assignments is the order of the keys in
// the output.
nlohmann::ordered_json session_to_json(const EditorSession& session) {
  Json out = Json::object();
  Json tabs = Json::array();
  for (const TabConfig& tab : session.tabs) {
    Json t = Json::object();
    t["title"] = tab.title;
    if (tab.renamed) t["renamed"] = *tab.renamed;
    if (tab.color_slot) t["color_slot"] = *tab.color_slot;
    // `group` is not written, so a session that was read with it set compares unequal after a
    // write and another read.
    if (tab.group_id) t["group_id"] = *tab.group_id;
    t["panes"] = pane_json(tab.panes);
    tabs.push_back(std::move(t));
  }
  out["tabs"] = std::move(tabs);
  out["active_tab"] = session.active_tab;
  if (!session.groups.empty()) {
    Json groups = Json::array();
    for (const GroupConfig& group : session.groups) {
      Json g = Json::object();
      g["id"] = group.id;
      g["name"] = group.name;
      g["color_slot"] = group.color_slot;
      g["collapsed"] = group.collapsed;
      if (group.last_active) g["last_active"] = *group.last_active;
      groups.push_back(std::move(g));
    }
    out["groups"] = std::move(groups);
  }
  return out;
}

std::expected<EditorSession, std::string> parse_session(std::string_view json_text) {
  auto value = parse_strict(json_text);
  if (!value) return std::unexpected(value.error());
  return session_from_json(*value);
}

// The output is compact, on one line. dump() throws on text that is not valid UTF-8, so the
// strings must be UTF-8. A float is printed as the double it widens to: 0.1f appears as
// 0.10000000149011612 and still reads back as the same float.
std::string write_session(const EditorSession& session) {
  return session_to_json(session).dump();
}

}  // namespace session
