/*
 * Builds the sidebar's elements from the editor's state in one pass and keeps nothing between
 * calls. workspace_sidebar packs the scale and theme into a Look that it hands to the section
 * helpers. The row helpers return finished elements, while the push helpers append their section
 * to one shared column, so the order of the calls is the order on screen. What the user does
 * leaves as messages attached to the widgets, so a press shows only once the state has changed and
 * the view is built again.
 */
#include "vessmer-editor/src/sidebar/sidebar_view.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/src/invariant.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "vessmer-editor/src/sidebar/change_rows.hpp"
#include "vessmer-editor/src/sidebar/pieces.hpp"
#include "zqm-core/src/theme/contrast.hpp"
#include "zqm-core/src/ui/command_text_guard.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorMessage;
using Element = toolkit::Element<EditorMessage>;
using toolkit::Length;

// A wheel step over the lists moves the tree's window by this many rows.
constexpr std::int64_t kWheelRows = 3;

// Passed down by reference during one build. th refers to the editor's own theme, so a Look must
// not be kept longer than the state it was made from.
struct Look {
  float s;  // the editor's UI scale
  const theme::ResolvedTheme& th;
};

toolkit::Text label(std::string text, float size, theme::Color colour) {
  return toolkit::text(std::move(text))
      .size(size)
      .line_height(1.3f)
      .color(theme::to_toolkit(colour))
      .no_wrap();
}

// An empty message passes through to icon_button, which fades the icon; the tip is attached either
// way, so a dimmed command still explains itself.
Element tipped(const Look& look, icons::Icon icon, std::optional<EditorMessage> message,
               theme::Color colour, const char* tip) {
  return sidebar_tooltip(explorer::icon_button(icon, std::move(message), colour, look.s), tip,
                         toolkit::TooltipPosition::Bottom, look.th);
}

Element chooser_row(const editor_app::EditorApp& app, const Look& look) {
  auto row = toolkit::row<EditorMessage>().spacing(4 * look.s).align(toolkit::Alignment::Center);
  for (const editor_app::WorkspaceChoice& choice : app.workspace_list) {
    // Reads app.workspace without a test and relies on the check at the start of
    // workspace_sidebar. The bound workspace's chip differs only in colour: it sends
    // SwitchWorkspace like the others.
    const bool bound = choice.id == app.workspace->id;
    row.push(chip_button(choice.name, bound ? look.th.accent : look.th.muted, look.s)
                 .on_press(EditorMessage{m::SwitchWorkspace{choice.id}}));
  }
  row.push(tipped(look, 43, EditorMessage{m::NewWorkspace{}}, look.th.accent_2, "New workspace"));
  return row;
}

toolkit::TextInputStyle rename_style(const theme::ResolvedTheme& th) {
  return {.background = theme::to_toolkit(th.bg),
          .border = {theme::to_toolkit(th.border), 1, toolkit::Radius::all(3)},
          .focused_border = theme::to_toolkit(th.accent),
          .text = theme::to_toolkit(th.fg),
          .placeholder = theme::to_toolkit(th.muted),
          .caret = theme::to_toolkit(th.cursor),
          .selection = theme::to_toolkit(th.selection)};
}

Element heading_row(const editor_app::EditorApp& app, const Look& look) {
  auto row = toolkit::row<EditorMessage>().spacing(4 * look.s).align(toolkit::Alignment::Center);
  row.push(label("WORKSPACE", 11 * look.s, look.th.muted));
  // workspace_rename selects the form of the row: without a value it shows the rename button, with
  // one the field takes the button's place.
  if (!app.workspace_rename) {
    row.push(toolkit::horizontal_space());
    row.push(tipped(look, 44, EditorMessage{m::BeginWorkspaceRename{}}, look.th.muted,
                    "Rename workspace"));
    return row;
  }
  // A command chord pressed in the field types nothing into the name.
  row.push(command_text_guard::CommandTextGuard<EditorMessage>(
      toolkit::text_input<EditorMessage>("Workspace name", *app.workspace_rename)
          .id("editor-workspace-rename")
          .padding(toolkit::Padding::all(5))
          .style(rename_style(look.th))
          .on_input([](std::string text) {
            // The field shows the text held in the state, so each edit has to travel back as a
            // message before the next build can show it.
            return EditorMessage{m::WorkspaceRenameInput{std::move(text)}};
          })
          .on_submit(EditorMessage{m::CommitWorkspaceRename{}}),
      true));
  return row;
}

// The root commands act on the selected row only when it is a root; otherwise they are dimmed.
Element toolbar_row(const explorer::Workspace& ws, const Look& look) {
  const std::optional<std::uint64_t> root = explorer::selected_is_root(ws);
  // Wraps a command that needs a root: with no root selected it gives no message, and tipped then
  // draws the button dimmed. make runs at once, with the root's id, so the button carries a
  // finished message.
  auto for_root = [&root](auto make) -> std::optional<EditorMessage> {
    if (!root) return std::nullopt;
    return EditorMessage{make(*root)};
  };
  const auto& th = look.th;
  return toolkit::row<EditorMessage>(
             tipped(look, 19, EditorMessage{m::PickRootFolder{}}, th.accent,
                    "Attach a folder as a root"),
             tipped(look, 40, EditorMessage{m::RevealActiveFile{}}, th.accent_2,
                    "Reveal the active file"),
             tipped(look, 18, EditorMessage{m::RefreshExplorer{}}, th.accent_2, "Refresh the tree"),
             tipped(look, 41, for_root([](std::uint64_t r) {
                      return m::MoveRoot{r, -1};
                    }),
                    th.muted, "Move the selected root up"),
             tipped(look, 42, for_root([](std::uint64_t r) {
                      return m::MoveRoot{r, +1};
                    }),
                    th.muted, "Move the selected root down"),
             tipped(look, 20, for_root([](std::uint64_t r) { return m::DetachRoot{r}; }), th.danger,
                    "Detach the selected root"))
      .align(toolkit::Alignment::Center);
}

void push_bookmarks(toolkit::Column<EditorMessage>& list, const explorer::Workspace& ws,
                    const Look& look) {
  const auto& entries = ws.bookmarks.entries;
  // With no bookmarks the heading is left out as well, unlike CHANGES and FILES, which keep theirs
  // and say that they are empty.
  if (entries.empty()) return;
  list.push(label("BOOKMARKS", 11 * look.s, look.th.muted));
  const std::vector<std::string> texts = explorer::bookmark_rows(ws);
  // Texts and entries are paired by index; stopping at the shorter of the two keeps both reads in
  // range.
  const std::size_t count = std::min(texts.size(), entries.size());
  for (std::size_t n = 0; n < count; ++n) {
    // Moving and removing name the bookmark by its id, selecting and opening by its index n. That
    // index counts from 0 in the order of ws.bookmarks.entries, so listing the rows in another
    // order would need another way to compute it.
    const std::uint64_t id = entries[n].id;
    auto text = toolkit::mouse_area<EditorMessage>(
                    toolkit::container(label(texts[n], 13 * look.s, look.th.fg))
                        .width(Length::fill())
                        .clip())
                    .on_press(EditorMessage{m::BookmarkSelect{n}})
                    .on_double_click(EditorMessage{m::BookmarkOpen{n}});
    // Only the text lies inside the mouse area. The buttons stand beside it, so pressing one does
    // not also select the bookmark. The text fills the width left over and is clipped, which keeps
    // the buttons in view beside a long name.
    list.push(
        toolkit::row<EditorMessage>(std::move(text),
                                    tipped(look, 41, EditorMessage{m::BookmarkMove{id, -1}},
                                           look.th.muted, "Move this bookmark up"),
                                    tipped(look, 42, EditorMessage{m::BookmarkMove{id, +1}},
                                           look.th.muted, "Move this bookmark down"),
                                    tipped(look, 45, EditorMessage{m::BookmarkRemove{id}},
                                           look.th.danger, "Remove this bookmark — the file stays"))
            .align(toolkit::Alignment::Center));
  }
}

void push_changes(toolkit::Column<EditorMessage>& list, const editor_app::Comparison& comparison,
                  const Look& look) {
  const auto& th = look.th;
  // Pushed before the test for an empty list, so a comparison in which nothing differs can still
  // be re-scanned and closed.
  list.push(
      toolkit::row<EditorMessage>(
          label("CHANGES", 11 * look.s, th.muted), toolkit::horizontal_space(),
          tipped(look, 18, EditorMessage{m::RescanComparison{}}, th.accent_2,
                 "Re-scan this comparison"),
          tipped(look, 45, EditorMessage{m::CloseComparison{}}, th.danger, "Close this comparison"))
          .align(toolkit::Alignment::Center));
  list.push(label(baseline::reference_label(comparison.baseline), 11 * look.s, th.accent));
  const std::vector<comparison::ChangeRow> rows = comparison::change_rows(comparison.changes);
  if (rows.empty()) {
    list.push(label("nothing differs", 12 * look.s, th.muted));
    return;
  }
  // The selection is a path, not a row number, so it stays with its file when the list changes
  // order. If no row has that path, no row is highlighted.
  const std::optional<explorer::Path> selected =
      comparison.selected ? std::optional<explorer::Path>(*comparison.selected) : std::nullopt;
  for (const comparison::ChangeRow& row : rows) {
    // An unsaved change to a.cpp reads "a.cpp  modified (unsaved)". kind_label is a string_view
    // and is made a string for the concatenation.
    std::string shown = row.text + "  " + std::string(row.kind_label);
    if (row.unsaved) shown += " (unsaved)";
    const bool is_selected = selected && *selected == explorer::Path(row.path);
    // The first match wins. Selection comes first because the row is then filled with the accent
    // colour below, and the background colour is the one paired with it; an unreadable or unsaved
    // row loses its own colour while selected but keeps its words.
    const theme::Color colour = is_selected      ? th.bg
                                : row.unreadable ? th.danger
                                : row.unsaved    ? th.accent_2
                                                 : th.fg;
    auto box = toolkit::container(label(std::move(shown), 13 * look.s, colour))
                   .width(Length::fill())
                   .clip();
    if (is_selected) box = std::move(box).background(theme::to_toolkit(th.accent));
    // ChangesOpenSelected carries no path, so it depends on the selection that a press on the row
    // asks for with ChangesSelect.
    list.push(toolkit::mouse_area<EditorMessage>(std::move(box))
                  .on_press(EditorMessage{m::ChangesSelect{row.path}})
                  .on_double_click(EditorMessage{m::ChangesOpenSelected{}}));
  }
}

// Draws one row of the tree from left to right: indent, caret or blank, icon, label and, for a
// slow folder, a stop button. status and path are both optional, and the parts that need one are
// left out or made inert without it.
Element tree_row(const explorer::Workspace& ws, const tree_list::TreeRow& row, bool selected,
                 const Look& look) {
  const auto& th = look.th;
  const std::optional<explorer::StatusKind> status = explorer::status_row_kind(row);
  const std::optional<explorer::Path> path = explorer::item_path(*ws.shared, row);
  theme::Color colour = th.fg;
  // Errors and refusals keep the danger colour even when selected, as the starting point for the
  // adjustment below. Other status rows are muted only while not selected.
  if (status == explorer::StatusKind::Error || status == explorer::StatusKind::Refused)
    colour = th.danger;
  else if (status && !selected)
    colour = th.muted;
  // The themes choose `selection` to mark text, and several of them mark it in a colour close
  // to their `fg` (the C64 theme's is its white): the selected row's text keeps to a colour
  // that reads on it.
  if (selected) colour = theme::readable_on(colour, th.selection, th);
  const float icon_size = 13 * look.s;

  auto line = toolkit::row<EditorMessage>().spacing(4 * look.s).align(toolkit::Alignment::Center);
  // The indent is 12 per level before scaling, so depth 2 at scale 1 gives 24; the row's spacing
  // of 4 comes on top.
  line.push(toolkit::horizontal_space(static_cast<float>(row.depth) * 12 * look.s));
  if (row.is_folder) {
    auto caret = icons::icon(row.is_expanded ? 23 : 22, icon_size, colour);
    // ExplorerToggleFolder has to name a folder, so without a path the caret is a plain picture
    // and a press on it counts as a press on the row.
    if (path) {
      // The caret is a button of its own, so a press on it does not also press the row.
      line.push(toolkit::button<EditorMessage>(std::move(caret))
                    .padding(0)
                    .style([](toolkit::ButtonStatus) { return toolkit::ButtonStyle{}; })
                    .on_press(EditorMessage{m::ExplorerToggleFolder{path->native()}}));
    } else {
      line.push(std::move(caret));
    }
  } else {
    // A blank as wide as the caret, so that files and folders of the same depth line up.
    line.push(toolkit::horizontal_space(icon_size));
  }
  if (path) {
    const icons::Icon icon =
        row.is_folder ? (row.is_expanded ? 25 : 24) : icons::file_icon(path->native());
    line.push(icons::icon(icon, icon_size, colour));
  }
  line.push(label(row.label, 13 * look.s, colour));
  if (status == explorer::StatusKind::Slow) {
    // Stays empty when the row's folder cannot be determined; the stop button is then drawn faded
    // and does nothing.
    std::optional<EditorMessage> stop;
    if (auto folder = explorer::slow_row_folder(*ws.shared, row))
      stop = EditorMessage{m::StopListing{std::move(*folder)}};
    line.push(tipped(look, 46, std::move(stop), th.danger, "Stop reading this folder"));
  }

  auto box = toolkit::container(std::move(line)).width(Length::fill()).clip();
  if (selected) box = std::move(box).background(theme::to_toolkit(th.selection));
  // Status rows too: a press selects the row and gives the tree the keyboard.
  return toolkit::mouse_area<EditorMessage>(std::move(box))
      .on_press(EditorMessage{m::ExplorerPreview{row.path}})
      .on_double_click(EditorMessage{m::ExplorerOpen{row.path}});
}

void push_files(toolkit::Column<EditorMessage>& list, const explorer::Workspace& ws,
                const Look& look) {
  list.push(label("FILES", 11 * look.s, look.th.muted));
  const auto& rows = ws.tree.rows;
  // The return also protects the code below, where rows.size() - 1 would wrap round to a huge
  // index for an empty tree.
  if (rows.empty()) {
    list.push(label("No folders. Add one to this workspace.", 12 * look.s, look.th.muted));
    return;
  }
  // A selected index past the end falls back to the last row: with 5 rows, 9 becomes 4. Rows are
  // then matched by path, so the highlight does not depend on where the window starts.
  const std::string& selected_key = rows[std::min(ws.tree.selected, rows.size() - 1)].path;
  // Only the window is built, however long the tree.
  const std::size_t first = std::min(ws.explorer_first_row, rows.size());
  // Both ends are clamped. With 100 rows, a first row of 95 and 20 visible, last is 95 + min(20,
  // 5) = 100; a first row of 200 becomes 100 and the window is empty. Comparing with the rows that
  // remain, instead of adding first, avoids overflow for a large visible count.
  const std::size_t last = first + std::min(ws.explorer_visible_rows, rows.size() - first);
  for (std::size_t i = first; i < last; ++i)
    list.push(tree_row(ws, rows[i], rows[i].path == selected_key, look));
}

void push_notice(toolkit::Column<EditorMessage>& list, const explorer::Workspace& ws,
                 const Look& look) {
  if (!ws.notice) return;
  const auto& th = look.th;
  // Tone 2 is the most severe and 1 asks for attention; other values use the normal text colour.
  const theme::Color colour = ws.notice->tone == 2   ? th.danger
                              : ws.notice->tone == 1 ? th.attention
                                                     : th.fg;
  // Built without label, which forbids wrapping, so a long notice can run over several lines.
  list.push(toolkit::text(ws.notice->text)
                .size(12 * look.s)
                .line_height(1.3f)
                .color(theme::to_toolkit(colour)));
}

// Wheel up shows earlier rows; the window never starts above the first row.
// Each turn sends its own step, so two turns between frames both count.
std::int64_t wheel_step(const toolkit::ScrollDelta& delta) {
  // Only the sign of delta.y counts: 1 and 5 both give -3.
  return delta.y > 0 ? -kWheelRows : kWheelRows;
}

}  // namespace

// Checks the binding before anything else, because the helpers dereference app.workspace without
// testing it. The chooser, heading and toolbar stay above the lists, and the lists take the height
// that is left.
Element workspace_sidebar(const editor_app::EditorApp& app) {
  ZQM_INVARIANT(app.workspace.has_value(), "workspace_sidebar requires a bound workspace");
  const explorer::Workspace& ws = *app.workspace;
  const Look look{editor_app::chrome_scale(app.font_size), app.theme};
  const float gap = 7 * look.s;

  auto lists = toolkit::column<EditorMessage>().spacing(gap).width(Length::fill());
  push_bookmarks(lists, ws, look);
  // The CHANGES section exists only while a comparison is open; an open one without changes still
  // gets its section.
  if (app.comparison) push_changes(lists, *app.comparison, look);
  push_files(lists, ws, look);
  push_notice(lists, ws, look);
  // Covers bookmarks, changes and notice as well as the tree, and fills the remaining height, so
  // the wheel works over blank space too. The rows above lie outside it and do not scroll the
  // tree.
  auto wheel_area =
      toolkit::mouse_area<EditorMessage>(
          toolkit::container(std::move(lists)).width(Length::fill()).height(Length::fill()))
          .on_scroll([](toolkit::ScrollDelta delta) {
            return EditorMessage{m::ExplorerScrolled{wheel_step(delta)}};
          });

  auto body = toolkit::column<EditorMessage>(chooser_row(app, look), heading_row(app, look),
                                             toolbar_row(ws, look), std::move(wheel_area))
                  .spacing(gap)
                  .width(Length::fill())
                  .height(Length::fill());
  // explorer_width is used as it stands, while the padding grows with the scale, so larger text
  // leaves less room for content; what does not fit is clipped.
  return toolkit::container(std::move(body))
      .padding(8 * look.s)
      .width(ws.explorer_width)
      .height(Length::fill())
      .background(theme::to_toolkit(app.theme.surface))
      .clip();
}

}  // namespace editor_render
