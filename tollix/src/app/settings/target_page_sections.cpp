/*
 * Builds the widgets of the Target page from the open form and the rename draft. Nothing is
 * changed here: the workbench is const, and an edit or a button press becomes a message for a
 * handler elsewhere in the program. Small helpers give text, inputs, buttons and labelled rows one
 * style and scale; target_page_view stacks them from name and entry down to the command line and
 * its preview. Input handlers outlive the call, so they hold copies of ids and names and never
 * references into the form.
 */
#include <string>
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/settings/target_page_previews.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/settings/target_rows.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/src/unicode.hpp"

namespace settings {
namespace {

namespace message = tollix_app::message;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using toolkit::Length;

// Width before scaling: at s 1.5 a label cell is 210 wide. plain_label and the Entry label both
// use it, which keeps their inputs aligned.
constexpr float kLabelWidth = 140;

toolkit::Text sized(std::string text, float size, theme::Color color) {
  return std::move(
      toolkit::text(std::move(text)).size(size).line_height(1.3f).color(theme::to_toolkit(color)));
}

// A label at 14 × s, as wide as the label cells, for the rows whose label has no help.
Element plain_label(std::string text, float s, theme::Color color) {
  return Element(sized(std::move(text), 14 * s, color).width(Length::fixed(kLabelWidth * s)));
}

// The caller scales size, while s scales the padding. The result is the text input itself and not
// an Element, because callers go on to set its width, font and on_input.
toolkit::TextInput<WorkbenchMessage> framed_input(const theme::ResolvedTheme& th,
                                                  std::string placeholder, std::string value,
                                                  float size, float s) {
  return std::move(toolkit::text_input<WorkbenchMessage>(std::move(placeholder), std::move(value))
                       .size(size)
                       .padding(toolkit::Padding::all(5 * s))
                       .style(view_styles::text_field(th, th.surface)));
}

// A button drawn disabled without a message.
Element accent_button(const theme::ResolvedTheme& th, std::string label,
                      std::optional<WorkbenchMessage> press, float s) {
  return Element(ui::inset_text(std::move(label), th.accent, s).on_press_maybe(std::move(press)));
}

// Returns the row type instead of an Element so that a caller can push one more control at the
// end, as the Entry row does with its Browse button.
auto labelled_row(Element label, Element control, float s) {
  return toolkit::row<WorkbenchMessage>(std::move(label), std::move(control))
      .spacing(12 * s)
      .align(toolkit::Alignment::Center)
      .width(Length::fill());
}

// Wraps a message of the distribution rows in the type the workbench's widgets send. As a plain
// function it can be passed to push_order_buttons as wrap; include_message does the same for
// include rows.
WorkbenchMessage inputs_message(distribution_inputs::DistributionInputsMessage m) {
  return WorkbenchMessage{message::DistributionInputs{std::move(m)}};
}
WorkbenchMessage include_message(include_paths::IncludePathMessage m) {
  return WorkbenchMessage{message::IncludePaths{std::move(m)}};
}

// "Up", "Down" and "Remove" of the row at `at` of `count`, each naming the row by its id.
template <class Move, class Remove, class Wrap>
void push_order_buttons(toolkit::Row<WorkbenchMessage>& row, const theme::ResolvedTheme& th,
                        std::size_t at, std::size_t count, std::uint64_t id, Wrap wrap, float s) {
  // A button without a message is drawn disabled: with count 3, row 0 cannot go up and row 2
  // cannot go down, and a single row can do neither. The flag in Move is true for up. The id names
  // the row, as its position may have changed by the time the message is handled.
  row.push(
      accent_button(th, "Up", at == 0 ? std::nullopt : std::optional(wrap(Move{id, true})), s));
  row.push(accent_button(th, "Down",
                         at + 1 == count ? std::nullopt : std::optional(wrap(Move{id, false})), s));
  row.push(accent_button(th, "Remove", wrap(Remove{id}), s));
}

Element section_title(const theme::ResolvedTheme& th, std::string title, std::string_view help,
                      float s) {
  return Element(toolkit::row<WorkbenchMessage>(sized(std::move(title), 14 * s, th.fg),
                                                ui::help_tip_text(help, th, s))
                     .spacing(6 * s)
                     .align(toolkit::Alignment::Center));
}

// form.distribution must hold a value, since the program name is read through it without a test;
// target_page_view calls this in the branch where it does.
Element distribution_contents(const theme::ResolvedTheme& th, const target_page::TargetForm& form,
                              float s) {
  using namespace distribution_inputs;
  auto section = toolkit::column<WorkbenchMessage>().spacing(8 * s);
  section.push(section_title(
      th, "Distribution contents",
      "The freshly built program goes first, then these files and folders, in this order.\n\n"
      "A folder adds the files directly inside it and must not contain subfolders.",
      s));
  auto on_disk_input = [&](std::string value) {
    return framed_input(th, "On-disk name", std::move(value), 13 * s, s)
        .width(Length::fixed(160 * s));
  };
  auto kind_label = [&](std::string text) {
    return sized(std::move(text), 12 * s, th.accent).width(Length::fixed(112 * s));
  };
  // The program row stands outside the loop: it has no row id and no order buttons, so the page
  // offers no way to move or remove it. Its name goes out as ProgramNameEdited, apart from the
  // asset messages.
  section.push(toolkit::row<WorkbenchMessage>(
                   kind_label("Program"), sized("Fresh build", 13 * s, th.fg).width(Length::fill()),
                   on_disk_input(form.distribution->program_name).on_input([](std::string text) {
                     return WorkbenchMessage{message::ProgramNameEdited{std::move(text)}};
                   }))
                   .spacing(8 * s)
                   .align(toolkit::Alignment::Center));
  const std::size_t count = form.assets.size();
  for (std::size_t at = 0; at < count; ++at) {
    const target_page::AssetRow& asset = form.assets[at];
    const bool file = asset.kind == project::DistributionInputKind::File;
    auto line = toolkit::row<WorkbenchMessage>(
                    kind_label(file ? "File" : "Folder contents"),
                    sized(asset.source.string(), 13 * s, th.fg).width(Length::fill()))
                    .spacing(8 * s)
                    .align(toolkit::Alignment::Center);
    // A folder row shows its path alone; one on-disk name would not fit the several files it can
    // add.
    if (file) {
      // Copies the id because the handler runs after this call, when the row may have moved or the
      // form been replaced; a reference to asset could dangle.
      line.push(on_disk_input(asset.name).on_input([id = asset.id](std::string text) {
        return inputs_message(SetAssetRowName{id, std::move(text)});
      }));
    }
    auto buttons = toolkit::row<WorkbenchMessage>().spacing(8 * s);
    push_order_buttons<MoveAssetRow, RemoveAssetRow>(buttons, th, at, count, asset.id,
                                                     inputs_message, s);
    section.push(
        toolkit::column<WorkbenchMessage>(std::move(line), std::move(buttons)).spacing(4 * s));
  }
  section.push(toolkit::row<WorkbenchMessage>(
                   accent_button(th, "Add Files\u2026", inputs_message(AddDistributionFiles{}), s),
                   accent_button(th, "Add Folder Contents\u2026",
                                 inputs_message(AddDistributionFolderContents{}), s))
                   .spacing(8 * s));
  return Element(std::move(section));
}

Element include_search_paths(const theme::ResolvedTheme& th, const target_page::TargetForm& form,
                             float s) {
  using namespace include_paths;
  auto section = toolkit::column<WorkbenchMessage>().spacing(8 * s);
  section.push(section_title(th, "Include search paths",
                             "Folders searched for included files, **in this order**, relative "
                             "to the project folder.\n\nThey are not added to the Explorer.",
                             s));
  const std::size_t count = form.include_paths.size();
  for (std::size_t at = 0; at < count; ++at) {
    const target_page::IncludeRow& path = form.include_paths[at];
    auto buttons = toolkit::row<WorkbenchMessage>().spacing(8 * s);
    // Names its row by id as the order buttons do, so the picked folder can replace the text of
    // that very row.
    buttons.push(accent_button(th, "Browse\u2026", include_message(BrowseIncludeRow{path.id}), s));
    push_order_buttons<MoveIncludeRow, RemoveIncludeRow>(buttons, th, at, count, path.id,
                                                         include_message, s);
    section.push(toolkit::column<WorkbenchMessage>(
                     framed_input(th, "../libs", path.text, 14 * s, s)
                         .width(Length::fill())
                         .on_input([id = path.id](std::string text) {
                           return include_message(EditIncludeRow{id, std::move(text)});
                         }),
                     std::move(buttons))
                     .spacing(4 * s));
  }
  section.push(accent_button(th, "Add path", include_message(AddIncludeRow{}), s));
  return Element(std::move(section));
}

// ok picks the colour: muted for a line that would run, danger for the reason it cannot. Monospace
// matches the input above the preview.
Element preview_line(const target_previews::PreviewLine& line, const theme::ResolvedTheme& th,
                     float s) {
  return Element(
      sized(line.text, 12 * s, line.ok ? th.muted : th.danger).font(toolkit::Font::monospace()));
}

// Decides the note under the include rows and nothing else; the rows stay editable for
// kickassembler and petcat too. The ids must be spelled as in the Toolchain pick list.
bool uses_include_paths(std::string_view toolchain) {
  return toolchain == "acme" || toolchain == "vasm" || toolchain == "vbcc";
}

// These run targets get the run arguments and the deploy preview. Another Amiga choice in the Run
// list has to be added here too, or its page lacks both.
bool deploys_to_amiga(std::string_view run_target) {
  return run_target == "fs-uae" || run_target == "winuae" || run_target == "apollo" ||
         run_target == "amiberry";
}

}  // namespace

Element target_page_view(const tollix_app::Workbench& wb) {
  const float s = tollix_app::ui_scale(wb.text_size);
  const theme::ResolvedTheme& th = wb.theme;
  // Both are tested because the dialog can be open without a form, for instance when
  // form_for_named found no target to show.
  if (!wb.settings || !wb.settings->target_form) {
    return Element(
        toolkit::column<WorkbenchMessage>(sized("No target is selected.", 14 * s, th.fg),
                                          sized("Pick one on the Project page.", 12 * s, th.muted))
            .spacing(8));
  }
  const target_page::TargetForm& form = *wb.settings->target_form;
  const std::optional<project::PendingRename>& rename = wb.settings->rename;
  auto page = toolkit::column<WorkbenchMessage>().spacing(16);

  // The name edits the shared rename draft; the form keeps the saved name until it applies.
  const std::string shown_name = rename && rename->target == form.name ? rename->text : form.name;
  // With form.name main and a draft of main reading dem, the input shows dem; a draft for another
  // target is not shown. The message repeats the saved name with each edit, so the draft stays
  // tied to main however much is typed.
  page.push(labelled_row(
      plain_label("Name", s, th.fg),
      Element(framed_input(th, "target name", shown_name, 14 * s, s)
                  .width(Length::fill())
                  .on_input([old = form.name](std::string text) {
                    return WorkbenchMessage{message::RenameTargetInput{old, std::move(text)}};
                  })
                  .on_submit(message::CommitRenameTarget{})),
      s));

  // An entry of nothing but white space counts as blank, the same test with which
  // apply_project_settings refuses to save. The label then takes the attention colour and the word
  // required, before Save is tried.
  const bool blank_entry = zqm::unicode::trim(form.entry).empty();
  auto entry_label =
      toolkit::row<WorkbenchMessage>(sized("Entry", 14 * s, blank_entry ? th.attention : th.fg))
          .spacing(8 * s)
          .align(toolkit::Alignment::Center)
          .width(Length::fixed(kLabelWidth * s));
  if (blank_entry) entry_label.push(sized("required", 12 * s, th.attention));
  page.push(labelled_row(Element(std::move(entry_label)),
                         Element(framed_input(th, "main.asm", form.entry, 14 * s, s)
                                     .width(Length::fill())
                                     .on_input([](std::string text) {
                                       return WorkbenchMessage{
                                           message::TargetEntryEdited{std::move(text)}};
                                     })),
                         s)
                .push(accent_button(th, "Browse\u2026", message::BrowseTargetEntry{}, s)));

  // Tested first because the disk fields and distribution_contents read the value directly. A form
  // has none when distribution_or_default gives none for its target.
  if (!form.distribution) {
    page.push(sized("Amiga targets can't build a disk image yet.", 12 * s, th.muted));
  } else {
    const target_page::DistributionForm& disk = *form.distribution;
    // D64 and D81 are the same texts distribution_form puts in form.format, so the current format
    // is among the choices.
    page.push(ui::form_pick_list_row(
        th, "Disk image", std::nullopt, {"D64", "D81"}, disk.format, s, [](std::string text) {
          return WorkbenchMessage{message::DiskFormatSelected{std::move(text)}};
        }));
    // The label, then an input filling the row that sends the message made of its text.
    auto text_row = [&](std::string label, std::string placeholder, std::string value,
                        auto edited) {
      return labelled_row(
          plain_label(std::move(label), s, th.fg),
          Element(framed_input(th, std::move(placeholder), std::move(value), 14 * s, s)
                      .width(Length::fill())
                      .on_input([edited](std::string text) {
                        // edited is copied into the handler, which is still needed after text_row
                        // and its arguments are gone.
                        return WorkbenchMessage{edited(std::move(text))};
                      })),
          s);
    };
    page.push(text_row("Disk name", "VESSMER", disk.disk_name,
                       [](std::string text) { return message::DiskNameEdited{std::move(text)}; }));
    page.push(text_row("Disk ID", "ZQ", disk.disk_id,
                       [](std::string text) { return message::DiskIdEdited{std::move(text)}; }));
    page.push(distribution_contents(th, form, s));
  }

  page.push(include_search_paths(th, form, s));
  if (!uses_include_paths(form.toolchain))
    page.push(sized("This toolchain doesn't use include paths.", 12 * s, th.muted));

  // The strings are ids as well as labels: form.toolchain is the selected one here and is also
  // handed to adapter_by_id and uses_include_paths. A new spelling has to reach those places too.
  page.push(ui::form_pick_list_row(
      th, "Toolchain", std::nullopt, {"kickassembler", "petcat", "acme", "vasm", "vbcc"},
      form.toolchain, s,
      [](std::string id) { return WorkbenchMessage{message::ToolchainSelected{std::move(id)}}; }));
  page.push(ui::form_pick_list_row(
      th, "Run", std::nullopt,
      {"vice-x64sc", "c64-ultimate", "xemu-xmega65", "mega65-etherload", "amiberry", "fs-uae",
       "winuae", "apollo"},
      form.run_target, s,
      [](std::string id) { return WorkbenchMessage{message::RunTargetSelected{std::move(id)}}; }));

  // For other run targets the arguments are left out of the page but stay in the form.
  if (deploys_to_amiga(form.run_target)) {
    auto arguments = labelled_row(
        ui::form_row(th, s, "Run arguments", th.fg,
                     "Typed exactly as in the **Amiga Shell**. Quotes and spacing "
                     "are kept as written.\n\nTollix writes them as one line of "
                     "`deploy.txt`."),
        Element(framed_input(th, "-map game.map", form.run_arguments, 14 * s, s)
                    .id("tollix-target-run-arguments")
                    .font(toolkit::Font::monospace())
                    .width(Length::fill())
                    .on_input([](std::string text) {
                      return WorkbenchMessage{message::RunArgumentsEdited{std::move(text)}};
                    })),
        s);
    // The preview is worked out from the unsaved form when the page is built, so the line and its
    // byte count follow the typing, and a refusal shows in the same place.
    page.push(
        toolkit::column<WorkbenchMessage>(
            std::move(arguments), preview_line(target_previews::deploy_preview(wb, form), th, s))
            .spacing(6 * s));
  }

  // The fields a target keeps for itself, the toolchain's first; the tool locations kept once
  // for every target are the Machine page's.
  for (const settings::ToolField& field : settings::target_setting_fields(
           settings::FieldScope::PerTarget, form.toolchain, form.run_target)) {
    page.push(
        machine_settings::target_tool_rows_view(wb, form, std::string(field.tool), field.field));
  }

  // Null for an id that has no adapter. The page is still built: the Command line row goes without
  // help, a note names the id, and the preview says that the command cannot run.
  const toolchains::ToolchainAdapter* adapter = toolchains::adapter_by_id(form.toolchain);
  // Holds the help text itself; form_row receives a view into it, so the string has to outlive
  // that call.
  const std::optional<std::string> help =
      adapter ? std::optional(target_previews::placeholder_help(*adapter)) : std::nullopt;
  auto command = labelled_row(
      ui::form_row(th, s, "Command line", th.fg,
                   help ? std::optional<std::string_view>(*help) : std::nullopt),
      Element(framed_input(th, "", form.command, 14 * s, s)
                  .font(toolkit::Font::monospace())
                  .width(Length::fill())
                  .on_input([](std::string text) {
                    return WorkbenchMessage{message::CommandLineEdited{std::move(text)}};
                  })),
      s);
  // With the command at its default there is nothing to reset, and the button gets no message.
  auto reset = toolkit::row<WorkbenchMessage>(
                   accent_button(th, "Reset to default",
                                 project::command_is_default(form)
                                     ? std::nullopt
                                     : std::optional<WorkbenchMessage>(message::ResetCommandLine{}),
                                 s))
                   .spacing(12 * s);
  if (adapter == nullptr) {
    reset.push(sized("no toolchain adapter registered for " + form.toolchain, 12 * s, th.danger));
  }
  page.push(toolkit::column<WorkbenchMessage>(
                std::move(command), std::move(reset),
                preview_line(target_previews::command_preview(wb, form), th, s))
                .spacing(6 * s));

  // Stands below the fields and previews, and takes no room while the form has no notice.
  if (form.notice) page.push(sized(*form.notice, 13 * s, th.danger));
  return Element(std::move(page));
}

}  // namespace settings
