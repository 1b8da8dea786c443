/*
 * Draws the two blocks that stand above the Explorer tree, reading the workbench and leaving it
 * unchanged: a press sends a message and nothing more. The action bar first reduces the state to
 * three facts about the selected row, puts them in a key, and has its buttons built from those
 * same facts. The pinned list has no such key and is put together on each call. Both make their
 * icon buttons through one helper, which applies the interface scale and the tooltip.
 */
#include "tollix/src/app/sidebar/explorer_sections.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace sidebar {
namespace {

using tollix_app::Element, tollix_app::Workbench, tollix_app::WorkbenchMessage;
using toolkit::Length, toolkit::Padding;
namespace message = tollix_app::message;

constexpr icons::Icon kNewFile = 10;
constexpr icons::Icon kNewFolder = 11;
constexpr icons::Icon kRename = 16;
constexpr icons::Icon kDelete = 17;
constexpr icons::Icon kPin = 6;
constexpr icons::Icon kPinned = 7;
constexpr icons::Icon kRefresh = 18;
constexpr icons::Icon kAttachFolder = 19;
constexpr icons::Icon kDetachFolder = 20;
constexpr icons::Icon kFolder = 24;
constexpr icons::Icon kMoveUp = 41;
constexpr icons::Icon kMoveDown = 42;
constexpr icons::Icon kUnpin = 45;

using Maybe = std::optional<WorkbenchMessage>;

// A button without a message stands for a disabled action, so an action that does not apply keeps
// its place in the bar and its neighbours do not shift.
Maybe when(bool enabled, WorkbenchMessage m) {
  return enabled ? Maybe(std::move(m)) : std::nullopt;
}

Element tipped(const Workbench& wb, icons::Icon icon, Maybe m, theme::Color color, std::string tip,
               toolkit::TooltipPosition position) {
  const float s = tollix_app::ui_scale(wb.text_size);
  return ui::with_tooltip(ui::icon_button(icon, std::move(m), color, s), std::move(tip), wb.theme,
                          position);
}

// The Explorer row the actions work on: one below the roots.
const tree_list::TreeRow* selected_row(const Workbench& wb) {
  if (!wb.explorer_tree) return nullptr;
  const tree_list::TreeList& tree = *wb.explorer_tree;
  // The bounds test has to come first, since the selection is only an index: with 3 rows a
  // selection of 3 gives null here instead of reading past the end. Depth 0 is a root, so Rename,
  // Delete and Pin are not offered for one.
  if (tree.selected >= tree.rows.size() || tree.rows[tree.selected].depth == 0) return nullptr;
  return &tree.rows[tree.selected];
}

// Pinned as the pin key files it: under the project folder when the row lies inside it.
bool is_pinned(const Workbench& wb, const tree_list::TreeRow& row) {
  // Without a project there is no folder to build the target against, so no row counts as pinned.
  if (!wb.project) return false;
  const bookmarks::BookmarkTarget target = bookmarks::target_for_path(
      bookmarks::kProjectRoot, wb.project->folder, std::filesystem::path(row.path));
  return bookmarks::find_by_target(wb.bookmarks, target).has_value();
}

}  // namespace

toolkit::Text row_label(std::string text, float size, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .size(size)
                       .line_height(1.3f)
                       .color(theme::to_toolkit(color))
                       .no_wrap());
}

namespace {

// Takes the three facts as arguments, so that what is drawn agrees with the key they went into.
// Anything further this function comes to read from the workbench must go into the key in
// action_bar too, or the bar keeps its old look after a change.
Element action_bar_built(const Workbench& wb, bool has_row, bool pinned, bool attached) {
  const theme::Color accent = wb.theme.accent;
  const auto below = toolkit::TooltipPosition::Bottom;
  auto bar = toolkit::wrap_row<WorkbenchMessage>().spacing(2).line_spacing(2);
  bar.push(tipped(wb, kNewFile, message::NewExplorerFile{}, accent, "New File", below));
  bar.push(tipped(wb, kNewFolder, message::NewExplorerFolder{}, accent, "New Folder", below));
  bar.push(
      tipped(wb, kRename, when(has_row, message::RenameExplorerEntry{}), accent, "Rename", below));
  bar.push(
      tipped(wb, kDelete, when(has_row, message::DeleteExplorerEntry{}), accent, "Delete", below));
  bar.push(tipped(wb, pinned ? kPinned : kPin, when(has_row, message::TogglePin{}), accent,
                  pinned ? "Unpin" : "Pin to this project", below));
  bar.push(tipped(wb, kRefresh, message::RefreshExplorer{}, accent, "Refresh", below));
  bar.push(toolkit::horizontal_space(8));
  bar.push(tipped(wb, kAttachFolder, message::ExplorerFolders{tollix_app::folder_request::Add{}},
                  accent, "Add Folder to Explorer", below));
  // Depends on `attached` and not on `has_row`, so it can be offered while the row actions to its
  // left are off.
  bar.push(tipped(wb, kDetachFolder,
                  when(attached, message::ExplorerFolders{tollix_app::folder_request::Remove{}}),
                  accent, "Remove Folder from Explorer", below));
  return Element(toolkit::container(std::move(bar).width(Length::fill()))
                     .width(Length::fill())
                     .padding(Padding::symmetric(2, 6)));
}

}  // namespace

// Kept with its layout while what its buttons show stays: the theme, the scale, and whether
// the selected row takes the row actions, is pinned, or is an attached folder.
Element action_bar(const Workbench& wb) {
  const tree_list::TreeRow* selected = selected_row(wb);
  const bool has_row = selected != nullptr;
  // The null test guards the dereference after it.
  const bool pinned = has_row && is_pinned(wb, *selected);
  const bool attached = explorer_folders::selected_attached_root(wb).has_value();
  editor_render::KeyWriter key;
  key.put(editor_render::theme_serial(wb.theme)).put(tollix_app::ui_scale(wb.text_size));
  key.put(has_row).put(pinned).put(attached);
  const toolkit::Sizing sizing{Length::fill(), Length::shrink()};
  // The three facts are copied because they are locals of this call; the workbench is held by
  // reference and has to outlive the builder.
  return toolkit::lazy<WorkbenchMessage>(key.take(), sizing, [&wb, has_row, pinned, attached] {
    return action_bar_built(wb, has_row, pinned, attached);
  });
}

std::optional<Element> pinned_section(const Workbench& wb) {
  if (wb.bookmarks.entries.empty()) return std::nullopt;
  const float s = tollix_app::ui_scale(wb.text_size);
  const theme::ResolvedTheme& th = wb.theme;
  const bookmarks::RootLookup roots = explorer_files::pinned_roots(wb);
  // Runs parallel to the entries: texts[i] is the line for entry i, which is why the loop below
  // stops at the shorter of the two.
  const std::vector<std::string> texts = bookmarks::list_rows(wb.bookmarks, roots);
  const auto left = toolkit::TooltipPosition::Left;

  auto section = toolkit::column<WorkbenchMessage>().width(Length::fill());
  section.push(toolkit::container(row_label("PINNED", 0.75f * wb.text_size, th.muted))
                   .padding(Padding::symmetric(2, 8)));
  for (std::size_t i = 0; i < wb.bookmarks.entries.size() && i < texts.size(); ++i) {
    const bookmarks::Bookmark& entry = wb.bookmarks.entries[i];
    const bool chosen = i == wb.selected_bookmark;
    // An entry that resolves to no path stays in the list, so it can still be moved or unpinned.
    const bool reachable = bookmarks::resolve(entry, roots).has_value();
    // Unreachable wins over chosen: such an entry is muted even when selected, and only the
    // background added below shows the selection.
    const theme::Color color = !reachable ? th.muted : chosen ? th.accent : th.fg;
    const icons::Icon icon =
        entry.kind == bookmarks::BookmarkKind::Folder ? kFolder : icons::file_icon(texts[i]);
    auto line = toolkit::row<WorkbenchMessage>(icons::icon(icon, wb.text_size, color),
                                               row_label(texts[i], wb.text_size, color))
                    .spacing(4 * s)
                    .align(toolkit::Alignment::Center);
    auto box = toolkit::container(std::move(line))
                   .width(Length::fill())
                   .padding(Padding::symmetric(1, 8))
                   .clip();
    if (chosen) box = std::move(box).background(theme::to_toolkit(th.selection));
    // The pressable part ends before the three buttons, which are its siblings in the row, so
    // pressing one of them does not open the entry as well.
    auto pressable = toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                         .on_press(message::OpenPinned{i})
                         .on_double_click(message::OpenPinnedNailed{i})
                         .interaction(toolkit::Interaction::Pointer);
    // Moving and unpinning name the entry by its id, while opening uses the index in the list as
    // drawn. Both arrows are offered on every row, the first and last included, so what a move
    // past an end does is left to the handler.
    section.push(
        toolkit::row<WorkbenchMessage>()
            .push(std::move(pressable))
            .push(tipped(wb, kMoveUp, message::MovePinned{entry.id, -1}, th.muted, "Move up", left))
            .push(tipped(wb, kMoveDown, message::MovePinned{entry.id, +1}, th.muted, "Move down",
                         left))
            .push(tipped(wb, kUnpin, message::Unpin{entry.id}, th.danger,
                         "Unpin \u2014 the file stays", left))
            .width(Length::fill())
            .align(toolkit::Alignment::Center));
  }
  return Element(std::move(section));
}

}  // namespace sidebar
