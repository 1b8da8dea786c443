/*
 * Turns the workbench's state into the sidebar: the tab strip, what the shown tab adds under it,
 * and a scrolling list of that tab's tree. Nothing is changed while drawing; input leaves as
 * messages, in which a row is named by its index in the tree drawn. The strip and the windowed
 * rows are kept between frames by key, so whatever their builders read must also be in the key.
 * While a name prompt is open in the Explorer, the list is split at the prompt's row: the part
 * above is built outright, the part below only where it shows.
 */
#include "tollix/src/app/sidebar/sidebar_view.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/sidebar/explorer_sections.hpp"
#include "tollix/src/app/sidebar/sidebar_tabs.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/windowed_column.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-editor/src/workspace/scroll_into_view.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/src/unicode.hpp"

namespace sidebar {
namespace {

using tollix_app::Element;
using tollix_app::NamePrompt;
using tollix_app::NamePromptKind;
using tollix_app::SidebarPanel;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
using toolkit::Padding;
namespace message = tollix_app::message;

constexpr icons::Icon kCollapsed = 22;
constexpr icons::Icon kExpanded = 23;
// Shared by the rows, the name field and rows_width, so that the measured width follows the drawn
// indent.
constexpr float kIndent = 12;
constexpr float kTabStep = 240;
constexpr const char* kTreeEdit = "tollix-tree-edit";

// The folder chevron's width, and the space a leaf keeps in its place.
float marker_width(const Workbench& wb) {
  return std::max(wb.cell_width, 10.0f);
}

// Counts characters, not bytes, and takes each as one cell wide: with cells of 8 a three-character
// name measures 24, even if one of its characters takes two bytes.
float text_width(const Workbench& wb, std::string_view text) {
  return wb.cell_width * static_cast<float>(zqm::unicode::count_chars(text));
}

// Hands out a reference to the workbench's own tree, not a copy, because the row builders in
// rows_view go on pointing into it after that function has returned.
const std::optional<tree_list::TreeList>& shown_tree(const Workbench& wb) {
  switch (wb.sidebar_panel) {
    case SidebarPanel::Docs:
      return wb.docs_tree;
    case SidebarPanel::Outline:
      return wb.outline_tree;
    case SidebarPanel::Explorer:
      break;
  }
  return wb.explorer_tree;
}

// A wheel over the tab strip moves it sideways; a line is 60 pixels.
WorkbenchMessage tab_wheel(toolkit::ScrollDelta delta) {
  // Both axes are added, so an ordinary vertical wheel moves the strip too.
  const float travel = delta.x + delta.y;
  const float pixels = delta.unit == toolkit::ScrollDelta::Unit::Pixels ? travel : 60 * travel;
  // The sign is turned round: a line delta of -1 becomes 60 * -1 = -60 and is sent as +60, the
  // same direction as the right arrow's +240.
  return message::ScrollSidebarTabs{-pixels};
}

Element tab(const Workbench& wb, std::string name, SidebarPanel panel, float s) {
  const bool shown = wb.sidebar_panel == panel;
  const theme::ResolvedTheme& th = wb.theme;
  // The border has no width and no colour; it is there for its radius, which rounds the background
  // the shown tab gets below.
  auto box = toolkit::container(row_label(std::move(name), 16 * s, shown ? th.accent : th.muted))
                 .padding(Padding::symmetric(4 * s, 10 * s))
                 .border({toolkit::Color::transparent(), 0, toolkit::Radius::all(4)});
  // Only the shown tab carries this id, and reveal_shown_tab finds the tab to bring into view by
  // it.
  if (shown) box = std::move(box).background(theme::to_toolkit(th.surface_2)).id(kShownTab);
  return Element(toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                     .on_press(message::ShowSidebarPanel{static_cast<std::uint8_t>(panel)})
                     .interaction(toolkit::Interaction::Pointer));
}

Element header_built(const Workbench& wb, float s) {
  auto tabs = toolkit::row<WorkbenchMessage>()
                  .push(tab(wb, "Explorer", SidebarPanel::Explorer, s))
                  .push(tab(wb, "Docs", SidebarPanel::Docs, s))
                  .push(tab(wb, "Outline", SidebarPanel::Outline, s))
                  .spacing(8 * s)
                  .padding(Padding::symmetric(4 * s, 0));
  auto strip = toolkit::scrollable<WorkbenchMessage>(std::move(tabs))
                   .id(kTabStrip)
                   .horizontal()
                   .width(Length::fill());
  // Only the strip is wrapped, so the wheel over the two arrow buttons is not turned into a tab
  // scroll.
  auto wheel = toolkit::mouse_area<WorkbenchMessage>(std::move(strip)).on_scroll(tab_wheel);
  return Element(
      toolkit::row<WorkbenchMessage>()
          .push(std::move(wheel))
          .push(
              ui::text_button("\u2039", message::ScrollSidebarTabs{-kTabStep}, wb.theme.accent, s))
          .push(ui::text_button("\u203a", message::ScrollSidebarTabs{kTabStep}, wb.theme.accent, s))
          .padding(Padding::symmetric(0, 8 * s))
          .align(toolkit::Alignment::Center)
          .width(Length::fill()));
}

// The tab strip, kept with its layout and its scroll while the panel shown, the theme and the
// scale stay.
Element header(const Workbench& wb, float s) {
  editor_render::KeyWriter key;
  key.put(editor_render::theme_serial(wb.theme)).put(s).put(wb.sidebar_panel);
  const toolkit::Sizing sizing{Length::fill(), Length::shrink()};
  return toolkit::lazy<WorkbenchMessage>(key.take(), sizing,
                                         [&wb, s] { return header_built(wb, s); });
}

// list_area uses this both when the tab has no tree and when its tree has no rows, so a text has
// to suit either case.
std::string empty_text(const Workbench& wb) {
  switch (wb.sidebar_panel) {
    case SidebarPanel::Docs:
      return docs_empty_text(wb.docs_search);
    case SidebarPanel::Outline:
      return outline_empty_text(wb.outline_state);
    case SidebarPanel::Explorer:
      break;
  }
  return "No files.";
}

// The tint of a row, strongest first: the drop target of a drag, the selection (fainter while
// the keyboard is elsewhere), the row under the pointer.
std::optional<theme::Color> row_tint(const Workbench& wb, const tree_list::TreeList& tree,
                                     std::size_t i) {
  const theme::ResolvedTheme& th = wb.theme;
  const tree_list::TreeRow& row = tree.rows[i];
  // The drop target is held as a path, not an index, so it is matched by comparing path
  // components.
  if (wb.explorer_drag && wb.explorer_drag->drop_target &&
      paths::same_components(std::filesystem::path(row.path), *wb.explorer_drag->drop_target)) {
    return view_styles::with_alpha(th.accent_2, 0.3f);
  }
  // The selection is tested before the pointer's marker, so moving the pointer over the selected
  // row leaves its tint as it is.
  if (i == tree.selected)
    return view_styles::with_alpha(th.accent, wb.sidebar_has_keyboard ? 0.18f : 0.12f);
  if (wb.explorer_drop_marker == i) return view_styles::with_alpha(th.accent, 0.1f);
  return std::nullopt;
}

Element tree_row(const Workbench& wb, const tree_list::TreeList& tree, std::size_t i) {
  const theme::ResolvedTheme& th = wb.theme;
  const tree_list::TreeRow& row = tree.rows[i];
  const float marker = marker_width(wb);
  auto line = toolkit::row<WorkbenchMessage>()
                  .push(toolkit::horizontal_space(static_cast<float>(row.depth) * kIndent))
                  .spacing(4)
                  .align(toolkit::Alignment::Center);
  if (row.is_folder) {
    line.push(icons::icon(row.is_expanded ? kExpanded : kCollapsed, marker, th.accent_2));
  } else {
    // A leaf keeps the chevron's width empty, so labels at one depth line up whether or not they
    // belong to folders.
    line.push(toolkit::horizontal_space(marker));
  }
  // A leaf at the top is an Explorer root that is not there.
  const theme::Color color = row.is_folder ? th.accent_2 : row.depth > 0 ? th.fg : th.muted;
  line.push(row_label(row.label, wb.text_size, color));
  // The fixed height must equal the one rows_view gives the windowed column, which works out
  // places from it for rows that are not built.
  auto box = toolkit::container(std::move(line))
                 .width(Length::fill())
                 .height(Length::fixed(wb.line_height))
                 .padding(Padding::symmetric(0, 2))
                 .center_y();
  if (auto tint = row_tint(wb, tree, i)) box = std::move(box).background(theme::to_toolkit(*tint));
  auto area = toolkit::mouse_area<WorkbenchMessage>(std::move(box))
                  .on_press(message::SidebarRowPressed{i})
                  .on_enter(message::SidebarRowEntered{i})
                  .on_exit(message::SidebarRowLeft{i})
                  .interaction(toolkit::Interaction::Pointer);
  const bool leaf = !row.is_folder;
  // In the Explorer a leaf below the roots takes a double click and a middle press; in Docs a leaf
  // at any depth takes the middle press alone. Folders, missing roots and the Outline's rows
  // answer only the plain press.
  if (wb.sidebar_panel == SidebarPanel::Explorer && leaf && row.depth > 0) {
    area = std::move(area)
               .on_double_click(message::SidebarRowDoubleClicked{i})
               .on_middle_press(message::SidebarRowMiddleClicked{i});
  } else if (wb.sidebar_panel == SidebarPanel::Docs && leaf) {
    area = std::move(area).on_middle_press(message::SidebarRowMiddleClicked{i});
  }
  return Element(std::move(area));
}

bool names(const tree_list::TreeRow& row, const std::filesystem::path& path) {
  return paths::same_components(std::filesystem::path(row.path), path);
}

// A row's key: everything it is drawn from, so that a row kept from the last frame is drawn
// again only when it changed.
void put_row_key(std::string& key, const Workbench& wb, const tree_list::TreeList& tree,
                 std::size_t i) {
  const tree_list::TreeRow& row = tree.rows[i];
  // The tint sums up the drag, the selection, the keyboard focus and the pointer, so a pointer
  // move redraws just the rows whose tint it changes. Whether there is a tint goes in beside the
  // colour, to tell no tint from a default colour.
  const std::optional<theme::Color> tint = row_tint(wb, tree, i);
  editor_render::KeyWriter w;
  // The index belongs in the key because the row's messages carry it: a row that has moved must be
  // rebuilt even if it looks the same.
  w.put(editor_render::theme_serial(wb.theme))
      .put(wb.text_size)
      .put(wb.cell_width)
      .put(wb.line_height)
      .put(wb.sidebar_panel)
      .put(i)
      .put(row.depth)
      .put(row.is_folder)
      .put(row.is_expanded)
      .put(tint.has_value())
      .put(tint.value_or(theme::Color{}));
  // Replaces whatever the buffer held. The label comes last, so its varying length cannot be
  // confused with a field after it.
  key = w.take();
  key.append(row.label);
}

// Rows built above and below those on show; a scroll lays the list out again.
constexpr std::size_t kRowsBeyondView = 4;

// Every row built, the name field among them or after them: kept for a field whose row is not
// listed, which stands below the last row.
Element every_row(const Workbench& wb, const tree_list::TreeList& tree, const NamePrompt* edit,
                  float width) {
  // The same padding the windowed list ends up with, 8 above and below and 6 at the sides, so rows
  // keep their place when rows_view switches to this form.
  auto column = toolkit::column<WorkbenchMessage>()
                    .padding(Padding::symmetric(8, 6))
                    .width(Length::fixed(width));
  for (std::size_t i = 0; i < tree.rows.size(); ++i) column.push(tree_row(wb, tree, i));
  if (edit != nullptr) column.push(tree_name_editor(wb, *edit, kIndent));
  return Element(std::move(column));
}

Element rows_view(const Workbench& wb, const tree_list::TreeList& tree) {
  // The prompt's path belongs to the Explorer's tree, so the prompt is ignored while another tab
  // is shown.
  const NamePrompt* edit =
      wb.sidebar_panel == SidebarPanel::Explorer && wb.explorer_edit ? &*wb.explorer_edit : nullptr;
  const float width = rows_width(wb, tree);
  // The rows down to the name field's place are built whole above it; the rows after it are
  // built only where the list shows them.
  std::size_t first_windowed = 0;
  std::vector<Element> head;
  // The space above the first row is an item of the head, which is why the container at the end
  // has no top padding.
  head.push_back(Element(toolkit::vertical_space(8)));
  if (edit != nullptr) {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < tree.rows.size() && !at; ++i)
      if (names(tree.rows[i], edit->path)) at = i;
    // The field takes the keys while it is open, so it stays in sight even when its row is not
    // listed (a folder that went away meanwhile).
    if (!at) return every_row(wb, tree, edit, width);
    for (std::size_t i = 0; i < *at; ++i) head.push_back(tree_row(wb, tree, i));
    const float indent = static_cast<float>(tree.rows[*at].depth) * kIndent;
    // A rename puts the field in place of its row; a new file or folder keeps the row and puts the
    // field one level deeper. With the prompt at row 5 of depth 2, rows 0 to 4 come first, then
    // either the field at indent 24, or row 5 and the field at indent 36.
    if (edit->kind == NamePromptKind::Rename) {
      head.push_back(tree_name_editor(wb, *edit, indent));
    } else {
      head.push_back(tree_row(wb, tree, *at));
      head.push_back(tree_name_editor(wb, *edit, indent + kIndent));
    }
    // The prompt's row is already drawn or replaced, so it must not appear again: with 10 rows and
    // the prompt at row 5, the window starts at row 6 and holds 4.
    first_windowed = *at + 1;
  }
  // Built while the list is laid out, which the host does only on the tree built for the
  // current state, so the rows may point into it.
  const toolkit::Sizing sizing{Length::fill(), Length::fixed(wb.line_height)};
  auto column = toolkit::windowed_column<WorkbenchMessage>(
      std::move(head),
      {.count = tree.rows.size() - first_windowed,
       .height = wb.line_height,
       .spacing = 0,
       .margin = kRowsBeyondView},
      [&wb, &tree, first_windowed](std::size_t i, std::string& key) {
        // The column counts its rows from 0, so the offset has to be added both here and in the
        // builder; otherwise keys and press messages would name rows of the head.
        put_row_key(key, wb, tree, first_windowed + i);
      },
      [&wb, &tree, first_windowed, sizing](std::size_t i, toolkit::LazyKey key) {
        return toolkit::lazy<WorkbenchMessage>(
            std::move(key), sizing,
            [&wb, &tree, first_windowed, i] { return tree_row(wb, tree, first_windowed + i); });
      },
      Length::fixed(std::max(0.0f, width - 12)));
  // The 12 taken off the column's width makes room for this container's 6 on either side.
  return Element(toolkit::container(std::move(column))
                     .padding(Padding{0, 6, 8, 6})
                     .width(Length::fixed(width)));
}

Element list_area(const Workbench& wb) {
  const auto& tree = shown_tree(wb);
  const bool blank = !tree || tree->rows.empty();
  Element content =
      blank ? Element(toolkit::container(row_label(empty_text(wb), wb.text_size, wb.theme.muted))
                          .padding(8))
            : rows_view(wb, *tree);
  // Worked out once and captured by value, so the style function does not depend on the theme
  // reference later.
  const theme::ScrollbarColors bars = theme::scrollbar_colors(wb.theme.fg, wb.theme.accent);
  // Scrolls both ways because labels never wrap and rows_width may come out wider than the
  // sidebar.
  return Element(toolkit::scrollable<WorkbenchMessage>(std::move(content))
                     .direction(toolkit::ScrollDirection::Both)
                     .scrollbar(toolkit::Scrollbar{6, 1, 6})
                     .style([bars](toolkit::ScrollableStatus status) {
                       return theme::pane_scrollbar_style(bars, status);
                     })
                     .width(Length::fill())
                     .height(Length::fill()));
}

WorkbenchMessage name_typed(std::string text) {
  return message::NamePromptEdited{std::move(text)};
}

}  // namespace

float rows_width(const Workbench& wb, const tree_list::TreeList& tree) {
  // The widest row of those listed, from the longest label at each depth: the same as the
  // largest depth x 12 + the label's width over the rows.
  float widest = 0;
  const LabelExtents extents = tree_extents(tree);
  for (std::size_t depth = 0; depth < extents.longest_at_depth.size(); ++depth) {
    const std::optional<std::size_t> chars = extents.longest_at_depth[depth];
    // No listed row lies at this depth, so it adds nothing to the width.
    if (!chars) continue;
    // With cells of 8, a longest label of 10 characters at depth 2 needs 2 * 12 + 80 = 104.
    widest = std::max(
        widest, static_cast<float>(depth) * kIndent + wb.cell_width * static_cast<float>(*chars));
  }
  // The typed name and its error count as well, so the list can widen while the user types.
  if (wb.explorer_edit && wb.sidebar_panel == SidebarPanel::Explorer) {
    const NamePrompt& edit = *wb.explorer_edit;
    widest = std::max(
        {widest, text_width(wb, edit.name), edit.error ? text_width(wb, *edit.error) : 0.0f});
  }
  const float content = widest + marker_width(wb) + 56;
  // Never narrower than the sidebar less 8, so that row tints reach across it; the inner maximum
  // keeps a very narrow sidebar from giving a negative width. A widest row of 104 with a marker of
  // 10 gives 170, which a sidebar 300 wide raises to 292.
  return std::max(content, std::max(0.0f, wb.sidebar_width - 8));
}

Element tree_name_editor(const Workbench& wb, const NamePrompt& edit, float indent) {
  const std::string placeholder =
      edit.kind == NamePromptKind::NewFolder ? "New folder name" : "New file name";
  // Submitting carries no text, so the name has to reach the workbench through the edits sent
  // before it.
  auto input = toolkit::text_input<WorkbenchMessage>(placeholder, edit.name)
                   .id(kTreeEdit)
                   .size(wb.text_size)
                   .padding(Padding::symmetric(0, 4))
                   .style(view_styles::text_field(wb.theme, wb.theme.bg))
                   .on_input(name_typed)
                   .on_submit(message::SubmitNamePrompt{});
  auto field = toolkit::column<WorkbenchMessage>().width(Length::fill());
  field.push(toolkit::row<WorkbenchMessage>()
                 .push(toolkit::horizontal_space(indent))
                 .push(std::move(input))
                 .width(Length::fill()));
  // The field stands outside the windowed rows, so it may grow by this line without upsetting
  // their fixed height.
  if (edit.error) {
    field.push(toolkit::row<WorkbenchMessage>()
                   .push(toolkit::horizontal_space(indent))
                   .push(row_label(*edit.error, 0.85f * wb.text_size, wb.theme.danger)));
  }
  return Element(std::move(field));
}

Element sidebar_view(const Workbench& wb) {
  const float s = tollix_app::ui_scale(wb.text_size);
  auto body = toolkit::column<WorkbenchMessage>().push(header(wb, s));
  if (wb.sidebar_panel == SidebarPanel::Explorer && wb.project) {
    body.push(action_bar(wb));
    if (auto pinned = pinned_section(wb)) body.push(std::move(*pinned));
  }
  if (wb.sidebar_panel == SidebarPanel::Docs) {
    body.push(docs_search_row(wb.theme, s, wb.docs_search));
    // Until the NDK's pages are in, the list and its search hold the built-in documents only.
    if (docs::ndk_autodocs_loading(wb)) {
      body.push(toolkit::container(
                    row_label(std::string(kNdkLoadingText), 0.85f * wb.text_size, wb.theme.muted))
                    .padding(Padding::symmetric(2 * s, 8 * s)));
    }
  }
  // The list asks for all the height, so it gets what the parts above leave and scrolls within
  // that.
  body.push(list_area(wb));
  return Element(toolkit::container(std::move(body).width(Length::fill()).height(Length::fill()))
                     .width(Length::fixed(wb.sidebar_width))
                     .height(Length::fill())
                     .background(theme::to_toolkit(wb.theme.surface))
                     .clip());
}

// Relies on the ids set in header_built and tab: the tab brought into view is the one that carries
// kShownTab in the built view.
tollix_app::Task reveal_shown_tab() {
  return toolkit::task::operate_silently<WorkbenchMessage>(
      [] { return std::make_unique<editor_app::ScrollIntoView>(kTabStrip, kShownTab); });
}

}  // namespace sidebar

namespace tollix_app::arms {

// The tab strip's arrows and the wheel over it scroll it sideways.
Task handle(Workbench&, message::ScrollSidebarTabs& m) {
  // Moves by an amount relative to the present offset. That offset is kept by the strip's widget
  // and not by the workbench, which is why the workbench goes unused here.
  return toolkit::task::scroll_by<WorkbenchMessage>(sidebar::kTabStrip,
                                                    toolkit::Vector{m.amount, 0});
}

}  // namespace tollix_app::arms
