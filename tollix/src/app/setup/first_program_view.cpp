// The wizard's last step: the first program chosen among the shipped samples, the language
// buttons when several languages are ready, "Check the tools" and its result, Open and Copy,
// and the closing lines (the step's notice, the tool paths saved, the machines still to do).
#include "tollix/src/app/setup/first_program_view.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/discovery/catalogue.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/shortcuts/shortcut_table.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace setup {
namespace first_program_view_parts {

using dialogs::dialog_text;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
namespace message = tollix_app::message;

// The theme and scale handed to the helpers below. The theme is held by reference, so a Look must
// not outlive what it was built from; first_program_view makes one on its stack for a single call.
// Sizes and gaps are written unscaled and multiplied by s, so with s at 1.5 a 14 text is drawn at
// 21.
struct Look {
  const theme::ResolvedTheme& th;
  float s;
};

// Texts name a command by its key, or by "—" when it has none.
std::string key_text(const std::optional<std::string>& key) {
  return key.value_or("\u2014");
}

// A text that wraps in the width it is given.
Element wrapping(Element text) {
  return Element(toolkit::container(std::move(text)).width(Length::fill()));
}

// A numbered heading with its help tip.
Element heading(const Look& l, std::string title, const std::string& help) {
  return Element(toolkit::row<WorkbenchMessage>()
                     .spacing(8 * l.s)
                     .align(toolkit::Alignment::Center)
                     .push(dialog_text(std::move(title), 14 * l.s, l.th.accent))
                     .push(ui::help_tip_text(help, l.th, l.s)));
}

// Keeps the order of the rows, which becomes the order of the buttons in language_choice. Nothing
// is deduplicated: two ready rows naming the same tool would count as two languages.
std::vector<std::string> ready_languages(const ToolRows& rows) {
  std::vector<std::string> tools;
  for (const WizardToolRow& row : rows.rows) {
    if (row.setup_row.role == setup_wizard::ToolRole::Language && row.ready())
      tools.emplace_back(row.setup_row.tool);
  }
  return tools;
}

// One button per ready language when there is a choice to make; the first program's is lit.
std::optional<Element> language_choice(const Look& l, const ToolRows& rows,
                                       const project::Target& target) {
  const std::vector<std::string> tools = ready_languages(rows);
  // With one ready language, or none, there is nothing to choose, and the caller leaves the whole
  // block out rather than showing a lone button.
  if (tools.size() < 2) return std::nullopt;
  auto buttons = toolkit::row<WorkbenchMessage>().spacing(8 * l.s);
  for (const std::string& tool : tools) {
    // The count above is taken before labels are looked up, so a tool without a label still counts
    // but gets no button: two ready tools, one of them unlabelled, give a row with one button.
    std::optional<std::string> label = language_tools_text(rows.kind, tool);
    if (!label) continue;
    // The lit button follows the target the caller passes in, not a state kept here, so a press
    // shows only once the wizard's choice has changed and the view is built again. The message
    // carries the tool's id, not its label.
    buttons.push(
        ui::inset_text(std::move(*label), tool == target.toolchain ? l.th.accent : l.th.fg, l.s)
            .on_press(message::ChooseWizardLanguage{tool}));
  }
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(8 * l.s)
                     .push(dialog_text("Which language for your first program?", 14 * l.s, l.th.fg))
                     .push(Element(std::move(buttons))));
}

Element introduction(const Look& l, const ToolRows& rows, const project::Target& target,
                     const samples::Sample& sample) {
  const std::string name(sample.id);
  // A toolchain without a title for this kind is still introduced, only without naming the
  // language.
  const auto title = language_title(rows.kind, target.toolchain);
  std::string first =
      title ? "Your first program is in " + std::string(*title) + " \u2014 " + name + "."
            : "Your first program: " + name + ".";
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(4 * l.s)
                     .push(wrapping(dialog_text(std::move(first), 14 * l.s, l.th.fg)))
                     .push(wrapping(dialog_text(
                         "It teaches one thing \u2014 " + std::string(sample.lesson) + ".",
                         12 * l.s, l.th.muted))));
}

// The proof build's line: running, its last result, or nothing before the first check.
std::optional<Element> proof_line(const Look& l, const SetupWizard& wizard) {
  // A running build is tested first, so it wins over any result. start_proof_build clears the old
  // result when it stores the job, and poll_jobs drops the job once it has stored an answer, so
  // the line passes from "Building" straight to the outcome.
  if (wizard.proof_build) {
    return dialog_text("Building " + wizard.proof_build->sample + " with your tools\u2026",
                       12 * l.s, l.th.muted);
  }
  if (!wizard.proof_result) return std::nullopt;
  const verify::ProofOutcome& outcome = *wizard.proof_result;
  // The result holds either the built file or an error text. A worker that ends without answering
  // also lands in the error branch, because poll_jobs stores an error for it, and it then reads as
  // a sample that did not build.
  if (outcome.result) {
    return dialog_text("Built " + outcome.target_name + " from the " + outcome.sample +
                           " sample: " + outcome.result->file_name + ", " +
                           std::to_string(outcome.result->size) + " bytes. This toolchain works.",
                       12 * l.s, l.th.ok);
  }
  return wrapping(dialog_text(
      "The " + outcome.sample + " sample did not build \u2014 " + outcome.result.error(), 12 * l.s,
      l.th.danger));
}

// The button only sends a message. Progress and outcome come back through the wizard's proof_build
// and proof_result, which proof_line reads each time the step is built. start_proof_build refuses
// a second build as well, so resting the button is not the only guard.
Element check_step(const Look& l, const SetupWizard& wizard, const FirstProgramKeys& keys) {
  auto column = toolkit::column<WorkbenchMessage>().spacing(6 * l.s);
  column.push(heading(l, "1. Check the tools (optional)",
                      "Builds a throwaway copy with your tools, then deletes it. Nothing is saved; "
                      "you only find out whether " +
                          key_text(keys.build) + " will work."));
  // One check at a time: the button rests while a build runs.
  column.push(Element(ui::inset_text("Check the tools", l.th.accent, l.s)
                          .on_press_maybe(wizard.proof_build ? std::nullopt
                                                             : std::optional<WorkbenchMessage>(
                                                                   message::CheckSetupTools{}))));
  if (auto line = proof_line(l, wizard)) column.push(std::move(*line));
  return Element(std::move(column));
}

// What Run does with the copy: the emulator the Emulators step shows, when it is ready.
std::string run_text(const SetupWizard& wizard) {
  // Two pointers can be null here: the row, when no emulator is chosen, and its catalogue entry,
  // when the row has none. In the second case the tool's id stands in for the name. A chosen
  // emulator that is not ready gets the same text as no emulator.
  const WizardToolRow* emulator = chosen_emulator(wizard);
  if (emulator != nullptr && emulator->ready()) {
    return "runs it in " + (emulator->entry != nullptr ? std::string(emulator->entry->name)
                                                       : std::string(emulator->setup_row.tool));
  }
  return "runs it once an emulator is installed (Emulators)";
}

Element open_step(const Look& l, const tollix_app::Workbench& wb, const SetupWizard& wizard,
                  const samples::Sample& sample, const FirstProgramKeys& keys) {
  const std::string name(sample.id);
  // The folder is resolved through folders::projects_dir rather than printed from the workbench's
  // own setting, so the text shows a full answer to where the copy goes.
  const std::string folder = os::path_text(folders::projects_dir(wb.projects_dir));
  auto column = toolkit::column<WorkbenchMessage>().spacing(6 * l.s);
  column.push(heading(l, "2. Open it and start writing",
                      "In the editor, " + key_text(keys.build) + " builds your copy and " +
                          key_text(keys.run) + " " + run_text(wizard) + "."));
  // Both rows flow onto a second line where the frame is too narrow for them.
  column.push(
      Element(toolkit::wrap_row<WorkbenchMessage>()
                  .spacing(8 * l.s)
                  .line_spacing(6 * l.s)
                  .align(toolkit::Alignment::Center)
                  .push(dialog_text("Open copies " + name + " to " + folder +
                                        ", opens it, and closes this setup. Copy only "
                                        "copies it, and this setup stays open.",
                                    12 * l.s, l.th.muted))
                  .push(Element(ui::inset_text("Change projects folder\u2026", l.th.accent, l.s)
                                    .on_press(message::ChooseProjectsFolder{})))));
  // Both messages carry the sample's id as their own string, so they do not depend on the sample
  // or on this call's locals when a button is pressed later.
  column.push(Element(
      toolkit::wrap_row<WorkbenchMessage>()
          .spacing(8 * l.s)
          .line_spacing(6 * l.s)
          .push(Element(ui::inset_text("Open " + name + " in the editor", l.th.accent, l.s)
                            .on_press(message::OpenSample{name})))
          .push(Element(ui::inset_text("Copy " + name + " to your projects folder", l.th.fg, l.s)
                            .on_press(message::CopyToProjectsFolder{name})))));
  return Element(std::move(column));
}

// Zero, one and more each have their own wording. A missing build key shows as a dash: 3 paths and
// no key give "Saved 3 tool paths, so — finds them outside this walk too."
std::string saved_paths_text(std::uint64_t written, const FirstProgramKeys& keys) {
  if (written == 0) return "Your tool paths were already saved.";
  if (written == 1)
    return "Saved 1 tool path, so " + key_text(keys.build) + " finds it outside this walk too.";
  return "Saved " + std::to_string(written) + " tool paths, so " + key_text(keys.build) +
         " finds them outside this walk too.";
}

// Expects at least one kind; an empty list would leave the sentence without a name after the
// colon. The separator goes before each name but the first, so two kinds read "A, B".
std::string still_to_set_up_text(const std::vector<std::string>& kinds) {
  std::string names;
  for (const std::string& kind : kinds) {
    if (!names.empty()) names += ", ";
    names += machine_name(kind);
  }
  return "Still to set up: " + names +
         ". Copy keeps this setup open for them; Open closes it, and File \u25b8 Set Up "
         "Machines\u2026 brings it back.";
}

// Appends to the caller's column instead of returning an element, since each of the lines may be
// absent and an absent one should leave no gap.
void push_closing_lines(const Look& l, const SetupWizard& wizard, const FirstProgramKeys& keys,
                        toolkit::Flex<WorkbenchMessage>& column) {
  if (wizard.sample_notice) {
    const tollix_app::StatusLine& notice = *wizard.sample_notice;
    // Levels other than error and warning fall through to the plain text colour.
    const theme::Color color = notice.level == tollix_app::kError     ? l.th.danger
                               : notice.level == tollix_app::kWarning ? l.th.attention
                                                                      : l.th.fg;
    column.push(wrapping(dialog_text(notice.text, 12 * l.s, color)));
  }
  // The count of written paths exists only in the Steps phase. In another phase get_if gives null
  // and the line is left out, rather than claiming that the paths were already saved.
  if (const auto* steps = std::get_if<wizard_phase::Steps>(&wizard.phase))
    column.push(
        wrapping(dialog_text(saved_paths_text(steps->written, keys), 11 * l.s, l.th.muted)));
  if (!wizard.remaining_kinds.empty()) {
    column.push(wrapping(
        dialog_text(still_to_set_up_text(wizard.remaining_kinds), 12 * l.s, l.th.accent_3)));
  }
}

}  // namespace first_program_view_parts

using namespace first_program_view_parts;

// The chords are lookup keys in the table's own notation, and display_text turns them into what
// this platform shows. The order matters: the values fill build and then run by position, and both
// have the same type, so a swap would still compile.
FirstProgramKeys first_program_keys() {
  return {shortcuts::display_text(shortcuts::lookup_chord("\u2318B"), shortcuts::kBuildPlatform),
          shortcuts::display_text(shortcuts::lookup_chord("\u2318R"), shortcuts::kBuildPlatform)};
}

Element first_program_view(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                           const ToolRows& rows) {
  return first_program_view(wb, wizard, rows, first_program_keys());
}

// Builds the step from the current state and changes nothing, so a change shows when it is next
// called. Taking the keys as a parameter lets a caller fix them independently of the platform's
// shortcut table.
Element first_program_view(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                           const ToolRows& rows, const FirstProgramKeys& keys) {
  const Look l{wb.theme, tollix_app::ui_scale(wb.text_size)};
  // start_proof_build asks the same function, so the sample named here and the one the check
  // builds follow from the same choice. It gives nothing when no sample can be offered, and the
  // step then shows only the way back.
  const auto first = first_program_sample(wizard);
  if (!first) {
    return Element(
        toolkit::column<WorkbenchMessage>()
            .push(dialog_text("No language is set up yet.", 14 * l.s, l.th.fg))
            .push(wrapping(dialog_text("Go back to Languages and install one. Any one is enough.",
                                       12 * l.s, l.th.muted))));
  }
  // These names refer into first, which has to stay alive while the parts below are built. The
  // sample is a pointer and is dereferenced without a test, so a filled first must carry a real
  // one.
  const auto& [target, sample] = *first;
  auto column = toolkit::column<WorkbenchMessage>().spacing(16 * l.s).width(Length::fill());
  if (auto choice = language_choice(l, rows, target)) column.push(std::move(*choice));
  column.push(introduction(l, rows, target, *sample));
  // The numbers 1 and 2 are written into the headings of check_step and open_step, so these two
  // calls must keep this order.
  column.push(check_step(l, wizard, keys));
  column.push(open_step(l, wb, wizard, *sample, keys));
  push_closing_lines(l, wizard, keys, column);
  return Element(std::move(column));
}

}  // namespace setup
