/*
 * Turns the source control state into the elements of the panel's body and into its one-line
 * summary, changing nothing itself: a press yields a WorkbenchMessage that asks for a git job, a
 * mark or an editor action. source_control_body stacks the toolbar, the editor's comparison and
 * the two lists of changed files. Each list builds its rows only while they are near the visible
 * part, and keeps a built row for as long as its key stays equal. The row closures point into the
 * workbench and the shared lists, so both must outlive the layout of the tree.
 */
#include "tollix/src/app/source_control/source_control_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/src/windowed_column.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-editor/src/sidebar/change_rows.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace bottom_panel {

// Named after the file: in a unity batch its helpers meet other sources' own.
namespace source_control_view {

using source_control::GitList;
using source_control::StatusEntry;
using toolkit::Length;
using toolkit::Padding;
using toolkit::TooltipPosition;
namespace git_job = source_control::git_job;
namespace message = tollix_app::message;
namespace em = editor_app::message;

// The line height is a multiple of the size: text of 12 * s takes 15.6 * s, which fits the list
// rows' fixed height of 20 * s.
toolkit::Text mono(std::string text, float size, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .font(toolkit::Font::monospace())
                       .size(size)
                       .line_height(1.3f)
                       .color(theme::to_toolkit(color)));
}

// Returns the mouse area itself and not an Element, so that the rows can still add a double click
// to it.
template <class Content>
toolkit::MouseArea<WorkbenchMessage> clickable(Content&& content, WorkbenchMessage message) {
  return std::move(toolkit::mouse_area<WorkbenchMessage>(std::forward<Content>(content))
                       .on_press(std::move(message))
                       .interaction(toolkit::Interaction::Pointer));
}

// Between the body's parts and between the rows of a list.
constexpr float kBodySpacing = 2;

// The panel has no access of its own to change the editor; a comparison action travels as a
// workbench message with the editor's message inside.
WorkbenchMessage to_editor(editor_app::EditorMessage m) {
  return WorkbenchMessage{message::Editor{std::move(m)}};
}

WorkbenchMessage run(source_control::GitJob job) {
  return WorkbenchMessage{message::RunGitJob{std::move(job)}};
}

// Both sides changed the file, or one side deleted what the other changed: git leaves it
// unmerged, and neither letter alone says what happened.
bool unmerged(const StatusEntry& entry) {
  // A "U" on either side is enough, as in "UU" or "DU"; without one only the pairs "AA" and "DD"
  // count. "AD", a file added and then deleted in the working tree, is not unmerged.
  const char x = entry.index_letter, y = entry.worktree_letter;
  return x == 'U' || y == 'U' || (x == 'A' && y == 'A') || (x == 'D' && y == 'D');
}

// Discarding a file git has no committed version of takes the file itself away: an untracked
// one, and one added to the index only (its letters "A" and "M" while edited since).
bool removes_file(const StatusEntry& entry) {
  // The unmerged test is needed because "AA" and "AU" begin with "A" too: "AM" gives true, "AA"
  // gives false.
  return (entry.index_letter == '?' || entry.index_letter == 'A') && !unmerged(entry);
}

// The order of the tests matters. Unmerged entries become "!" first, so a "U" on show means
// untracked and not git's own "U". "AM" then shows "A" in the staged list and "M" in the other.
char shown_letter(const StatusEntry& entry, GitList list) {
  if (unmerged(entry)) return '!';
  if (entry.index_letter == '?') return 'U';
  return list == GitList::Staged ? entry.index_letter : entry.worktree_letter;
}

// Takes the letter from shown_letter, not git's, so "U" here is an untracked file. "M" and the "!"
// of an unmerged file fall to the plain text colour.
theme::Color letter_color(const theme::ResolvedTheme& th, char letter) {
  switch (letter) {
    case 'A':
    case 'C':
    case 'R':
      return th.ok;
    case 'D':
      return th.danger;
    case 'U':
      return th.accent_3;
    default:
      return th.fg;
  }
}

std::size_t marked_in(const source_control::SourceControl& control, GitList list) {
  return static_cast<std::size_t>(std::ranges::count_if(
      control.marks, [list](const auto& mark) { return mark.first == list; }));
}

// A blank message cannot be committed; the field's Enter still asks, and the job says why not.
bool blank(std::string_view text) {
  // The bytes are taken as unsigned char because isspace is undefined for negative values, which
  // bytes of UTF-8 text can be. An empty text counts as blank.
  return std::ranges::all_of(text, [](unsigned char c) { return std::isspace(c) != 0; });
}

Element commit_row(const tollix_app::Workbench& wb, bool idle, bool any_staged, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  const std::string& text = wb.source_control.commit_message;
  // Each keystroke comes back as a message that carries the whole text, and the field is drawn
  // from the state on the next pass. Enter commits the text as it stood when this view was built.
  auto field = toolkit::text_input<WorkbenchMessage>("Commit message", text)
                   .id("tollix-commit-message")
                   .font(toolkit::Font::monospace())
                   .size(12 * s)
                   .padding(Padding::symmetric(2, 6))
                   .style(view_styles::text_field(th, th.surface))
                   .width(Length::fill())
                   .on_input([](std::string typed) {
                     return WorkbenchMessage{message::CommitMessageEdited{std::move(typed)}};
                   })
                   .on_submit(run(git_job::Commit{text}));
  // Gates the button alone. A commit sent with Enter goes out regardless; start_job drops it while
  // another job is running.
  const bool enabled = idle && any_staged && !blank(text);
  auto button =
      ui::inset_text("Commit", th.accent, s)
          .on_press_maybe(enabled ? std::optional(run(git_job::Commit{text})) : std::nullopt);
  return Element(toolkit::row<WorkbenchMessage>(std::move(field), std::move(button))
                     .spacing(6)
                     .align(toolkit::Alignment::Center)
                     .width(Length::fill()));
}

Element toolbar(const tollix_app::Workbench& wb, bool any_staged, float s) {
  const theme::ResolvedTheme& th = wb.theme;
  const source_control::SourceControl& control = wb.source_control;
  // While a job runs the git buttons lose their press, which matches start_job: it would refuse
  // them anyway.
  const bool idle = !control.running;
  const float size = wb.text_size;
  auto buttons = toolkit::row<WorkbenchMessage>().spacing(2).align(toolkit::Alignment::Center);
  buttons.push(toolbar_button(th, size, "\u21bb", "Refresh", run(git_job::Refresh{}), idle));
  // Stage looks at the marks of the Unstaged list and Unstage at those of the Staged one, the same
  // choice start_job makes when it collects the paths.
  buttons.push(toolbar_button(th, size, "+", "Stage the marked files", run(git_job::Stage{}),
                              idle && marked_in(control, GitList::Unstaged) > 0));
  buttons.push(toolbar_button(th, size, "\u2212", "Unstage the marked files",
                              run(git_job::Unstage{}),
                              idle && marked_in(control, GitList::Staged) > 0));
  buttons.push(
      toolbar_button(th, size, "\u2193", "Pull (fast-forward only)", run(git_job::Pull{}), idle));
  buttons.push(toolbar_button(th, size, "\u2191", "Push", run(git_job::Push{}), idle));
  // Enabled at all times, since it opens a comparison in the editor and starts no git job.
  buttons.push(toolbar_button(th, size, "\u21c4", "Compare Against\u2026",
                              to_editor(em::StartCompare{}), true));
  return Element(
      toolkit::row<WorkbenchMessage>(std::move(buttons), commit_row(wb, idle, any_staged, s))
          .spacing(12)
          .align(toolkit::Alignment::Center)
          .width(Length::fill()));
}

// The editor's open comparison, while it has one and can name its baseline.
std::optional<Element> comparison_block(const tollix_app::Workbench& wb, float s) {
  // Dereferenced without a test: the workbench must have an editor whenever this body is built.
  const editor_app::EditorApp& editor = *wb.editor;
  const std::optional<std::string> baseline = editor_app::comparison_baseline(editor);
  if (!baseline || !editor.comparison) return std::nullopt;
  const theme::ResolvedTheme& th = wb.theme;
  const std::vector<comparison::ChangeRow> rows =
      comparison::change_rows(editor.comparison->changes);
  const std::optional<std::string>& selected = editor.comparison->selected;

  auto block = toolkit::column<WorkbenchMessage>().spacing(2);
  block.push(toolkit::row<WorkbenchMessage>(
                 mono("Comparison (" + std::to_string(rows.size()) + ")", 12 * s, th.muted),
                 icon_action(th, wb.text_size, "\u21bb", "Re-scan this comparison",
                             to_editor(em::RescanComparison{})),
                 icon_action(th, wb.text_size, "\u00d7", "Close this comparison",
                             to_editor(em::CloseComparison{})))
                 .align(toolkit::Alignment::Center));
  block.push(mono(*baseline, 12 * s, th.accent));
  if (rows.empty()) block.push(mono("Nothing differs against this baseline.", 12 * s, th.muted));
  for (const comparison::ChangeRow& row : rows) {
    std::string shown = row.text + "  " + std::string(row.kind_label);
    if (row.unsaved) shown += " (unsaved)";
    const bool is_selected = selected && paths::same_components(row.path, *selected);
    // The first case that holds wins. A selected row takes the background colour for its text
    // because the box behind it is filled with the accent; an unreadable file outranks an unsaved
    // one.
    const theme::Color colour = is_selected      ? th.bg
                                : row.unreadable ? th.danger
                                : row.unsaved    ? th.accent_3
                                                 : th.fg;
    auto box = toolkit::container(mono(std::move(shown), 12 * s, colour))
                   .width(Length::fill())
                   .padding(Padding::symmetric(1, 5));
    if (is_selected) box = std::move(box).background(theme::to_toolkit(th.accent));
    // ChangesOpenSelected names no row, so the double click relies on the press having selected
    // this one.
    block.push(clickable(std::move(box), to_editor(em::ChangesSelect{row.path}))
                   .on_double_click(to_editor(em::ChangesOpenSelected{})));
  }
  return Element(std::move(block));
}

using Places = std::vector<std::uint32_t>;

// Everything a file row is drawn from: a row whose key stays is kept as it was built.
void put_row_key(std::string& key, const tollix_app::Workbench& wb, const StatusEntry& entry,
                 GitList list) {
  // Whatever status_entry_row comes to read must be put here too, or a kept row goes on showing
  // the old value. The presence of from_path is written beside its text because a missing one and
  // an empty one write the same text.
  editor_render::KeyWriter w;
  w.put(editor_render::theme_serial(wb.theme))
      .put(wb.text_size)
      .put(list)
      .put(wb.source_control.running.has_value())
      .put(source_control::is_marked(wb.source_control, list, entry.path))
      .put(entry.index_letter)
      .put(entry.worktree_letter)
      .text(entry.from_path.value_or(""))
      .put(entry.from_path.has_value());
  key = w.take();
  key.append(entry.path);
}

// A list's header and its rows, of which only those on show and a margin around them are
// built: a list of a hundred thousand untracked files costs what a screenful does.
std::optional<Element> change_list(const tollix_app::Workbench& wb,
                                   std::shared_ptr<const source_control::ChangeLists> lists,
                                   std::string_view title, GitList list, float s) {
  // The places are indexes into the status entries, in the order the rows appear. They live inside
  // the shared lists, which is why the closures below hold lists as well as the reference:
  // change_lists may have built them for this pass alone, and the caller's pointer is gone by the
  // time of layout.
  const Places& places = list == GitList::Staged ? lists->staged : lists->unstaged;
  if (places.empty()) return std::nullopt;
  std::vector<Element> head;
  head.push_back(
      list_header(wb.theme, title, places.size(), marked_in(wb.source_control, list), list, s));
  // Built while the body is laid out, which the host does only on the tree built for the
  // current state, so the rows may point into it.
  const std::vector<StatusEntry>& entries = wb.source_control.status.entries;
  // The row height stands in three places that must agree: here, in the window's height below, and
  // in the box that status_entry_row builds. With s at 1 a row and its gap take 22, so row 100
  // starts 2200 below the first; a differing height would put rows off their places.
  const toolkit::Sizing sizing{Length::fill(), Length::fixed(20 * s)};
  return toolkit::windowed_column<WorkbenchMessage>(
      std::move(head),
      {.count = places.size(), .height = 20 * s, .spacing = kBodySpacing, .margin = 8},
      [&wb, &entries, &places, lists, list](std::size_t i, std::string& key) {
        put_row_key(key, wb, entries[places[i]], list);
      },
      [&wb, &entries, &places, lists, list, sizing](std::size_t i, toolkit::LazyKey key) {
        // The inner closure runs only when no row is kept under this key. It captures the index
        // and looks the entry up then, so no entry is copied for a row that is kept.
        return toolkit::lazy<WorkbenchMessage>(
            std::move(key), sizing,
            [&wb, &entries, &places, lists, list, i] {
              return status_entry_row(wb, entries[places[i]], list);
            });
      },
      Length::fill());
}

}  // namespace source_control_view

namespace scv = source_control_view;

Element toolbar_button(const theme::ResolvedTheme& theme, float text_size, std::string icon,
                       std::string tooltip, WorkbenchMessage message, bool enabled) {
  auto box = toolkit::container(
                 scv::mono(std::move(icon), text_size, enabled ? theme.accent : theme.muted))
                 .padding(toolkit::Padding::symmetric(2, 6));
  // A disabled button gets no mouse area at all, so its message is dropped here; the tooltip stays
  // and still tells what the button is for.
  Element content = enabled ? Element(scv::clickable(std::move(box), std::move(message)))
                            : Element(std::move(box));
  return ui::with_tooltip(std::move(content), std::move(tooltip), theme,
                          toolkit::TooltipPosition::Bottom);
}

// Like toolbar_button but without a disabled state, and with no padding above and below, so that
// it fits beside a line of text.
Element icon_action(const theme::ResolvedTheme& theme, float text_size, std::string icon,
                    std::string tooltip, WorkbenchMessage message) {
  auto box = toolkit::container(scv::mono(std::move(icon), text_size, theme.accent))
                 .padding(toolkit::Padding::symmetric(0, 5));
  return ui::with_tooltip(Element(scv::clickable(std::move(box), std::move(message))),
                          std::move(tooltip), theme, toolkit::TooltipPosition::Left);
}

Element list_header(const theme::ResolvedTheme& theme, std::string_view title, std::size_t rows,
                    std::size_t marked, source_control::GitList list, float s) {
  std::string text = std::string(title) + " (" + std::to_string(rows) + ")";
  // For 12 files of which 3 are marked the header reads "Changes (12) · 3 marked"; without marks
  // the second part is left out.
  if (marked != 0) text += " \u00b7 " + std::to_string(marked) + " marked";
  auto box = toolkit::container(scv::mono(std::move(text), 12 * s, theme.muted))
                 .padding(toolkit::Padding::symmetric(4, 0));
  // The press names only the list. toggle_mark_all works from the status, so files whose rows are
  // not built are marked too.
  return ui::with_tooltip(
      Element(scv::clickable(std::move(box),
                             WorkbenchMessage{tollix_app::message::ToggleGitMarkAll{list}})),
      "Mark or unmark every file in this list", theme, toolkit::TooltipPosition::Bottom);
}

Element status_entry_row(const tollix_app::Workbench& wb, const source_control::StatusEntry& entry,
                         source_control::GitList list) {
  namespace message = tollix_app::message;
  // What this function reads of the workbench, the theme, text size, running job and mark, is what
  // put_row_key writes; keep the two in step.
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  const bool idle = !wb.source_control.running;
  const bool marked = source_control::is_marked(wb.source_control, list, entry.path);
  const char letter = scv::shown_letter(entry, list);
  const theme::Color letter_colour = marked ? th.bg : scv::letter_color(th, letter);
  const theme::Color path_colour = marked ? th.bg : th.fg;

  auto line = toolkit::row<WorkbenchMessage>().spacing(8).align(toolkit::Alignment::Center);
  // Only the Unstaged list offers a discard, and it acts on this row's file alone, whatever else
  // is marked.
  if (list == source_control::GitList::Unstaged) {
    // A running job comes first: the cross is muted even on a marked row, and below it gets no
    // press.
    const theme::Color colour = !idle ? th.muted : marked ? th.bg : th.accent;
    auto cross = toolkit::container(scv::mono("\u00d7", wb.text_size, colour))
                     .padding(toolkit::Padding::symmetric(0, 5));
    Element control =
        idle ? Element(scv::clickable(std::move(cross),
                                      scv::run(source_control::git_job::Discard{entry.path})))
             : Element(std::move(cross));
    line.push(ui::with_tooltip(
        std::move(control),
        scv::removes_file(entry) ? "Discard (removes the new file)" : "Discard changes", th,
        toolkit::TooltipPosition::Left));
  }
  line.push(scv::mono(std::string(1, letter), 12 * s, letter_colour));
  // A renamed or copied file shows both names, as in "old.asm → new.asm"; the messages of the row
  // carry only the new path.
  const std::string shown =
      entry.from_path ? *entry.from_path + " \u2192 " + entry.path : entry.path;
  // File names are bytes and need not be valid UTF-8, so they are made drawable for the screen
  // only; the messages below use the path as git gave it, or the file could not be found again.
  line.push(toolkit::container(scv::mono(platform::utf8::lossy(shown), 12 * s, path_colour))
                .width(toolkit::Length::fill()));

  // The height is fixed and does not follow the content, because the window places the rows by
  // that number without measuring them.
  auto box = toolkit::container(std::move(line))
                 .width(toolkit::Length::fill())
                 .height(toolkit::Length::fixed(20 * s))
                 .center_y();
  if (marked) box = std::move(box).background(theme::to_toolkit(th.accent));
  return Element(
      scv::clickable(std::move(box), WorkbenchMessage{message::ToggleGitMark{entry.path, list}})
          .on_double_click(WorkbenchMessage{message::OpenChangedFile{entry.path}}));
}

Element source_control_body(const tollix_app::Workbench& wb) {
  const theme::ResolvedTheme& th = wb.theme;
  const source_control::SourceControl& control = wb.source_control;
  const float s = tollix_app::ui_scale(wb.text_size);
  // The body's parts one under the other; a column that tells each list which part of it is
  // on show, so that each builds only its rows there.
  std::vector<Element> parts;
  // Built ahead of the repository test because the editor can have a comparison open for a folder
  // outside any repository; each branch then puts it in its own place.
  std::optional<Element> comparison = scv::comparison_block(wb, s);
  if (!control.repository_root) {
    if (comparison) parts.push_back(std::move(*comparison));
    parts.push_back(scv::mono("This project is not in a git repository.", 12 * s, th.muted));
  } else {
    // One set of lists serves the toolbar, both change lists and the clean note, so all of them
    // speak of the same status.
    const std::shared_ptr<const source_control::ChangeLists> lists =
        source_control::change_lists(control);
    const bool clean = lists->staged.empty() && lists->unstaged.empty();
    // Commit depends on whether anything is staged, not on marks, so the toolbar is told that
    // separately.
    parts.push_back(scv::toolbar(wb, !lists->staged.empty(), s));
    if (control.untrusted_read)
      parts.push_back(scv::mono(std::string(kUntrustedNote), 12 * s, th.attention));
    if (comparison) parts.push_back(std::move(*comparison));
    if (auto rows = scv::change_list(wb, lists, "Staged Changes",
                                     source_control::GitList::Staged, s))
      parts.push_back(std::move(*rows));
    if (auto rows = scv::change_list(wb, lists, "Changes",
                                     source_control::GitList::Unstaged, s))
      parts.push_back(std::move(*rows));
    // An empty change_list yields no element, header included, so without this line the body would
    // end at the toolbar.
    if (clean)
      parts.push_back(
          scv::mono("Nothing to commit \u2014 the working tree is clean.", 12 * s, th.muted));
  }
  // All parts go in as the head and the count is 0, so the row builder has nothing to build and
  // serves only to fill the parameter.
  auto column = toolkit::windowed_column<WorkbenchMessage>(
      std::move(parts), {.count = 0, .spacing = scv::kBodySpacing},
      [](std::size_t) -> Element { return Element(toolkit::vertical_space(0)); },
      toolkit::Length::fill());
  return Element(toolkit::container(std::move(column))
                     .padding(toolkit::Padding::symmetric(4, 8))
                     .width(toolkit::Length::fill()));
}

}  // namespace bottom_panel

namespace source_control {

bool is_marked(const SourceControl& control, GitList list, const std::string& path) {
  return control.marks.contains({list, path});
}

// A branch two commits ahead and one behind reads "main ↑2 ↓1"; a count of zero is left out.
std::string branch_label(const GitStatus& status) {
  std::string label = status.branch.value_or("no branch");
  if (status.unborn) label += " (no commits yet)";
  if (status.ahead != 0) label += " \u2191" + std::to_string(status.ahead);
  if (status.behind != 0) label += " \u2193" + std::to_string(status.behind);
  return label;
}

// The first case that holds is shown: a running job hides the last error, and an error hides the
// branch until the next job starts or the repository changes.
std::string summary_line(const SourceControl& control) {
  if (control.running) return *control.running + "\u2026";
  if (control.error) return *control.error;
  if (!control.repository_root) return "not a git repository";
  if (control.status.entries.empty()) return branch_label(control.status) + " \u2014 clean";
  // A file listed on both sides counts in both numbers, so one file staged and then edited again
  // gives "1 staged, 1 changed".
  const std::shared_ptr<const ChangeLists> lists = change_lists(control);
  return branch_label(control.status) + " \u2014 " + std::to_string(lists->staged.size()) +
         " staged, " + std::to_string(lists->unstaged.size()) + " changed";
}

}  // namespace source_control
