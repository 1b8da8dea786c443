/*
 * Builds the modal form for creating a project from the workbench state and turns each edit or
 * press into a message. It only reads the state: new_project_dialog_view takes a const Workbench,
 * so a typed name, a picked folder or a chosen template shows up once the message has been handled
 * and the view is built again. The helpers above it form labelled rows and tinted buttons, and put
 * into words what Create is going to write. One scale factor, taken from the text size, runs
 * through them all.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/create.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/unicode.hpp"

namespace dialogs {
namespace {

using tollix_app::NewProjectDialog;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

// Widths at a scale of 1. The label width is multiplied by the scale here, while the dialog width
// goes to modal_frame unscaled, together with the scale.
constexpr float kNewProjectWidth = 560;
constexpr float kLabelWidth = 120;
// The create_in value for an existing folder. The other button sends 0, and every value but 1 is
// drawn as a new folder.
constexpr std::uint8_t kExisting = 1;

std::string shown_path(const std::filesystem::path& path) {
  // This text is for display only; whatever needs the folder itself keeps the path.
  return platform::utf8::lossy(path.native());
}

// What Create will write, and where.
std::string description(const NewProjectDialog& dialog) {
  // The index is capped before the lookup, so an index of 9 reads row 6.
  const std::string starter(
      project::template_row(std::min<std::uint64_t>(dialog.template_index, 6)).starter_name);
  // In this mode the location is the project folder itself, so the name plays no part in the
  // sentence. Before a folder is picked, a phrase takes the place of its path.
  if (dialog.create_in == kExisting) {
    const std::string into = dialog.location ? shown_path(*dialog.location) : "the folder you pick";
    return "Writes vessmer-project.json into " + into + "; its files stay as they are, and " +
           starter + " is only written if there is none.";
  }
  // From here on the project gets a new folder, and without a parent no path can be shown yet.
  if (!dialog.location)
    return "Creates a new folder with vessmer-project.json and a starter " + starter + ".";
  // A blank name shows as <name> in the path. With the location /work, " my-game " gives
  // /work/my-game and a name of spaces gives /work/<name>.
  const std::string_view name = zqm::unicode::trim(dialog.name);
  const std::filesystem::path folder =
      *dialog.location / (name.empty() ? std::string("<name>") : std::string(name));
  return "Creates " + shown_path(folder) + " with vessmer-project.json and a starter " + starter +
         ".";
}

// A row of the form: its label in a cell as wide on every row, then the controls.
template <class... C>
Element form_line(std::string label, float s, const theme::ResolvedTheme& th, C&&... controls) {
  // The controls are pushed from left to right in argument order: "Create in" passes one, the
  // location line passes two, its text and then Browse. The fixed label cell makes the controls of
  // all lines start at the same x; at a scale of 1.5 it is 180 wide.
  auto line = toolkit::row<WorkbenchMessage>()
                  .spacing(12)
                  .align(toolkit::Alignment::Center)
                  .push(toolkit::container(dialog_text(std::move(label), 14 * s, th.fg))
                            .width(toolkit::Length::fixed(kLabelWidth * s)));
  (line.push(std::forward<C>(controls)), ...);
  return Element(std::move(line));
}

Element tinted(std::string label, theme::Color color, WorkbenchMessage press, float s) {
  return Element(ui::inset_text(std::move(label), color, s).on_press(std::move(press)));
}

// The pick list reports a title, while the state stores an index, so the title is looked up again
// in the registry that filled the list. The third title gives index 2. Were two titles equal, the
// first would be chosen, so titles have to be unique.
WorkbenchMessage template_chosen(const std::string& title) {
  const auto rows = project::project_templates();
  const auto row = std::ranges::find(rows, title, &project::ProjectTemplate::title);
  ZQM_INVARIANT(row != rows.end(), "dropdown selections come from the template registry");
  return message::SelectProjectTemplate{static_cast<std::uint64_t>(row - rows.begin())};
}

// A level that is neither error nor warning takes the plain text colour.
theme::Color tone_color(const theme::ResolvedTheme& th, std::uint8_t level) {
  if (level == tollix_app::kError) return th.danger;
  if (level == tollix_app::kWarning) return th.attention;
  return th.fg;
}

}  // namespace

Element new_project_dialog_view(const tollix_app::Workbench& wb) {
  // Checked before the optional is dereferenced on the next line.
  ZQM_INVARIANT(wb.new_project.has_value(),
                "new_project_view is only reached while the modal is open");
  const NewProjectDialog& dialog = *wb.new_project;
  const theme::ResolvedTheme& th = wb.theme;
  const float s = tollix_app::ui_scale(wb.text_size);
  const bool existing = dialog.create_in == kExisting;

  auto name = toolkit::text_input<WorkbenchMessage>("my-game", dialog.name)
                  .size(14 * s)
                  .width(toolkit::Length::fill())
                  .on_input([](std::string text) { return message::NewProjectNameEdited{text}; });
  // The accent colour marks the current mode. Both buttons stay active, so pressing the current
  // one sends the value already held.
  auto modes = toolkit::row<WorkbenchMessage>()
                   .spacing(6)
                   .push(tinted("New folder", existing ? th.muted : th.accent,
                                message::NewProjectCreateIn{0}, s))
                   .push(tinted("Existing folder", existing ? th.accent : th.muted,
                                message::NewProjectCreateIn{kExisting}, s));
  // A chosen location wins over both prompts; the mode only decides which prompt stands in for a
  // missing one.
  std::string where = dialog.location ? shown_path(*dialog.location)
                      : existing      ? "\u2014 choose the project folder \u2014"
                                      : "\u2014 choose a parent folder \u2014";
  auto location = toolkit::text(std::move(where))
                      .size(13 * s)
                      .line_height(1.3f)
                      .width(toolkit::Length::fill())
                      .color(theme::to_toolkit(dialog.location ? th.fg : th.muted));

  // The titles keep the registry's order, so template_index can subscript them directly.
  std::vector<std::string> titles;
  for (const project::ProjectTemplate& row : project::project_templates())
    titles.emplace_back(row.title);
  // Copied out here because the titles are moved into the pick list below. An index past the end
  // is never used as a subscript.
  std::string current = dialog.template_index < titles.size() ? titles[dialog.template_index] : "";

  auto content =
      toolkit::column<WorkbenchMessage>()
          .spacing(16)
          .push(dialog_text("New project", 18 * s, th.accent))
          .push(form_line("Name", s, th, std::move(name)))
          .push(form_line("Create in", s, th, std::move(modes)))
          .push(
              form_line(existing ? "Folder" : "Location", s, th, std::move(location),
                        tinted("Browse\u2026", th.accent, message::BrowseNewProjectLocation{}, s)))
          .push(dialog_text(description(dialog), 12 * s, th.muted))
          .push(dialog_text("Template", 14 * s, th.fg))
          .push(ui::form_pick_list(th, std::move(titles), std::move(current), s, template_chosen));
  // Pushed between the pick list and the buttons, so Create and Cancel remain the last row whether
  // or not there is a message.
  if (dialog.message)
    content.push(dialog_text(dialog.message->text, 13 * s, tone_color(th, dialog.message->level)));
  content.push(toolkit::row<WorkbenchMessage>()
                   .spacing(8)
                   .push(tinted("Create", th.accent, message::CreateProject{}, s))
                   .push(tinted("Cancel (Esc)", th.fg, message::CloseNewProjectDialog{}, s)));
  return modal_frame(Element(std::move(content)), kNewProjectWidth, th.accent, th, s, wb.window_width);
}

}  // namespace dialogs
