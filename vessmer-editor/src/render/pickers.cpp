/*
 * Draws the two comparison pickers as dialog boxes straight from the editor state. Each entry
 * function returns nothing while its picker is unset; otherwise it stacks a title, the rows and
 * the hints and hands the column to dialog_box. Nothing is changed here: a press or double click
 * only sends a message, and the highlight is whatever the state says at the next drawing. The
 * reference list is drawn through a window placed by first_shown_reference, the repository list
 * whole.
 */
#include "vessmer-editor/src/render/pickers.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace baseline {
namespace {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_render::Element;
namespace m = editor_app::message;

// One unwrapped line in the fixed font; a text that has to wrap must be built without this helper,
// as the reference picker's mode hint is.
Element line(std::string text, float size, theme::Color color) {
  return toolkit::text(std::move(text))
      .font(editor_render::hack_font())
      .size(size)
      .color(theme::to_toolkit(color))
      .no_wrap();
}

// A row that a press highlights and a double click confirms; the highlighted one stands out
// on a wash of the accent.
Element picker_row(const EditorApp& app, std::string text, bool highlighted, EditorMessage press,
                   EditorMessage confirm) {
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  auto box = toolkit::container(line(std::move(text), 13 * s, highlighted ? th.accent : th.fg))
                 .width(toolkit::Length::fill())
                 .padding(toolkit::Padding::symmetric(2 * s, 6 * s));
  if (highlighted) {
    // The border has no width; it is there for its radius, which rounds the corners of the wash.
    box = std::move(box)
              .background({th.accent.r, th.accent.g, th.accent.b, 0.15f})
              .border({{0, 0, 0, 0}, 0, toolkit::Radius::all(3)});
  }
  return toolkit::mouse_area<EditorMessage>(std::move(box))
      .on_press(std::move(press))
      .on_double_click(std::move(confirm))
      .interaction(toolkit::Interaction::Pointer);
}

// Tries the two named alternatives of the variant; whatever else it holds reads as a repository
// without commits.
std::string head_text(const fs_agent::HeadState& head) {
  if (const auto* branch = std::get_if<fs_agent::HeadState::OnBranch>(&head.value))
    return "on " + branch->branch;
  // A commit shorter than nine characters is shown whole, since substr stops at the end.
  if (const auto* detached = std::get_if<fs_agent::HeadState::Detached>(&head.value))
    return "detached at " + detached->commit.substr(0, 9);
  return "no commits yet";
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later.
const char* kind_suffix(fs_agent::RepositoryKind kind) {
  switch (kind) {
    case fs_agent::RepositoryKind::Worktree:
      return "  worktree";
    case fs_agent::RepositoryKind::Submodule:
      return "  submodule";
    case fs_agent::RepositoryKind::Primary:
      break;
  }
  return "";
}

// The marks add up: a remote branch that is also the head shows both, (HEAD) first.
std::string reference_text(const fs_agent::GitReference& reference) {
  std::string text = reference.name;
  if (reference.head) text += "  (HEAD)";
  if (reference.kind == fs_agent::RefKind::RemoteBranch) text += "  remote";
  return text;
}

}  // namespace

std::string candidate_text(const editor_app::RepositoryCandidate& candidate) {
  return candidate.worktree + "  —  " + head_text(candidate.head) + kind_suffix(candidate.kind);
}

// Keeps the highlight on the last visible row once it has passed the first twelve: 11 gives 0, 12
// gives 1 (rows 1 to 12), 20 gives 9. The comparison guards the unsigned subtraction, which would
// wrap for smaller values.
std::size_t first_shown_reference(std::size_t highlighted) {
  return highlighted >= kShownReferences ? highlighted - (kShownReferences - 1) : 0;
}

std::optional<Element> repository_picker(const EditorApp& app) {
  if (!app.repository_picker) return std::nullopt;
  const editor_app::RepositoryPicker& picker = *app.repository_picker;
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  auto column = toolkit::column<EditorMessage>().spacing(6 * s).push(
      line("Compare in which repository", 15 * s, th.accent));
  for (std::size_t i = 0; i < picker.candidates.size(); ++i) {
    const auto& candidate = picker.candidates[i];
    // The press names the row by its worktree path, while the double click's message names none:
    // which candidate is accepted rests on the picker's state.
    column.push(picker_row(app, candidate_text(candidate), i == picker.selected,
                           m::PickerQuery{candidate.worktree}, m::PickerAccept{}));
  }
  // Failures are plain lines, so they cannot be pressed or highlighted; one without a label goes
  // by its path.
  for (const auto& failure : picker.failures) {
    column.push(
        line(failure.label.value_or(failure.path) + ": " + failure.reason, 11 * s, th.danger));
  }
  column.push(
      line("Return compares in the highlighted repository, Escape cancels", 11 * s, th.muted));
  return editor_render::dialog_box(app, std::move(column), 520, 16);
}

std::optional<Element> reference_picker(const EditorApp& app) {
  if (!app.reference_picker) return std::nullopt;
  const editor_app::ReferencePicker& picker = *app.reference_picker;
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  auto column = toolkit::column<EditorMessage>().spacing(6 * s).push(
      line("Compare against", 15 * s, th.accent));
  column.push(picker.input.empty() ? line("type to filter, or type any revision", 13 * s, th.muted)
                                   : line(picker.input, 13 * s, th.fg));
  // The leading :: names the global namespace reference_picker, not the function of the same name
  // defined here.
  const std::vector<const fs_agent::GitReference*> rows = ::reference_picker::matches(picker);
  // An empty result has two causes: while the references are unset the list is still being read,
  // and once they are there nothing in them matches the input.
  if (rows.empty()) {
    column.push(line(picker.references ? "no reference matches — Return compares against what "
                                         "you typed"
                                       : "reading references…",
                     12 * s, th.muted));
  }
  const std::size_t first = first_shown_reference(picker.highlighted);
  // The index counts in the whole match list, not in the window, so it can be compared with the
  // highlight directly. The size check ends the loop early for short lists.
  for (std::size_t i = first; i < rows.size() && i < first + kShownReferences; ++i) {
    column.push(picker_row(app, reference_text(*rows[i]), i == picker.highlighted,
                           m::CompareInputSet{rows[i]->full_name}, m::CompareInputSubmit{}));
  }
  auto mode = toolkit::mouse_area<EditorMessage>(
                  line(picker.since_common_ancestor ? "Since common ancestor" : "Direct", 11 * s,
                       th.accent))
                  .on_press(m::CompareInputToggle{})
                  .interaction(toolkit::Interaction::Pointer);
  column.push(toolkit::row<EditorMessage>()
                  .width(toolkit::Length::fill())
                  .push(std::move(mode))
                  // The hint is longer than the box is wide at every scale: it wraps.
                  .push(toolkit::text("  —  Tab or click switches mode, Return or double-click "
                                      "compares, Escape cancels")
                            .font(editor_render::hack_font())
                            .size(11 * s)
                            .color(theme::to_toolkit(th.muted))
                            .width(toolkit::Length::fill())));
  return editor_render::dialog_box(app, std::move(column), 420, 16);
}

}  // namespace baseline
