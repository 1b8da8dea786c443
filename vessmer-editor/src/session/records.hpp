// The stored layout of one editor window: its tabs in strip order, what each pane shows with
// caret, scroll and collapsed folds, the active tab, tab colours and groups. Read tolerantly
// (unknown keys skipped, records also as arrays of their values) and written with the keys in
// their fixed order, leaving out what is empty or unset.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace session {

enum class SplitAxis : std::uint8_t { LeftRight, TopBottom };

struct EditorLeaf {
  std::optional<std::string> path = {};
  std::optional<std::string> doc = {};   // a reference page's name
  std::optional<std::string> host = {};  // the key of a host-owned tab
  std::uint64_t caret = 0;
  std::uint64_t scroll = 0;
  std::optional<float> doc_scroll = {};  // written as null when not finite
  bool focused = false;
  std::vector<std::uint64_t> folds = {};
  friend bool operator==(const EditorLeaf&, const EditorLeaf&) = default;
};

struct PaneConfig;

struct Split {
  SplitAxis axis = SplitAxis::LeftRight;
  std::vector<PaneConfig> halves;  // always two: first, then second
  friend bool operator==(const Split&, const Split&) = default;
};

struct PaneConfig {
  std::variant<EditorLeaf, Split> node;
  friend bool operator==(const PaneConfig&, const PaneConfig&) = default;

  static PaneConfig leaf(EditorLeaf leaf) { return PaneConfig{std::move(leaf)}; }
  static PaneConfig split(SplitAxis axis, PaneConfig first, PaneConfig second);
  const PaneConfig& first() const { return std::get<Split>(node).halves[0]; }
  const PaneConfig& second() const { return std::get<Split>(node).halves[1]; }
};

struct TabConfig {
  std::string title;
  std::optional<bool> renamed;  // accepted and ignored
  std::optional<std::uint64_t> color_slot;
  std::optional<std::uint64_t> group_id;
  std::optional<std::uint64_t> group;  // accepted and ignored, never written
  PaneConfig panes;
  friend bool operator==(const TabConfig&, const TabConfig&) = default;
};

struct GroupConfig {
  std::uint64_t id = 0;
  std::string name;
  std::uint64_t color_slot = 0;
  bool collapsed = false;
  std::optional<std::uint64_t> last_active;
  friend bool operator==(const GroupConfig&, const GroupConfig&) = default;
};

struct EditorSession {
  std::vector<TabConfig> tabs;
  std::uint64_t active_tab = 0;
  std::vector<GroupConfig> groups;
  friend bool operator==(const EditorSession&, const EditorSession&) = default;
};

// JSON text to a session; a one-line reason when it cannot be read (a duplicate key, a missing
// required key, a null where none is allowed, a wrong kind of value, nesting beyond 128).
std::expected<EditorSession, std::string> parse_session(std::string_view json_text);
// The session as JSON text.
std::string write_session(const EditorSession& session);

}  // namespace session
