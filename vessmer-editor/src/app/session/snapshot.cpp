/*
 * Reads the live window into a session record and leaves the window unchanged. Each tab's pane
 * tree is walked down to its leaves, and each leaf becomes a path or page name with its caret,
 * scroll and folds. A leaf may yield nothing, and that absence travels upward: a split gives way
 * to its remaining side, and a tab with no pane left is skipped. Since tabs can be skipped, the
 * active index counts stored tabs, not the window's.
 */
#include "vessmer-editor/src/app/session/snapshot.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/panes.hpp"

namespace editor_app {
namespace {

using session::EditorLeaf;
using session::PaneConfig;
using session::SplitAxis;

// The path as text; what cannot be shown as UTF-8 becomes U+FFFD.
std::string path_text(const Path& path) {
  const std::string& raw = path.native();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    // Plain char may be signed, so the byte is made unsigned before it is compared and shifted.
    const auto b = static_cast<unsigned char>(raw[i]);
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or an impossible
    // lead byte.
    std::size_t length = b < 0x80           ? 1
                         : (b >> 5) == 0x6  ? 2
                         : (b >> 4) == 0xE  ? 3
                         : (b >> 3) == 0x1E ? 4
                                            : 0;
    bool valid = length != 0 && i + length <= raw.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
    }
    if (valid && length > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
      std::uint32_t cp = b & (0x7F >> length);
      // For E2 82 AC the lead byte leaves 2, and two steps of six bits give 0x82 and then 0x20AC.
      // C0 AF gives 0x2F, below the least value 0x80 for two bytes, so it is refused.
      for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (raw[i + k] & 0x3F);
      static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= kLeast[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!valid) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a bad byte is still found; C0
      // AF becomes two replacement characters.
      ++i;
      continue;
    }
    out.append(raw, i, length);
    i += length;
  }
  return out;
}

bool has_diff_pane(const PaneTree& tree) {
  bool diff = false;
  for_each_leaf(tree, [&](const EditorPane& pane) { diff = diff || pane.diff.has_value(); });
  return diff;
}

// A diff pane is dropped only when its document has no path; one showing a file is stored as an
// ordinary leaf.
std::optional<PaneConfig> snapshot_leaf(const EditorApp& app, const EditorPane& pane,
                                        PaneId focused) {
  EditorLeaf leaf;
  const auto found = app.documents.find(pane.document);
  const EditorDocument* document = found == app.documents.end() ? nullptr : &found->second;
  if (document != nullptr && document->path) {
    leaf.path = path_text(*document->path);
  } else if (pane.diff) {
    return std::nullopt;  // a git baseline is not restored
  }
  if (document != nullptr && document->page_name) leaf.doc = *document->page_name;
  leaf.caret = pane.caret().value;
  leaf.scroll = pane.top_line;
  // A pane still waiting for its text is stored with the position it waits for, which replaces the
  // caret and scroll just read from the pane.
  if (const auto waiting = app.pending_positions.find(pane.document);
      waiting != app.pending_positions.end()) {
    for (const PendingPosition& view : waiting->second) {
      if (view.pane != pane.id) continue;
      leaf.caret = view.offset;
      leaf.scroll = view.scroll;
    }
  }
  if (app.rendered_panes.contains(pane.id)) {
    const auto offset = app.preview_offsets.find(pane.id);
    // A rendered pane without a recorded offset is stored at 0; for other panes the field is left
    // alone.
    leaf.doc_scroll = offset == app.preview_offsets.end() ? 0.0f : offset->second;
  }
  leaf.focused = pane.id == focused;
  for (const CollapsedFold& fold : pane.folds.collapsed) leaf.folds.push_back(fold.header_line);
  return PaneConfig::leaf(std::move(leaf));
}

}  // namespace

// Works from the leaves up. If both sides of a split are dropped, the first test returns the empty
// second, so the whole split vanishes too.
std::optional<PaneConfig> snapshot_pane_tree(const EditorApp& app, const PaneTree& node,
                                             PaneId focused) {
  if (const auto* split = std::get_if<panel::Split<EditorPane>>(&node.node)) {
    auto first = snapshot_pane_tree(app, *split->first, focused);
    auto second = snapshot_pane_tree(app, *split->second, focused);
    if (!first) return second;
    if (!second) return first;
    const SplitAxis axis =
        split->axis == panel::Axis::LeftRight ? SplitAxis::LeftRight : SplitAxis::TopBottom;
    return PaneConfig::split(axis, std::move(*first), std::move(*second));
  }
  if (const auto* leaf = std::get_if<panel::Leaf<EditorPane>>(&node.node)) {
    return snapshot_leaf(app, leaf->pane, focused);
  }
  return PaneConfig::leaf(EditorLeaf{});
}

session::EditorSession session_snapshot(const EditorApp& app) {
  session::EditorSession out;
  for (std::size_t p = 0; p < app.tabs.tabs.size(); ++p) {
    const auto& tab = app.tabs.tabs[p];
    session::TabConfig record;
    const auto host = app.host_tabs.find(tab.id);
    if (host != app.host_tabs.end()) {
      EditorLeaf leaf;
      leaf.host = host->second;
      record.panes = PaneConfig::leaf(std::move(leaf));
    } else if (const PaneTree* tree = tab.content.tree()) {
      auto panes = snapshot_pane_tree(app, *tree, tab.content.focused);
      if (!panes) continue;
      record.panes = std::move(*panes);
    } else {
      record.panes = PaneConfig::leaf(EditorLeaf{});
    }
    // A tab left with one leaf marks it focused, since the pane that had the focus may have been
    // dropped from the split.
    if (auto* single = std::get_if<EditorLeaf>(&record.panes.node)) single->focused = true;
    // A group id is stored only while that group exists, so no record points to a missing group.
    if (tab.group && app.tabs.find_group(*tab.group) != nullptr) record.group_id = *tab.group;
    const PaneTree* tree = tab.content.tree();
    record.title = tree != nullptr && has_diff_pane(*tree) ? "" : tab.content.title;
    if (const auto colour = app.tab_colours.find(tab.id); colour != app.tab_colours.end()) {
      record.color_slot = colour->second;
    }
    // Runs before the push, so the size is this record's index. With tabs 0, 1, 2 and active tab 1
    // skipped, the last assignment is made at tab 0, and the stored active index is 0.
    if (app.tabs.active >= p) out.active_tab = out.tabs.size();
    out.tabs.push_back(std::move(record));
  }
  for (const tabs::TabGroup& group : app.tabs.groups) {
    out.groups.push_back(session::GroupConfig{group.id, group.name, group.color_slot,
                                              group.collapsed, group.last_active});
  }
  return out;
}

}  // namespace editor_app
