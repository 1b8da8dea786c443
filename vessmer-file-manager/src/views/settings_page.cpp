/*
 * Draws the settings dialog from the File Manager's state, afresh on each call and without
 * changing that state. settings_page picks one of three sections, puts it in a scrolling area
 * beside the section list and adds the buttons below. Controls carry messages for the update side,
 * and the next build shows the outcome. For the emulator cards, check results become a Readiness
 * first and are drawn from that, while typed paths are read from tool_edits, which stays apart
 * from the saved values until a save.
 */
#include "vessmer-file-manager/src/views/settings_page.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/tool_fields.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace run {

namespace m = app::message;
using theme::Color;
using view::Element;
using view::label;

namespace settings_rows {
namespace {

// The readiness word beside a heading, when there is one.
void push_status(toolkit::Row<view::Message>& heading, const app::FileManager& fm,
                 const Readiness& status, float t) {
  // NotChecked matches neither test, so the heading stays as it was. The extended row is assigned
  // back to the caller's heading, so callers must run this before they move the heading into a
  // column.
  if (status.state == Readiness::State::Ready)
    heading = std::move(heading).push(label("\u2713 Ready", t - 1, fm.theme.ok));
  if (status.state == Readiness::State::NotSetUp)
    heading = std::move(heading).push(label("Not set up", t - 1, fm.theme.attention));
}

}  // namespace
}  // namespace settings_rows

// The optional and the result inside it answer separate questions: an empty optional means there
// is no check to report, and the second test reads the check's own outcome. A failed check's error
// text becomes the reason; the other two states leave the reason empty.
Readiness readiness_of(const std::optional<fm_state::ProgramReadiness>& check) {
  if (!check) return {};
  if (*check) return {Readiness::State::Ready, {}};
  return {Readiness::State::NotSetUp, check->error()};
}

// Cuts out three known wordings of the advice wherever they stand, leading space and dash
// included. "No program. Set it in Settings ▸ Emulators." becomes "No program.", and "File missing
// — fix it in Settings ▸ Emulators." becomes "File missing.", since the dashed forms leave a full
// stop behind. A reason worded otherwise comes back whole, so these texts have to match what the
// checks write.
std::string strip_settings_advice(std::string_view reason) {
  const std::string page = "Settings \u25b8 Emulators";
  std::string out(reason);
  for (const std::string& advice :
       {" Set it in " + page + ".", " \u2014 set it in " + page, " \u2014 fix it in " + page}) {
    // Each erase shortens the text before the search starts again, so repeated advice goes too and
    // the loop ends.
    for (std::size_t at; (at = out.find(advice)) != std::string::npos;)
      out.erase(at, advice.size());
  }
  return out;
}

Element emulator_readiness_rows(const app::FileManager& fm, std::string title, std::string subtitle,
                                const Readiness& status, float t) {
  const theme::ResolvedTheme& th = fm.theme;
  auto heading = toolkit::row<view::Message>()
                     .spacing(8)
                     .align(toolkit::Alignment::Center)
                     .push(label(std::move(title), t, th.accent));
  settings_rows::push_status(heading, fm, status, t);
  auto column = toolkit::column<view::Message>()
                    .spacing(4)
                    .padding(toolkit::Padding{6, 0, 0, 0})
                    .push(std::move(heading))
                    .push(label(std::move(subtitle), t - 2, th.muted));
  if (status.state == Readiness::State::NotSetUp)
    column =
        std::move(column).push(label(strip_settings_advice(status.reason), t - 2, th.attention));
  return column;
}

Element emulator_card(const app::FileManager& fm, std::uint8_t emulator, const Readiness& status,
                      Element inside, float t) {
  const theme::ResolvedTheme& th = fm.theme;
  // A number past the table falls back to the Amiberry row, which keeps the lookup inside
  // kEmulators.
  const Emulator& row = kEmulators[emulator < kEmulators.size() ? emulator : kAmiberry];
  auto heading =
      toolkit::row<view::Message>()
          .spacing(8)
          .align(toolkit::Alignment::Center)
          .push(label(std::string(row.machine) + " \u2014 " + std::string(row.display_name), t + 1,
                      th.accent_3));
  settings_rows::push_status(heading, fm, status, t);
  auto column = toolkit::column<view::Message>().spacing(10).push(std::move(heading));
  if (status.state == Readiness::State::NotSetUp)
    column =
        std::move(column).push(label(strip_settings_advice(status.reason), t - 2, th.attention));
  column = std::move(column).push(std::move(inside));
  return toolkit::container(std::move(column))
      .width(toolkit::Length::fill())
      .padding(14)
      .style({.background = theme::to_toolkit(th.surface),
              .border = {theme::to_toolkit(th.border), 1, toolkit::Radius::all(4)}});
}

Element emulator_settings_rows(const app::FileManager& fm, std::uint8_t emulator, std::uint8_t row,
                               float t) {
  const auto fields = emulator_fields(emulator);
  // The row is checked before fields[row] is read. As a missing row gives an empty column and no
  // error, emulators() can ask for rows 0, 1 and 2 of each Amiga emulator without knowing how many
  // it has.
  if (row >= fields.size()) return toolkit::column<view::Message>();
  const theme::ResolvedTheme& th = fm.theme;
  const float s = view::ui_scale(fm);
  const EmulatorField& field = fields[row];
  const std::string tool(kEmulators[emulator].tool_key);
  const fm_state::ToolField key{tool, std::string(field.key)};
  const fm_state::EmulatorSettings& model = fm.run.emulator_settings;
  const auto edit = model.tool_edits.find(key);
  const std::string value = edit == model.tool_edits.end() ? std::string() : edit->second;
  const auto managed = model.managed_paths.find(key);
  const bool has_managed = managed != model.managed_paths.end();
  // The recorded path is the placeholder and not the value, so an untouched field shows it without
  // turning it into an edit.
  auto input =
      toolkit::text_input<view::Message>(has_managed ? managed->second.path : "not set", value)
          .id("fm-tool-" + tool + "-" + std::string(field.key))
          .font(toolkit::Font::monospace())
          .size(t)
          .padding(toolkit::Padding::all(5))
          .style(view_styles::input_style(th.surface_2, th.accent, th.fg))
          .on_input([tool, field = std::string(field.key)](std::string text) {
            // This callback runs after the function has returned, so it holds its own copies of
            // the tool and field keys; references to the locals would dangle.
            return m::Run{action::EditToolSetting{std::move(text), tool, field}};
          })
          .on_submit(m::Run{action::SaveToolSettings{}});
  auto line = toolkit::row<view::Message>()
                  .spacing(8)
                  .align(toolkit::Alignment::Center)
                  .push(std::move(input))
                  .push(view::text_button("Choose\u2026", th.accent_2, s)
                            .on_press(m::Run{action::ChooseToolPath{tool, std::string(field.key),
                                                                    field.folder}}));
  auto column = toolkit::column<view::Message>()
                    .spacing(4)
                    .push(label(std::string(field.label), t - 1, th.fg))
                    .push(std::move(line));
  // Spaces and line breaks alone count as blank, as does an empty string, because
  // find_first_not_of then finds nothing. The recorded path is then spelled out under the field,
  // with a warning if it no longer exists; once real text is typed that line goes away.
  const bool blank = value.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
  if (blank && has_managed) {
    const char* said = managed->second.exists ? "Installed by Tollix"
                                              : "Recorded by Tollix \u2014 missing; a run refuses";
    column = std::move(column).push(
        label(std::string(said) + ": " + managed->second.path, t - 2, th.muted));
  }
  return column;
}

}  // namespace run

namespace view {

namespace m = app::message;

float settings_area_height(float window_height) {
  // The 240 comes off first and the limits apply afterwards: 780 gives 540 and is cut to 520, 600
  // gives 360, and 300 gives 60 and is raised to 160. The area stops growing at a window height of
  // 760 and stops shrinking at 400.
  return std::min(520.0f, std::max(160.0f, window_height - 240));
}

std::string text_size_label(float text_size) {
  // Without a format or precision, to_chars writes the shortest digits that read back as the same
  // float, whatever the locale, so whole sizes get no decimal point. That form fits easily in 32
  // characters. It adds no terminating null, so the string is built from the written range.
  std::array<char, 32> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), text_size);
  return std::string(digits.data(), written.ptr) + " pt";
}

namespace settings_view {
namespace {

using Column = toolkit::Column<Message>;
using Row = toolkit::Row<Message>;

// "● {}" tinted accent for the chosen one, else `plain` tinted muted.
Element choice(const app::FileManager& fm, bool chosen, const std::string& name, std::string plain,
               Message message) {
  const float s = ui_scale(fm);
  if (chosen) return text_button("\u25cf " + name, fm.theme.accent, s).on_press(std::move(message));
  return text_button(std::move(plain), fm.theme.muted, s).on_press(std::move(message));
}

// Where the section is narrower than the row at a large text size, "Reset" goes under the
// others whole instead of breaking a letter a line.
Element size_row(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  // The message numbers are 1 for smaller, 0 for larger and 2 for reset, which is not the order of
  // the buttons. The label is drawn at fm.text_size itself and so previews the size it names,
  // while the buttons scale by s.
  return toolkit::wrap_row<Message>()
      .spacing(8)
      .line_spacing(6)
      .align(toolkit::Alignment::Center)
      .push(text_button("\u2212", th.accent, s).on_press(m::TextSize{1}))
      .push(label(text_size_label(fm.text_size), fm.text_size, th.fg))
      .push(text_button("+", th.accent, s).on_press(m::TextSize{0}))
      .push(text_button("Reset", th.muted, s).on_press(m::TextSize{2}));
}

Column appearance(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  auto column = toolkit::column<Message>().spacing(10);
  if (fm.surface != app::SurfaceKind::OwnWindow) {
    return std::move(column)
        .push(label("Theme and menu bar follow Tollix.", t, th.muted))
        .push(label("File Manager text size", t, th.muted))
        .push(size_row(fm));
  }
  auto themes = toolkit::wrap_row<Message>().spacing(6).line_spacing(6);
  for (const std::string& name : fm.theme_names)
    themes = std::move(themes).push(choice(fm, name == th.name, name, name, m::SetTheme{name}));
  // A config that says nothing about the menu bar counts as shown. The two buttons carry the state
  // wanted, true or false, not a request to flip the present one.
  const bool shown = fm.config.show_menu_bar.value_or(true);
  return std::move(column)
      .push(label("Theme", t, th.muted))
      .push(std::move(themes))
      .push(label("Text size (default 15 pt; chrome follows at half rate)", t, th.muted))
      .push(size_row(fm))
      .push(label("Menu bar", t, th.muted))
      .push(label(keys::key_hint_text("\u21e7\u2318M") +
                      " shows and hides it. F10 opens it, showing it first if it is hidden.",
                  t - 1, th.muted))
      .push(toolkit::row<Message>()
                .spacing(8)
                .push(choice(fm, shown, "Shown", "Shown", m::ToggleMenuBar{true}))
                .push(choice(fm, !shown, "Hidden", "Hidden", m::ToggleMenuBar{false})));
}

Column file_panes(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  const config::FileSettings& file = fm.config.file;
  const std::pair<const char*, bool> columns[] = {{"Size", file.show_size},
                                                  {"Modified", file.show_modified},
                                                  {"Permissions", file.show_permissions},
                                                  {"Type", file.show_type}};
  auto buttons = toolkit::column<Message>().spacing(6);
  // Numbers start at 1 and go up once per entry, so Size sends 1 and Type sends 4. The position in
  // columns is thus part of the message: reordering or inserting entries changes which column a
  // button switches, unless the handling of ToggleColumn changes with it.
  std::uint8_t number = 1;
  for (const auto& [name, shown] : columns) {
    buttons =
        std::move(buttons).push(text_button((shown ? "\u25cf " : "\u25cb ") + std::string(name),
                                            shown ? th.accent : th.muted, s)
                                    .on_press(m::ToggleColumn{number++}));
  }
  const bool exact = file.exact_size;
  return toolkit::column<Message>()
      .spacing(10)
      .push(label("Columns", t, th.muted))
      .push(label("Name is always shown. The same choices and widths apply to both panes.", t - 1,
                  th.muted))
      .push(std::move(buttons))
      .push(label("Size format", t, th.muted))
      .push(toolkit::row<Message>()
                .spacing(8)
                .push(choice(fm, !exact, "Human size", "Human size", m::SetExactSize{false}))
                .push(choice(fm, exact, "Exact bytes", "Exact bytes", m::SetExactSize{true})));
}

// Amiberry, FS-UAE or WinUAE as the current one of a choice, with the buttons that change it.
template <class Save>
Element amiga_choice(const app::FileManager& fm, std::string title, std::uint8_t current) {
  // Save is the action type a press sends, built from the emulator number alone. It is what keeps
  // the choice for executables apart from the one for floppies, as the buttons are otherwise
  // alike.
  auto buttons = toolkit::row<Message>().spacing(8);
  for (std::uint8_t emulator : {run::kAmiberry, run::kFsUae, run::kWinUae}) {
    const std::string name(run::kEmulators[emulator].display_name);
    buttons = std::move(buttons).push(
        choice(fm, emulator == current, name, name, m::Run{Save{emulator}}));
  }
  return toolkit::column<Message>()
      .spacing(6)
      .push(label(std::move(title), fm.text_size, fm.theme.fg))
      .push(std::move(buttons));
}

Column emulators(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const fm_state::EmulatorSettings& model = fm.run.emulator_settings;
  // While no setup is loaded, the reference below binds to this empty document; being static, it
  // is built once and outlives the call.
  static const setup_store::SetupDocument kNoSetup;
  const setup_store::SetupDocument& setup = model.setup ? *model.setup : kNoSetup;
  // The pointer to member lets one lambda read either choice, and the run settings must be tested
  // before the member inside them is read. The result is a view into fm.config, so nothing is
  // copied and it must not outlive that string. With nothing stored it is empty, and
  // resolve_amiga_emulator has just the setup to go by.
  const auto stored = [&fm](std::optional<std::string> config::RunSettings::*field) {
    std::optional<std::string_view> choice;
    if (fm.config.run && (*fm.config.run).*field) choice = *((*fm.config.run).*field);
    return choice;
  };
  const std::uint8_t executables =
      run::resolve_amiga_emulator(stored(&config::RunSettings::amiga), setup);
  const std::uint8_t floppies =
      run::resolve_amiga_emulator(stored(&config::RunSettings::floppy_emulator), setup);

  auto column = toolkit::column<Message>().spacing(16).push(
      label("What runs a double-clicked program. Locations are shared with Tollix; a blank field "
            "uses the one Tollix installed.",
            t - 1, th.muted));
  if (model.error) column = std::move(column).push(label(*model.error, t - 1, th.danger));
  // These cards have one check, shown on the heading, and one location row. The Amiga cards
  // further down have two checks, so they get an empty status for the heading and show each check
  // on a line inside.
  for (std::uint8_t emulator : {run::kVice, run::kXemu}) {
    column = std::move(column).push(run::emulator_card(
        fm, emulator, run::readiness_of(model.readiness[emulator]),
        toolkit::column<Message>().push(run::emulator_settings_rows(fm, emulator, 0, t)), t));
  }
  column = std::move(column)
               .push(amiga_choice<run::action::SaveAmigaEmulator>(fm, "Amiga executables run in",
                                                                  executables))
               .push(amiga_choice<run::action::SaveFloppyEmulator>(
                   fm, "Amiga floppies (.adf), and WinUAE hard disks (.hdf), run in", floppies));
  for (std::uint8_t emulator : {run::kAmiberry, run::kFsUae, run::kWinUae}) {
    // This follows the executables choice alone; picking an emulator for floppies does not change
    // the wording. The two readiness tables are separate as well, so one card can say Ready for
    // floppies and Not set up for executables.
    const bool chosen = emulator == executables;
    auto body =
        toolkit::column<Message>()
            .spacing(10)
            .push(run::emulator_settings_rows(fm, emulator, 0, t))
            .push(run::emulator_readiness_rows(
                fm, "Floppies (.adf)",
                "Need only the program \u2014 the config is picked each time you boot.",
                run::readiness_of(model.floppy_readiness[emulator]), t))
            .push(run::emulator_readiness_rows(
                fm, "Executables",
                chosen ? "Run through varadad \u2014 chosen above. The deploy folder is mounted in "
                         "the Amiga as a drive, and varadad watches it."
                       : "Run through varadad \u2014 not used while the other emulator is chosen "
                         "above.",
                run::readiness_of(model.readiness[emulator]), t))
            .push(run::emulator_settings_rows(fm, emulator, 1, t))
            .push(run::emulator_settings_rows(fm, emulator, 2, t));
    column = std::move(column).push(run::emulator_card(fm, emulator, {}, std::move(body), t));
  }
  return column;
}

}  // namespace
}  // namespace settings_view

Element settings_page(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  const bool own = fm.surface == app::SurfaceKind::OwnWindow;
  // The stored number is checked on each build: 1 is accepted on any surface, 2 needs the File
  // Manager's own window, and the rest become 0. A stored 2 inside the workbench therefore shows
  // Appearance. The list mark, the content and the buttons must all go by this value, not by
  // fm.settings_section, or they could disagree.
  const std::uint8_t section =
      fm.settings_section == 1 || (fm.settings_section == 2 && own) ? fm.settings_section : 0;

  std::vector<ChoiceItem> items = {{"Appearance", section == 0, m::SettingsSection{0}},
                                   {"File panes", section == 1, m::SettingsSection{1}}};
  if (own) items.push_back({"Emulators", section == 2, m::SettingsSection{2}});
  auto list = toolkit::container(choice_list(std::move(items), th.muted, th.accent, 132 * s, s))
                  .width(toolkit::px(132 * s));

  toolkit::Column<Message> shown = section == 1   ? settings_view::file_panes(fm)
                                   : section == 2 ? settings_view::emulators(fm)
                                                  : settings_view::appearance(fm);
  auto scroll = toolkit::scrollable(toolkit::container(std::move(shown))
                                        .width(toolkit::Length::fill())
                                        .padding(toolkit::Padding{0, 12, 0, 0}))
                    .id("fm-settings-scroll")
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())
                    .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
                    .style([fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
                      return view_styles::scroll_bar(fg, accent, 1, status);
                    });
  // The height depends on the window and not on the content, so switching sections leaves the
  // area's size alone and longer sections scroll.
  auto area = toolkit::container(std::move(scroll))
                  .width(toolkit::Length::fill())
                  .height(toolkit::px(settings_area_height(fm.window_size[1])));
  auto body = toolkit::column<Message>().push(
      toolkit::row<Message>().spacing(16).push(std::move(list)).push(std::move(area)));

  auto buttons = toolkit::row<Message>();
  if (section == 2) {
    const fm_state::EmulatorSettings& model = fm.run.emulator_settings;
    // All edits are compared with the saved values at once, so typing a path and then putting the
    // old one back counts as unedited. Save gets its message when something differs and the model
    // holds no error; otherwise the button is drawn but a press sends nothing.
    const bool edited = model.tool_edits != model.saved_tool_values;
    auto save = text_button("Save", edited ? th.accent : th.muted, s);
    if (edited && !model.error)
      save = std::move(save).on_press(m::Run{run::action::SaveToolSettings{}});
    buttons = std::move(buttons).push(std::move(save));
  }
  buttons =
      std::move(buttons).push(text_button("Close (Esc)", th.accent, s).on_press(m::CloseDialog{}));
  return dialog_card(fm, 640, "Settings", std::move(body), std::move(buttons));
}

}  // namespace view
