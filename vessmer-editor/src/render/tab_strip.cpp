/*
 * Builds the tab strip and the chip that follows the pointer during a drag, both from a const view
 * of the app state. tab_strip_view makes a string key of what the strip shows and hands it to a
 * lazy element, whose builder, strip_element, walks the strip order and puts a drop gap before
 * each item, then an end zone, scroll zones and buttons. Clicks, hovers and wheel turns leave as
 * messages, and their effect is seen again through fields such as drop_target, drag and rename.
 * The key has to cover the state the builders read, or the strip stays stale. Tabs are addressed
 * by index or by id, and drop gaps by strip position, so the three must not be mixed.
 */
#include "vessmer-editor/src/render/tab_strip.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/invariant.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "zqm-core/src/ui/command_text_guard.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using toolkit::px;

// One text line plus 4 above and 4 below: 20.8 + 8 = 28.8. The item and bar sizes are multiplied
// by the chrome scale where they are used.
constexpr float kItemHeight = 28.8f;
// Text size 16 at line height 1.3 gives 20.8.
constexpr float kBarHeight = 20.8f;
constexpr float kGapWidth = 8;
constexpr float kEndZoneWidth = 48;
// Used as it stands, without the chrome scale, as are the button step and the ghost's sizes below.
constexpr float kEdgeZoneWidth = 36;
constexpr float kStripButtonStep = 240;
// The comparison is strict, so a move of exactly 5 still counts as a press.
constexpr float kGhostThreshold = 5;
constexpr float kGhostWidth = 150;
constexpr float kGhostHeight = 26;

// Slots past the end wrap round: slot 9 in a palette of 8 colours gives entry 1. An empty palette
// would mean a remainder by zero, hence the check first.
theme::Color palette_entry(const std::vector<theme::Color>& palette, std::uint64_t slot) {
  ZQM_INVARIANT(!palette.empty(), "a theme palette holds a colour");
  return palette[slot % palette.size()];
}

// The group stores a slot and not a colour, so its colour follows the theme.
theme::Color group_colour(const EditorApp& app, const tabs::TabGroup& group) {
  return palette_entry(app.theme.group_colors, group.color_slot);
}

// For ids taken from strip entries or from run_group. A tab's own group id may name a group that
// is gone, so it needs find_group and a null test instead. The reference points into app.tabs.
const tabs::TabGroup& live_group(const EditorApp& app, tabs::GroupId id) {
  const tabs::TabGroup* group = app.tabs.find_group(id);
  ZQM_INVARIANT(group != nullptr, "a visible item names a live group");
  return *group;
}

// The group an item's run belongs to: a header and a chip belong to theirs, a tab to its group
// while that exists.
std::optional<tabs::GroupId> run_group(const EditorApp& app, const tabs::StripEntry& entry) {
  if (const auto* tab = std::get_if<tabs::strip::Tab>(&entry)) {
    const auto& group = app.tabs.tabs[tab->index].group;
    // An id whose group is gone counts as no group, so the ids returned for tabs can go to
    // live_group.
    if (group && app.tabs.find_group(*group) != nullptr) return group;
    return std::nullopt;
  }
  if (const auto* header = std::get_if<tabs::strip::GroupHeader>(&entry)) return header->group;
  return std::get<tabs::strip::CollapsedGroup>(entry).group;
}

// Compares an item with its two neighbours. Runs of A, A, A, none, B give first, middle, last,
// single, single. p must be below runs.size().
std::uint8_t run_position(const std::vector<std::optional<tabs::GroupId>>& runs, std::size_t p) {
  // Two empty optionals compare equal, so without this test neighbouring loose tabs would be drawn
  // as one run.
  if (!runs[p]) return kRunSingle;
  const bool before = p > 0 && runs[p - 1] == runs[p];
  const bool after = p + 1 < runs.size() && runs[p + 1] == runs[p];
  if (before && after) return kRunMiddle;
  if (after) return kRunFirst;
  if (before) return kRunLast;
  return kRunSingle;
}

// Takes the larger of the two axes, not the straight distance: a move of (4, 4) stays below the
// threshold, (6, 0) passes it. A true result also means that app.drag is set, which
// drag_ghost_view relies on.
bool drag_moved_past_threshold(const EditorApp& app) {
  if (!app.drag) return false;
  const float dx = std::abs(app.pointer_position.x - app.drag->at.x);
  const float dy = std::abs(app.pointer_position.y - app.drag->at.y);
  // fmax takes the other operand when one is not a number.
  return std::fmax(dx, dy) > kGhostThreshold;
}

// Whether the armed drag would change something when dropped on the target.
bool drop_changes(const EditorApp& app, const tabs::DropTarget& target) {
  return app.drag && app.tabs.drop_action(app.drag->item, target).has_value();
}

// An empty drop_target equals no pair. The kind takes part because a tab index, a strip position
// and a group id can be the same number.
bool hovered(const EditorApp& app, std::uint32_t kind, std::uint64_t id) {
  return app.drop_target == editor_app::StripDropTarget{kind, id};
}

// Decides between upright and italic title. Host tabs and tabs without a pane tree count as
// nailed, and so does a tab with unsaved changes in its panes even when its own flag is off. The
// index must be valid.
bool tab_nailed(const EditorApp& app, std::size_t index) {
  const auto& tab = app.tabs.tabs[index];
  if (app.host_tabs.contains(tab.id) || tab.content.nailed) return true;
  const editor_app::PaneTree* tree = tab.content.tree();
  if (tree == nullptr) return true;
  std::vector<editor_app::PaneId> panes;
  panel::collect_leaf_ids(*tree, panes);
  return editor_app::tab_has_unsaved(*tree, panes, app);
}

// The look shared by every text the strip sets in its items.
toolkit::Text item_label(std::string text, float s, theme::Color colour,
                         toolkit::FontStyle style = toolkit::FontStyle::Normal) {
  return std::move(toolkit::text(std::move(text))
                       .size(16 * s)
                       .line_height(toolkit::LineHeight::absolute(kBarHeight * s))
                       .font(hack_font(toolkit::Weight::Normal, style))
                       .color(theme::to_toolkit(colour))
                       .no_wrap());
}

// The 4 above and below, with the 20.8 line, fill the item height of 28.8, all times the scale.
Element padded(Element content, float s, float sides) {
  return toolkit::container(std::move(content))
      .padding(toolkit::Padding::symmetric(4 * s, sides * s));
}

// The rename field in place of a label: the label's side space, but none above and below,
// since the field's own padding already fills the item's height.
Element rename_box(const EditorApp& app, float s, float sides) {
  // Reads app.rename without a test, so callers check renaming() first.
  return toolkit::container(rename_input(app, app.rename->draft))
      .padding(toolkit::Padding::symmetric(0, sides * s));
}

// The kind and id sent here and in left() have to be the pair that the same element passes to
// hovered() or drop_flags(), since that pair is compared with app.drop_target.
EditorMessage entered(std::uint32_t kind, std::uint64_t id) {
  return m::DropTargetEntered{kind, id};
}
EditorMessage left(std::uint32_t kind, std::uint64_t id) {
  return m::DropTargetLeft{kind, id};
}

// The order of the two parts is the caller's: a tab puts its label before the close button, a
// group its fold button before the label.
Element item_row(Element first, Element second, theme::Color fill, theme::Color text,
                 theme::RowFlags flags) {
  return toolkit::container(toolkit::row<EditorMessage>(std::move(first), std::move(second))
                                .align(toolkit::Alignment::Center))
      .style(theme::row_button_style(fill, text, flags));
}

// Hovered, and selected as well while the armed drag would change something here.
theme::RowFlags drop_flags(const EditorApp& app, std::uint32_t kind, std::uint64_t id,
                           const tabs::DropTarget& target) {
  if (!hovered(app, kind, id)) return 0;
  // With no drag armed drop_changes is false, so plain hovering tints the item without an outline.
  return drop_changes(app, target) ? theme::kRowTinted | theme::kRowOutlined : theme::kRowTinted;
}

// Both parts must match, as a tab and a group may have the same id number.
bool renaming(const EditorApp& app, std::uint8_t kind, std::uint64_t id) {
  return app.rename && app.rename->kind == kind && app.rename->id == id;
}

constexpr std::uint8_t kRenameTab = 1;

// i is the index in app.tabs.tabs. Selecting, closing and dropping send this index, while the
// colour picker and the rename test use the tab's id, which is why strip_key records both.
Element tab_item(const EditorApp& app, std::size_t i, std::uint8_t position, float s) {
  const theme::ResolvedTheme& th = app.theme;
  const std::optional<std::string> title = strip_tab_title(app, i);
  // strip_tab_title is also empty when an untitled tab has no tree, no focused pane or no
  // document, so this requires each visible tab to have a title or a document that can be found.
  ZQM_INVARIANT(title.has_value(), "a visible item names a live tab");
  const auto& tab = app.tabs.tabs[i];
  const bool active = i == app.tabs.active;
  const theme::Color colour = strip_item_colour(app, i);

  Element body = [&]() -> Element {
    // While its name is edited the tab is just the field: no select area, no drop target and no
    // close button.
    if (renaming(app, kRenameTab, tab.id)) {
      return toolkit::container(rename_box(app, s, 10))
          .style(theme::row_button_style(colour, th.fg, active ? theme::kRowStrong : 0));
    }
    const toolkit::FontStyle face =
        tab_nailed(app, i) ? toolkit::FontStyle::Normal : toolkit::FontStyle::Italic;
    Element label =
        padded(item_label(*title, s, active ? th.fg : th.boundary_neutral, face), s, 10);
    // A tab in a live group shows the group's colour, so a right press opens the picker for the
    // group. A loose tab, or one whose group is gone, gets the picker for itself.
    const bool grouped = tab.group && app.tabs.find_group(*tab.group) != nullptr;
    const m::OpenColorPicker target = grouped
                                          ? m::OpenColorPicker{editor_app::kColourGroup, *tab.group}
                                          : m::OpenColorPicker{editor_app::kColourTab, tab.id};
    Element pressable = toolkit::mouse_area<EditorMessage>(std::move(label))
                            .on_press(m::SelectTab{i})
                            .on_right_press(target)
                            .on_enter(entered(editor_app::kDropOnTab, i))
                            .on_exit(left(editor_app::kDropOnTab, i))
                            .interaction(toolkit::Interaction::Pointer);
    // The same kind and index as in the enter and exit messages above, or the hover would never
    // light this tab.
    theme::RowFlags flags = drop_flags(app, editor_app::kDropOnTab, i, tabs::drop::Tab{i});
    if (active) flags |= theme::kRowStrong;
    // The close button stands beside the mouse area and not inside it, so the select press belongs
    // to the label alone.
    return item_row(std::move(pressable),
                    strip_glyph_button("×", EditorMessage{m::CloseTab{i}}, colour, s), colour,
                    th.fg, flags);
  }();
  return strip_chip(std::move(body), colour, position, active, th.accent, s);
}

// The label of a group header or a collapsed chip, or the rename field while its name is
// edited.
Element group_label(const EditorApp& app, const tabs::TabGroup& group, std::string text,
                    theme::Color colour, float s, float sides) {
  if (renaming(app, editor_app::kRenameGroup, group.id)) return rename_box(app, s, sides);
  return padded(item_label(std::move(text), s, colour), s, sides);
}

// Draws both forms of a group: the open header shows the name, the collapsed chip the name and its
// number of tabs. representative is merely passed on in the GroupPressed message, and an open
// header gives 0 for it.
Element group_item(const EditorApp& app, const tabs::TabGroup& group, bool collapsed,
                   std::size_t representative, std::uint8_t position, float s) {
  const theme::ResolvedTheme& th = app.theme;
  const theme::Color colour = group_colour(app, group);
  // The bounds test covers an active index with no tab behind it, such as in an empty list. An
  // active tab without a group compares unequal to the id.
  const bool holds_active =
      app.tabs.active < app.tabs.tabs.size() && app.tabs.tabs[app.tabs.active].group == group.id;

  Element label = [&]() -> Element {
    if (!collapsed) return group_label(app, group, group.name, colour, s, 8);
    const auto span = app.tabs.group_span(group.id);
    // Both ends of the span belong to it: first 3 and last 5 make 5 - 3 + 1 = 3 tabs. A group
    // without a span shows 0.
    const std::size_t count = span ? span->second - span->first + 1 : 0;
    return group_label(app, group, group.name + " · " + std::to_string(count),
                       holds_active ? colour : th.boundary_neutral, s, 10);
  }();
  Element pressable = toolkit::mouse_area<EditorMessage>(std::move(label))
                          .on_press(m::GroupPressed{collapsed, representative, group.id})
                          .on_double_click(m::BeginStripRename{editor_app::kRenameGroup, group.id})
                          .on_right_press(m::OpenColorPicker{editor_app::kColourGroup, group.id})
                          .on_enter(entered(editor_app::kDropOnGroup, group.id))
                          .on_exit(left(editor_app::kDropOnGroup, group.id))
                          .interaction(toolkit::Interaction::Pointer);
  theme::RowFlags flags =
      drop_flags(app, editor_app::kDropOnGroup, group.id, tabs::drop::GroupHeader{group.id});
  // An open group leaves the underline to its active tab, which has a chip of its own. Collapsed,
  // the group's chip carries it instead.
  const bool active = collapsed && holds_active;
  if (active) flags |= theme::kRowStrong;
  Element fold = strip_glyph_button(collapsed ? "▸" : "▾",
                                    EditorMessage{m::ToggleGroupCollapsed{group.id}}, colour, s);
  return strip_chip(item_row(std::move(fold), std::move(pressable), colour, th.fg, flags), colour,
                    position, active, th.accent, s);
}

// p is a position in the strip, where headers and chips count too, and runs from 0 to the number
// of items. The bar takes its space whether lit or not, so lighting it moves nothing.
Element drop_bar(const EditorApp& app, std::size_t p, float s) {
  const bool lit =
      hovered(app, editor_app::kDropBeforeItem, p) && drop_changes(app, tabs::drop::Slot{p});
  return toolkit::container(toolkit::container(toolkit::space(px(2), px(kBarHeight * s)))
                                .style(view_styles::accent_entry(app.theme, lit)))
      .width(kGapWidth * s)
      .height(kItemHeight * s)
      .center();
}

// The gap before item p. joined holds the group when the items on both sides belong to the same
// run, and is empty otherwise.
Element gap_zone(const EditorApp& app, std::size_t p, std::optional<tabs::GroupId> joined,
                 float s) {
  Element gap = drop_bar(app, p, s);
  if (joined) {
    // Tinted like the run's middle, so that a group reads as one band.
    gap = toolkit::container(std::move(gap))
              .style(theme::segment_style(group_colour(app, live_group(app, *joined)),
                                          theme::SegmentPosition::Middle));
  }
  return toolkit::mouse_area<EditorMessage>(std::move(gap))
      .on_enter(entered(editor_app::kDropBeforeItem, p))
      .on_exit(left(editor_app::kDropBeforeItem, p));
}

// The drop slot after the last item, with count as its position. It is 48 wide against 8 for a
// gap, with the bar at its left edge. In an empty strip it is the sole drop zone, at slot 0.
Element end_zone(const EditorApp& app, std::size_t count, float s) {
  Element zone = toolkit::row<EditorMessage>(drop_bar(app, count, s), toolkit::horizontal_space())
                     .width(kEndZoneWidth * s)
                     .height(kItemHeight * s);
  return toolkit::mouse_area<EditorMessage>(std::move(zone))
      .on_enter(entered(editor_app::kDropBeforeItem, count))
      .on_exit(left(editor_app::kDropBeforeItem, count));
}

// Adds both axes, so an ordinary vertical wheel also moves the strip sideways. The sign is turned
// round: a pixel delta of (0, -30) scrolls by +30, the direction of the › button. Deltas in other
// units are first multiplied by the wheel line size.
EditorMessage wheel_scroll(toolkit::ScrollDelta delta) {
  const float sum = delta.x + delta.y;
  const float dx =
      delta.unit == toolkit::ScrollDelta::Unit::Pixels ? -sum : -toolkit::kWheelLine * sum;
  return m::ScrollTabStrip{dx};
}

toolkit::Color ghost_background(theme::Color item, theme::Color surface) {
  auto mix = [](float from, float to) { return from + (to - from) * 0.18f; };
  const float r = mix(surface.r, item.r);
  const float g = mix(surface.g, item.g);
  const float b = mix(surface.b, item.b);
  const float luminance = 0.2126f * surface.r + 0.7152f * surface.g + 0.0722f * surface.b;
  const float contrast = luminance < 0.5f ? 1.0f : 0.0f;
  return {mix(r, contrast), mix(g, contrast), mix(b, contrast), 0.95f};
}

// The comparison form keeps the pointer-based value when a limit is not a number.
float kept_inside(float value, float limit) {
  if (limit < value) value = limit;
  // Comes after the limit so that zero wins: a window 100 wide gives a limit of 100 - 150 = -50,
  // and the chip then starts at 0.
  if (value < 0) value = 0;
  return value;
}

}  // namespace

// A title of the tab's own wins and gets no star. Otherwise the name comes from the document in
// the focused pane, with "*" while it is dirty. Empty for an index past the end or when a step of
// that search fails: the strip treats this as a broken invariant, the drag ghost just isn't shown.
std::optional<std::string> strip_tab_title(const EditorApp& app, std::size_t index) {
  if (index >= app.tabs.tabs.size()) return std::nullopt;
  const editor_app::EditorTab& tab = app.tabs.tabs[index].content;
  if (!tab.title.empty()) return tab.title;
  const editor_app::PaneTree* tree = tab.tree();
  const editor_app::EditorPane* pane =
      tree == nullptr ? nullptr : panel::find_leaf(*tree, tab.focused);
  if (pane == nullptr) return std::nullopt;
  const auto document = app.documents.find(pane->document);
  if (document == app.documents.end()) return std::nullopt;
  std::string title = editor_app::document_title(document->second);
  // The star is part of the title in strip_key, so a document turning dirty or clean makes the
  // strip rebuild.
  if (document->second.is_dirty()) title += "*";
  return title;
}

// The first that applies wins: the colour of a live group, the slot stored for the tab, then the
// palette entry at the tab's index. That last one changes when the tab moves. An index past the
// end also gets a palette colour, not a failure.
theme::Color strip_item_colour(const EditorApp& app, std::size_t index) {
  if (index < app.tabs.tabs.size()) {
    const auto& tab = app.tabs.tabs[index];
    if (tab.group) {
      if (const tabs::TabGroup* group = app.tabs.find_group(*tab.group))
        return group_colour(app, *group);
    }
    // Looked up by id, so the stored colour stays with the tab when its index changes.
    if (const auto slot = app.tab_colours.find(tab.id); slot != app.tab_colours.end())
      return palette_entry(app.theme.tab_palette, slot->second);
  }
  return palette_entry(app.theme.tab_palette, index);
}

// run_position is cast straight to SegmentPosition, so the kRun values and that enum have to keep
// the same numbering. The underline is a layer over the chip and adds nothing to its height.
Element strip_chip(Element content, theme::Color colour, std::uint8_t run_position, bool active,
                   theme::Color accent, float scale) {
  Element chip =
      toolkit::container(std::move(content))
          .height(kItemHeight * scale)
          .center_y()
          .style(theme::segment_style(colour, static_cast<theme::SegmentPosition>(run_position)));
  return toolkit::stack<EditorMessage>(std::move(chip), item_underline(active, accent));
}

// The app supplies the theme and scale here, the text comes from the caller. rename_box passes the
// draft held in app.rename.
Element rename_input(const EditorApp& app, std::string text) {
  const theme::ResolvedTheme& th = app.theme;
  const float s = editor_app::chrome_scale(app.font_size);
  const toolkit::TextInputStyle look{
      .background = theme::to_toolkit(th.surface),
      .border = {view_styles::at_alpha(th.accent, 0.45f), 1, toolkit::Radius::all(3)},
      .focused_border = theme::to_toolkit(th.accent),
      .text = theme::to_toolkit(th.fg),
      .placeholder = view_styles::at_alpha(th.fg, 0.5f),
      .caret = theme::to_toolkit(th.fg),
      .selection = view_styles::at_alpha(th.accent, 0.35f)};
  // A command chord pressed in the field (Ctrl+S, Ctrl+W) types nothing into the name.
  return command_text_guard::CommandTextGuard<EditorMessage>(
      toolkit::text_input<EditorMessage>("", std::move(text))
          .id(editor_app::kStripRenameInput)
          .width(px(110 * s))
          .size(16 * s)
          .font(hack_font())
          .padding(toolkit::Padding::all(5))
          .style(look)
          .on_input([](std::string typed) {
            // Each edit leaves as a message. The name itself is settled by the commit message sent
            // on submit.
            return EditorMessage{m::StripRenameInput{std::move(typed)}};
          })
          .on_submit(m::CommitStripRename{}),
      true);
}

namespace {

// The strip, built from the whole state.
Element strip_element(const EditorApp& app) {
  const theme::ResolvedTheme& th = app.theme;
  const float s = editor_app::chrome_scale(app.font_size);
  const std::vector<tabs::StripEntry> order = app.tabs.strip_order();
  // Worked out before any item is built, because run_position looks at the item after p as well as
  // the one before.
  std::vector<std::optional<tabs::GroupId>> runs;
  runs.reserve(order.size());
  for (const tabs::StripEntry& entry : order) runs.push_back(run_group(app, entry));
  // A position in strip order, unlike app.tabs.active, which is an index among the tabs. Empty
  // when no item is active, and then nothing below is tagged.
  const std::optional<std::size_t> active = app.tabs.active_strip_position();

  auto items = toolkit::row<EditorMessage>().padding(toolkit::Padding{4 * s, 0, 4 * s, 0});
  for (std::size_t p = 0; p < order.size(); ++p) {
    // The test of runs[p] keeps two loose neighbours, whose runs are both empty, from counting as
    // joined.
    const bool joined = p > 0 && runs[p] && runs[p - 1] == runs[p];
    items.push(gap_zone(app, p, joined ? runs[p] : std::nullopt, s));
    const std::uint8_t position = run_position(runs, p);
    Element item = std::visit(
        [&](const auto& e) -> Element {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, tabs::strip::Tab>) {
            return tab_item(app, e.index, position, s);
          } else if constexpr (std::is_same_v<E, tabs::strip::GroupHeader>) {
            return group_item(app, live_group(app, e.group), false, 0, position, s);
          } else {
            return group_item(app, live_group(app, e.group), true, e.representative, position, s);
          }
        },
        order[p]);
    // Gives the active item an id by which it can be found in the tree. At most one item gets it.
    if (active == p) item = toolkit::container(std::move(item)).id(kActiveStripItem);
    items.push(std::move(item));
  }
  items.push(end_zone(app, order.size(), s));

  Element scroller = toolkit::mouse_area<EditorMessage>(toolkit::scrollable(std::move(items))
                                                            .id(editor_app::kTabStripScrollable)
                                                            .horizontal()
                                                            .width(toolkit::Length::fill()))
                         .on_scroll(wheel_scroll);
  // The edge zones lie over the scroller and not in its row, so they stay at the visible edges
  // while the items move. The buttons below stand outside the scroller for the same reason.
  Element strip_area =
      toolkit::stack<EditorMessage>(std::move(scroller), strip_edge_zones(kItemHeight * s));
  auto buttons = toolkit::row<EditorMessage>(
      strip_glyph_button("+", EditorMessage{m::NewTab{}}, th.accent, s),
      strip_glyph_button("‹", EditorMessage{m::ScrollTabStrip{-kStripButtonStep}}, th.accent, s),
      strip_glyph_button("›", EditorMessage{m::ScrollTabStrip{kStripButtonStep}}, th.accent, s));
  auto strip = toolkit::row<EditorMessage>(std::move(strip_area), std::move(buttons))
                   .padding(toolkit::Padding{0, 8 * s, 0, 8 * s})
                   .align(toolkit::Alignment::Center);
  return toolkit::container(std::move(strip))
      .width(toolkit::Length::fill())
      .background(theme::to_toolkit(th.surface));
}

// Everything the strip's builders read while no name is edited and nothing is dragged: the
// theme, the scale, the hovered drop target, the active item, and per item its kind and
// place, its run, and what its chip shows (title, colour, face, group and counts).
std::string strip_key(const EditorApp& app) {
  // A builder that starts to read more state needs that state added here, or the kept strip goes
  // on showing the old value. What a drop would change is left out, since that is false without a
  // drag.
  KeyWriter key;
  key.put(theme_serial(app.theme)).put(editor_app::chrome_scale(app.font_size));
  // The flag goes first so that "no target" can't be confused with a target whose kind or id is 0.
  // The optional values below are written in the same way.
  key.put(app.drop_target.has_value());
  if (app.drop_target) key.put(app.drop_target->kind).put(app.drop_target->id);
  const std::optional<std::size_t> active = app.tabs.active_strip_position();
  key.put(active.has_value()).put(active.value_or(0)).put(app.tabs.active);
  // Null when the active index has no tab behind it. Otherwise it points at that tab's group,
  // which may itself be empty.
  const std::optional<tabs::GroupId>* active_group =
      app.tabs.active < app.tabs.tabs.size() ? &app.tabs.tabs[app.tabs.active].group : nullptr;
  for (const tabs::StripEntry& entry : app.tabs.strip_order()) {
    // The number of the variant's alternative, so that a tab, a header and a chip write different
    // keys.
    key.put(entry.index());
    const std::optional<tabs::GroupId> run = run_group(app, entry);
    key.put(run.has_value()).put(run.value_or(0));
    if (const auto* tab = std::get_if<tabs::strip::Tab>(&entry)) {
      const auto& t = app.tabs.tabs[tab->index];
      const std::optional<std::string> title = strip_tab_title(app, tab->index);
      ZQM_INVARIANT(title.has_value(), "a visible item names a live tab");
      // The index goes in although the title may be unchanged: the kept strip's messages carry it,
      // and after a move a stale one would select or close another tab.
      key.put(tab->index).put(t.id).text(*title);
      key.color(strip_item_colour(app, tab->index)).put(tab_nailed(app, tab->index));
      key.put(t.group.has_value()).put(t.group.value_or(0));
      continue;
    }
    const bool collapsed = std::holds_alternative<tabs::strip::CollapsedGroup>(entry);
    const tabs::GroupId id = collapsed ? std::get<tabs::strip::CollapsedGroup>(entry).group
                                       : std::get<tabs::strip::GroupHeader>(entry).group;
    const tabs::TabGroup& group = live_group(app, id);
    key.put(group.id).text(group.name).color(group_colour(app, group));
    // The same test as holds_active in group_item, which sets the chip's text colour and
    // underline.
    key.put(active_group != nullptr && *active_group == group.id);
    if (collapsed) {
      const auto span = app.tabs.group_span(group.id);
      key.put(std::get<tabs::strip::CollapsedGroup>(entry).representative);
      // The chip's count comes from these two ends.
      key.put(span.has_value()).put(span ? span->first : 0).put(span ? span->second : 0);
    }
  }
  return key.take();
}

}  // namespace

Element tab_strip_view(const EditorApp& app) {
  // Kept while its key stays. A name being edited (a field of its own) or a drag (which moves
  // with the pointer) makes a key of its own each frame: the strip is then built every frame,
  // in the same place of the tree, so its widgets keep their state (a click's count, the
  // field's caret). It is built during the frame's rebuild, from the state this view shows.
  std::string key;
  if (app.rename || app.drag) {
    // Raised before use and shared by the calls on a thread, so no two live keys on it are alike.
    thread_local std::uint64_t live = 0;
    key = KeyWriter().put(++live).take();
    // The first letter keeps the two sorts of key apart: a counter under L can't equal a state key
    // under K, so the strip is built anew when an edit or a drag starts and when it ends.
    key.insert(key.begin(), 'L');
  } else {
    key = 'K' + strip_key(app);
  }
  const toolkit::Sizing sizing{toolkit::Length::fill(), toolkit::Length::shrink()};
  return toolkit::lazy<EditorMessage>(std::move(key), sizing,
                                      [&app] { return strip_element(app); });
}

// Empty without a drag, while the move is still within the threshold, and when the dragged group
// or tab can no longer be found or named.
std::optional<Element> drag_ghost_view(const EditorApp& app) {
  // Must come first: it also establishes that app.drag is set, which the lines below dereference.
  if (!drag_moved_past_threshold(app)) return std::nullopt;
  std::string label;
  theme::Color colour;
  if (const auto* group = std::get_if<tabs::drag::Group>(&app.drag->item)) {
    const tabs::TabGroup* found = app.tabs.find_group(group->group);
    if (found == nullptr) return std::nullopt;
    label = found->name;
    colour = group_colour(app, *found);
  } else {
    const std::size_t index = std::get<tabs::drag::Tab>(app.drag->item).index;
    std::optional<std::string> title = strip_tab_title(app, index);
    if (!title) return std::nullopt;
    label = std::move(*title);
    colour = strip_item_colour(app, index);
  }
  // Stands in for an unknown window size. The right and lower limits then have no effect, while
  // the limit at 0 still holds.
  constexpr float kUnknown = std::numeric_limits<float>::max();
  return drag_ghost_chip(std::move(label), colour, app.theme.surface, hack_font(),
                         app.pointer_position.x, app.pointer_position.y,
                         app.window_width.value_or(kUnknown), app.window_height.value_or(kUnknown));
}

// Only the sign of strip_auto_scroll counts: 3 and 300 give the same step, and 0 goes left like a
// negative value. The threshold test keeps a mere press near an edge from scrolling.
std::optional<float> strip_edge_scroll_step(const EditorApp& app) {
  if (!app.strip_auto_scroll || !drag_moved_past_threshold(app)) return std::nullopt;
  return *app.strip_auto_scroll > 0 ? kStripEdgeScrollStep : -kStripEdgeScrollStep;
}

// The two spacers push the chip to its place, so the returned element has to be laid out from the
// window's top left corner. The size is fixed and a longer label is clipped.
Element drag_ghost_chip(std::string label, theme::Color item, theme::Color surface,
                        toolkit::Font font, float pointer_x, float pointer_y, float window_width,
                        float window_height) {
  const toolkit::Color ink = theme::to_toolkit(item);
  Element dot = toolkit::container(toolkit::space(px(8), px(8)))
                    .background(ink)
                    .border({toolkit::Color::transparent(), 0, toolkit::Radius::all(4)});
  auto content = toolkit::row<EditorMessage>(std::move(dot), toolkit::text(std::move(label))
                                                                 .size(16)
                                                                 .line_height(1.3f)
                                                                 .font(std::move(font))
                                                                 .color(ink)
                                                                 .no_wrap())
                     .spacing(6)
                     .align(toolkit::Alignment::Center);
  Element chip = toolkit::container(std::move(content))
                     .width(kGhostWidth)
                     .height(kGhostHeight)
                     .padding(toolkit::Padding::symmetric(2, 8))
                     .clip()
                     .background(ghost_background(item, surface))
                     .border({ink, 1, toolkit::Radius::all(4)})
                     .text_color(ink);
  // Right of and below the pointer, but kept in the window: at pointer x 900 in a window 1000
  // wide, 914 is cut to 1000 - 150 = 850.
  const float x = kept_inside(pointer_x + 14, window_width - kGhostWidth);
  const float y = kept_inside(pointer_y + 18, window_height - kGhostHeight);
  return toolkit::column<EditorMessage>(
      toolkit::vertical_space(y),
      toolkit::row<EditorMessage>(toolkit::horizontal_space(x), std::move(chip)));
}

// The padding is rounded to whole numbers: at scale 1.1, 2.2 becomes 2 and 6.6 becomes 7. Without
// a message the button has nothing to send when pressed.
Element strip_glyph_button(std::string glyph, std::optional<EditorMessage> message,
                           theme::Color colour, float scale) {
  return toolkit::button<EditorMessage>(
             toolkit::text(std::move(glyph)).size(16 * scale).line_height(1.3f).no_wrap())
      .padding(toolkit::Padding::symmetric(std::round(2 * scale), std::round(6 * scale)))
      .style(view_styles::quiet_button(colour))
      .on_press_maybe(std::move(message));
}

// When not shown the bar is still built, in a transparent colour, so the tree keeps its shape as
// the active item changes. The outer box fills its parent and sets the bar at the lower edge.
Element item_underline(bool shown, theme::Color colour) {
  const toolkit::Color fill = shown ? theme::to_toolkit(colour) : toolkit::Color::transparent();
  Element bar = toolkit::container(toolkit::space(toolkit::Length::fill(), px(2)))
                    .width(toolkit::Length::fill())
                    .background(fill);
  return toolkit::container(std::move(bar))
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill())
      .align_y(toolkit::Alignment::End);
}

// The sign of the step tells the side, and the flag whether the pointer came or went. The messages
// are sent with or without a drag; strip_edge_scroll_step is what asks for one. height comes in
// already scaled.
Element strip_edge_zones(float height) {
  auto zone = [height](float step) {
    return toolkit::mouse_area<EditorMessage>(toolkit::space(px(kEdgeZoneWidth), px(height)))
        .on_enter(m::StripAutoScroll{step, true})
        .on_exit(m::StripAutoScroll{step, false});
  };
  return toolkit::row<EditorMessage>(zone(-kStripEdgeScrollStep), toolkit::horizontal_space(),
                                     zone(kStripEdgeScrollStep))
      .width(toolkit::Length::fill());
}

}  // namespace editor_render
