// A tool row's pieces and the tool card that arranges them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/discovery/java/java.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/icons.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace setup {
namespace wizard_rows_view_parts {

namespace st = discovery::tool_state;
namespace message = tollix_app::message;
using setup_wizard::ToolRole;
using tollix_app::WorkbenchMessage;
using toolkit::Length;
using toolkit::Padding;

constexpr icons::Icon kEmptyCircle = 47;
constexpr icons::Icon kCircleCheck = 48;
constexpr icons::Icon kCircleAlert = 49;
// Given before scaling; indented() multiplies it by the ui scale.
constexpr float kIndent = 18;

// What one view pass reads from the workbench.
struct Look {
  // A reference into the workbench, so a Look must not outlive the workbench it was made from. It
  // is meant for the length of one view call.
  const theme::ResolvedTheme& th;
  float s = 1;
};

// Functions that receive the workbench call this for themselves, while the small helpers take the
// finished Look. Both therefore draw with the same theme and scale.
Look look_of(const tollix_app::Workbench& wb) {
  return {wb.theme, tollix_app::ui_scale(wb.text_size)};
}

// Callers pass the size before scaling, and the multiplication by l.s happens here. Passing a size
// that is already scaled would apply the scale twice.
Element sized(const Look& l, std::string text, float size, theme::Color color) {
  return Element(toolkit::text(std::move(text))
                     .size(size * l.s)
                     .line_height(1.3f)
                     .color(theme::to_toolkit(color)));
}

// A wizard button; without a message it is drawn disabled.
Element button(const Look& l, std::string label, theme::Color color,
               std::optional<WorkbenchMessage> message) {
  auto b = ui::inset_text(std::move(label), color, l.s);
  if (message) return Element(std::move(b).on_press(std::move(*message)));
  return Element(std::move(b));
}

// Row controls that change tool settings wait while an installation runs.
std::optional<WorkbenchMessage> unless_installing(const SetupWizard& wizard, WorkbenchMessage m) {
  // An empty result makes button() leave out on_press. The test is for any running installation,
  // not just one that belongs to this row.
  if (wizard.install) return std::nullopt;
  return m;
}

// Falls back to the bare tool id when the row has no entry.
std::string display_name(const WizardToolRow& row) {
  return row.entry ? std::string(row.entry->name) : std::string(row.setup_row.tool);
}

// Returns null when the pins hold nothing for this tool and field, so callers test the result
// before using it.
const manifest::ToolPin* pin_for(const SetupWizard& wizard, std::string_view tool,
                                 std::string_view field) {
  return manifest::find_pin(wizard.pins, tool, field);
}

// Tool and field must both match. One tool can have several installable fields, and having one of
// them does not count for the others.
bool is_installed(const InstalledList& installed, std::string_view tool, std::string_view field) {
  return std::ranges::any_of(installed,
                             [&](const auto& p) { return p.first == tool && p.second == field; });
}

// Every part of an assembled pin prebuilt (none at all counts as prebuilt).
bool prebuilt(const manifest::ToolPin& pin) {
  // A plain archive is prebuilt, and a plan that is neither an archive nor assembled is not. For
  // an assembled plan, a single part with a make step is enough to give false, and install_step
  // then labels its button "Download & build".
  if (std::holds_alternative<manifest::install_plan::Archive>(pin.plan)) return true;
  const auto* assembled = std::get_if<manifest::install_plan::Assembled>(&pin.plan);
  if (!assembled) return false;
  return std::ranges::none_of(assembled->parts,
                              [](const auto& part) { return part.make.has_value(); });
}

// Compares the URL and not the tool or field, so every row whose pin points at the same archive
// counts as being installed. A true result also means wizard.install is set, which callers rely on
// when they dereference it.
bool being_installed(const SetupWizard& wizard, const manifest::ToolPin& pin) {
  return wizard.install && wizard.install->pin.url == pin.url;
}

// Decimal megabytes with one digit after the point: 12,345,678 bytes gives "12.3". The largest
// 64-bit count needs 16 characters, so it fits in the buffer with its terminator.
std::string megabytes(std::uint64_t bytes) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", static_cast<double>(bytes) / 1'000'000.0);
  return text.data();
}

std::string phase_text(const tool_jobs::Installation& job, const manifest::ToolPin& pin) {
  const std::string x = pin.package + " " + pin.version;
  switch (job.phase) {
    case manifest::InstallPhase::Downloading:
      return "Downloading " + x + " \u2014 " + megabytes(job.bytes) + " of " +
             megabytes(pin.bytes) + " MB";
    case manifest::InstallPhase::Verifying:
      return "Verifying " + x + "\u2026";
    case manifest::InstallPhase::Unpacking:
      return "Unpacking " + x + "\u2026";
    // Leaves the switch for the return at the end, which gives the function a result on every
    // path.
    case manifest::InstallPhase::Building:
      break;
  }
  return "Building " + x + " on this PC\u2026";
}

std::string from_line(std::string source, const manifest::ToolPin& pin) {
  return std::move(source) + " \u00b7 from " + std::string(manifest::url_host(pin.url));
}

Element icon_of(const Look& l, const StateMark& mark, float size) {
  return Element(icons::icon(mark.icon, size * l.s, mark.icon_color));
}

// A row of a title and its help tip, behind any leading element.
Element titled(const Look& l, std::optional<Element> lead, Element title,
               std::optional<Element> name, std::string_view help) {
  // The order is lead, title, name, help tip. A missing lead or name is not pushed at all, so it
  // leaves no empty slot with its own spacing.
  auto row = toolkit::row<WorkbenchMessage>().spacing(8 * l.s).align(toolkit::Alignment::Center);
  if (lead) row.push(std::move(*lead));
  row.push(std::move(title));
  if (name) row.push(std::move(*name));
  row.push(ui::help_tip_text(help, l.th, l.s));
  return Element(std::move(row));
}

Element indented(const Look& l, Element content) {
  return Element(toolkit::container(std::move(content))
                     .padding(Padding{0, 0, 0, kIndent * l.s})
                     .width(Length::fill()));
}

// The emulators whose setup the user brings: what each needs, by tool id.
struct EmulatorNote {
  std::string_view tool;
  std::string_view note;
};
// The element count is written out. Raise it when adding a note, and lower it when removing one,
// or the array ends in an entry with an empty tool id.
constexpr std::array<EmulatorNote, 4> kEmulatorNotes{{
    {"fs-uae",
     "FS-UAE includes the free AROS ROM. Choose a .fs-uae config and the folder it mounts "
     "below: the config must mount that folder as a hard drive (hard_drive_0), and the Amiga "
     "must run varadad to start what Tollix copies there. Kickstart and AmigaOS are not "
     "included."},
    {"winuae",
     "WinUAE comes without a Kickstart ROM or AmigaOS. Open it, set up your Amiga, add the "
     "folder Tollix deploys to as a hard drive and save a .uae file, then choose that file and "
     "the folder below."},
    {"amiberry",
     "Amiberry includes the free AROS ROM. Open it, set up your Amiga and save a .uae file, "
     "then choose that file and its mounted folder below. Kickstart and AmigaOS are not "
     "included."},
    {"xemu-xmega65",
     "Xemu needs a MEGA65 ROM, which Tollix can't include. Get the free open ROM from "
     "files.mega65.org, then in Xemu: right-click \u25b8 SD-card \u25b8 Update files on SD "
     "image."},
}};

// Whether a tool has a note also matters beyond the text: tool_card offers "Open emulator" only
// for tools that have one.
std::optional<std::string_view> emulator_note(std::string_view tool) {
  for (const auto& n : kEmulatorNotes) {
    if (n.tool == tool) return n.note;
  }
  return std::nullopt;
}

// The tool settings a ready tool's card asks for.
struct CardField {
  std::string_view tool;
  std::string_view field;
  // Shown through the help tip beside the field's label, not as a line of its own.
  std::string_view help;  // Markdown
};
constexpr std::string_view kDeployHelp =
    "A folder on this PC that the configuration mounts as an Amiga drive. Tollix copies your "
    "program into it.";
// The order here is the order of the blocks on a card. Each tool and field pair must match a field
// declared in the settings, because tool_card skips an entry for which declared_field finds
// nothing. As with the notes, the count must follow the number of entries.
constexpr std::array<CardField, 7> kCardFields{{
    {"amiberry", "config",
     "The Amiga setup Amiberry starts: the `.uae` file you saved in Amiberry's own settings."},
    {"amiberry", "deploy_dir", kDeployHelp},
    {"fs-uae", "config", "The Amiga setup FS-UAE starts: the `.fs-uae` file you saved."},
    {"fs-uae", "deploy_dir", kDeployHelp},
    {"winuae", "config",
     "The Amiga setup WinUAE starts: the `.uae` file you saved in WinUAE's own settings."},
    {"winuae", "deploy_dir",
     "A folder on this PC that the configuration mounts as an Amiga drive (a directory under "
     "Hard drives in WinUAE). Tollix copies your program into it."},
    {"vbcc", "ndk",
     "The AmigaOS headers vbcc compiles C against. Tollix finds them next to vbcc; choose them "
     "only if yours are somewhere else."},
}};

// The pointer refers into the sequence that declared_fields returns, so that sequence must live on
// after this call. Null means the tool declares no such key.
const toolchains::SettingField* declared_field(std::string_view tool, std::string_view key) {
  for (const toolchains::SettingField& f : settings::declared_fields(tool)) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// Copies the tool and field into strings so the message owns its text and does not depend on the
// views it was built from.
WorkbenchMessage choose_path(const SetupWizard& wizard, std::string_view tool,
                             std::string_view field, std::string title) {
  return message::PickMachineFile{std::string(tool), std::string(field), std::move(title),
                                  wizard.kind};
}

// One tool setting of a ready tool: its label and help, what it is set to, how to set it.
Element field_block(const tollix_app::Workbench& wb, const Look& l, const SetupWizard& wizard,
                    const CardField& entry, const toolchains::SettingField& field) {
  const manifest::ToolPin* pin = pin_for(wizard, entry.tool, entry.field);
  const bool installed = is_installed(wizard.installed_tools, entry.tool, entry.field);
  const std::optional<std::string> value =
      settings_map::get_str_alt(wizard, entry.tool, entry.field);
  // A download is offered only while nothing fills the setting: a chosen path or an earlier
  // installation both take it away. Since a pin is part of the condition, *pin is valid wherever
  // offer is true.
  const bool offer = pin && !installed && !value;

  // The first match wins. A path set by the user is shown even if Tollix has installed a copy too,
  // then comes the installed copy, and only then is the setting reported as missing.
  Element value_line = [&] {
    if (value) return sized(l, *value, 11, l.th.ok);
    if (pin && installed) {
      auto folder = manifest::tools_folder(*pin);
      // tools_folder can fail, and its error text then stands where the path would be.
      const std::string where =
          folder ? manifest::installed_program_path(*pin, *folder).string() : folder.error();
      return sized(l, "Installed by Tollix \u2014 " + where, 11, l.th.ok);
    }
    // A required field gets the accent and names what depends on it; an optional one is only
    // stated as unset, in muted text.
    if (field.required) return sized(l, "Not set \u2014 \u25b6 Run needs this.", 11, l.th.accent_3);
    return sized(l, "Not set.", 11, l.th.muted);
  }();

  auto actions = toolkit::row<WorkbenchMessage>().spacing(6 * l.s);
  if (offer) actions.push(install_step(wb, wizard, *pin, entry.tool, entry.field));
  const bool folder = field.kind == toolchains::SettingKind::Folder;
  // Present whether or not the field is set, so an existing path can be replaced. The field's kind
  // changes the label; the message is the same for files and folders.
  actions.push(button(l, folder ? "Choose folder\u2026" : "Choose file\u2026", l.th.accent,
                      unless_installing(wizard, choose_path(wizard, entry.tool, entry.field,
                                                            std::string(field.label)))));

  auto block = toolkit::column<WorkbenchMessage>()
                   .spacing(4 * l.s)
                   .push(titled(l, std::nullopt, sized(l, std::string(field.label), 13, l.th.fg),
                                std::nullopt, entry.help))
                   .push(std::move(value_line))
                   .push(std::move(actions));
  auto column = toolkit::column<WorkbenchMessage>().spacing(4 * l.s).push(std::move(block));
  if (pin) {
    // Not tied to offer: the bar appears whenever this pin's archive is being installed, even if
    // another row started it.
    if (auto bar = install_progress_bar(wb, wizard, *pin)) column.push(std::move(*bar));
  }
  if (offer)
    column.push(sized(l, from_line(pin->label + " " + pin->version, *pin), 11, l.th.muted));
  return indented(l, Element(std::move(column)));
}

}  // namespace wizard_rows_view_parts

using namespace wizard_rows_view_parts;

// Chooses the icon and colours for a row's state. The branches are resolved at compile time for
// each alternative, so a new state that is not named here compiles and silently takes the last
// branch; check that this suits it.
StateMark state_mark(const WizardToolRow& row, const theme::ResolvedTheme& th) {
  return std::visit(
      [&](const auto& s) -> StateMark {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, st::Ok> || std::is_same_v<S, st::Found>) {
          return {kCircleCheck, th.ok, th.ok};
        } else if constexpr (std::is_same_v<S, st::NotIt> || std::is_same_v<S, st::Broken>) {
          return {kCircleAlert, th.danger, th.danger};
        } else if constexpr (std::is_same_v<S, st::NoJava>) {
          // For the runtime's own row, missing Java just means it is not installed yet, so it
          // stays muted. For another row it is an obstacle, so the mark asks for attention.
          if (row.setup_row.role == ToolRole::Runtime) return {kEmptyCircle, th.muted, th.muted};
          return {kCircleAlert, th.attention, th.attention};
        } else if constexpr (std::is_same_v<S, st::Blocked>) {
          return {kCircleAlert, th.attention, th.attention};
        } else {
          return {kEmptyCircle, th.muted, th.muted};
        }
      },
      row.state);
}

// The one-line wording for a row's state, used by both the main card and its companion rows. As in
// state_mark, a state without its own branch gets the final text.
std::string tool_state_line(const WizardToolRow& row) {
  return std::visit(
      [&](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, st::Ok>) {
          // A tool can be known to run without its version being known. The name then stands
          // alone, which also keeps the empty optional from being dereferenced below.
          if (!s.version) return "Ready \u2014 " + display_name(row) + " is installed and runs";
          return "Ready \u2014 " + display_name(row) + " " + *s.version;
        } else if constexpr (std::is_same_v<S, st::Found>) {
          return "Installed \u2014 " + s.note;
        } else if constexpr (std::is_same_v<S, st::NotIt>) {
          return "That file ran, and it is not this tool. Choose another one.";
        } else if constexpr (std::is_same_v<S, st::Broken>) {
          return "Found it, but it would not run: " + s.reason;
        } else if constexpr (std::is_same_v<S, st::NoJava>) {
          if (row.setup_row.role == ToolRole::Runtime) return "Java is not installed on this PC.";
          // "Below" relies on tool_card placing the runtime's companion row under the tool's own
          // lines. Moving that row means changing this text.
          return "Waiting for the Java runtime below.";
        } else if constexpr (std::is_same_v<S, st::TooOld>) {
          return java::too_old_text(s.version) + ".";
        } else if constexpr (std::is_same_v<S, st::Blocked>) {
          return "macOS blocked this tool because it was downloaded in a web browser.";
        } else {
          return "Not set up yet.";
        }
      },
      row.state);
}

// Gives the pin a row may offer for download, or null. A row recorded as installed gets none even
// if it is not ready, so a tool that is present but failing is not offered again. The result
// points into pins.
const manifest::ToolPin* offered_pin(const WizardToolRow& row,
                                     std::span<const manifest::ToolPin> pins,
                                     const InstalledList& installed) {
  const manifest::ToolPin* pin = manifest::find_pin(pins, row.setup_row.tool, row.setup_row.field);
  if (!pin || row.ready() || is_installed(installed, row.setup_row.tool, row.setup_row.field))
    return nullptr;
  return pin;
}

// Goes through all rows, not just those of one card, and matches by URL. The pin's own row matches
// as well, so one name means the archive is not shared and two or more mean that it is.
std::vector<std::string> pin_row_names(std::span<const WizardToolRow> rows,
                                       std::span<const manifest::ToolPin> pins,
                                       const manifest::ToolPin& pin) {
  std::vector<std::string> names;
  for (const WizardToolRow& row : rows) {
    const manifest::ToolPin* own =
        manifest::find_pin(pins, row.setup_row.tool, row.setup_row.field);
    if (own && own->url == pin.url) names.push_back(own->label);
  }
  return names;
}

// Shows either the running phase of this pin or its download button. While a different pin is
// being installed the button is still drawn, but disabled.
Element install_step(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                     const manifest::ToolPin& pin, std::string_view tool, std::string_view field) {
  const Look l = look_of(wb);
  // Must come before the button is built: a true result guarantees that wizard.install can be
  // dereferenced for its phase.
  if (being_installed(wizard, pin))
    return sized(l, phase_text(*wizard.install, pin), 16, l.th.accent);
  const std::string word = prebuilt(pin) ? "Download" : "Download & build";
  return button(
      l, word + " " + pin.package + " " + pin.version, l.th.accent,
      unless_installing(wizard, message::InstallTool{std::string(tool), std::string(field)}));
}

// Empty unless this pin's archive is the one being installed, so callers can ask for a bar without
// checking first.
std::optional<Element> install_progress_bar(const tollix_app::Workbench& wb,
                                            const SetupWizard& wizard,
                                            const manifest::ToolPin& pin) {
  if (!being_installed(wizard, pin)) return std::nullopt;
  const Look l = look_of(wb);
  // A pin with no known size gives 0 instead of a division by zero, and the cap at 1 keeps the bar
  // in range if more bytes are counted than the pin states. With 2,500,000 of 10,000,000 bytes the
  // fraction is 0.25, done is 250 and the rest of the row gets 750 portions.
  const double fraction = pin.bytes == 0
                              ? 0.0
                              : std::min(1.0, static_cast<double>(wizard.install->bytes) /
                                                  static_cast<double>(pin.bytes));
  // The bar's share of the width, in thousandths.
  const auto done = static_cast<std::uint16_t>(fraction * 1000.0 + 0.5);
  const float height = 6 * l.s;
  auto bar = toolkit::row<WorkbenchMessage>().width(Length::fill()).height(height);
  if (done > 0)
    bar.push(toolkit::container(toolkit::space(Length::fill(), Length::fixed(height)))
                 .width(Length::fill_portion(done))
                 .height(height)
                 .background(theme::to_toolkit(l.th.accent)));
  // The two portions add up to 1000. At either end the empty one is left out, so no part is pushed
  // with a portion of zero.
  if (done < 1000)
    bar.push(toolkit::space(Length::fill_portion(static_cast<std::uint16_t>(1000 - done)),
                            Length::fixed(height)));
  return Element(toolkit::container(std::move(bar))
                     .width(Length::fill())
                     .height(height)
                     .background(theme::to_toolkit(l.th.surface_2)));
}

// Builds the buttons of one row and the lines under them. The offers set is shared by the rows
// drawn in the same pass: the first row to add a key shows that button and later rows leave it
// out, so the drawing order decides where a shared button appears.
Element tool_actions(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                     std::span<const WizardToolRow> rows, const WizardToolRow& row,
                     OfferSet& offers) {
  const Look l = look_of(wb);
  const std::string tool(row.setup_row.tool);
  const std::string field(row.setup_row.field);
  // Wrapping: on a narrow card or at a large text size a button moves to the next line whole
  // rather than being squeezed to a column of letters.
  auto actions = toolkit::wrap_row<WorkbenchMessage>().spacing(6 * l.s).line_spacing(6 * l.s).align(
      toolkit::Alignment::Center);

  if (const auto* blocked = std::get_if<st::Blocked>(&row.state)) {
    // A folder whose name is not text cannot be keyed; it always shows its own button.
    const std::string folder_text = os::path_text(blocked->bundle);
    const bool keyed = folder_text == blocked->bundle.native();
    // emplace reports true only for a key that was not there yet. The fixed word "quarantine"
    // takes the place a URL has in the download keys, which keeps the two kinds of entry apart in
    // one set.
    if (!keyed || offers.emplace("quarantine", folder_text).second) {
      actions.push(button(l, "Allow " + tools::program_display_name(blocked->bundle) + "'s tools",
                          l.th.accent,
                          unless_installing(wizard, message::AllowDownloadedTool{tool, field})));
    }
  }

  std::optional<std::string> from;
  bool held_for_prerequisite = false;
  const manifest::ToolPin* pin = offered_pin(row, wizard.pins, wizard.installed_tools);
  // Keyed by archive, so tools that come in one download get one button between them. offered_pin
  // is tested first, which means a row that needs no download does not claim the key.
  if (pin && offers.emplace(pin->url, pin->sha256).second) {
    // A pin that must be built cannot start while a prerequisite is missing, so the prerequisite's
    // text replaces the button. The key is already claimed by now, so later rows with the same
    // archive do not repeat that text.
    if (!prebuilt(*pin) && wizard.build_prerequisite) {
      held_for_prerequisite = true;
    } else {
      const std::vector<std::string> names = pin_row_names(rows, wizard.pins, *pin);
      std::string source = pin->label + " " + pin->version;
      // An archive that serves several rows is named by its package, with the rows in brackets:
      // package "P", version "2.1" and rows "A" and "B" give "P 2.1 (A, B)". An archive for one
      // row uses the pin's own label.
      if (names.size() >= 2) {
        source = pin->package + " " + pin->version + " (";
        for (std::size_t i = 0; i < names.size(); ++i) source += (i ? ", " : "") + names[i];
        source += ")";
      }
      from = from_line(std::move(source), *pin);
      actions.push(install_step(wb, wizard, *pin, tool, field));
    }
  }

  // Offered in every state, so a ready tool can be pointed at another program.
  actions.push(button(l, "Choose installed tool\u2026", l.th.accent,
                      unless_installing(wizard, choose_path(wizard, tool, field,
                                                            std::string(row.setup_row.title)))));

  auto block = toolkit::column<WorkbenchMessage>().spacing(4 * l.s).push(std::move(actions));
  // The wizard holds a single notice, so tool and field are compared to show it only under the row
  // it is about.
  if (wizard.allow_notice && wizard.allow_notice->tool == tool &&
      wizard.allow_notice->field == field) {
    block.push(sized(l, wizard.allow_notice->text, 12,
                     wizard.allow_notice->succeeded ? l.th.ok : l.th.danger));
  }
  // Rows that share one archive all show its progress.
  if (const manifest::ToolPin* own = pin_for(wizard, tool, field)) {
    if (auto bar = install_progress_bar(wb, wizard, *own)) block.push(std::move(*bar));
  }
  // Set only when this row shows the download step, so the source line stays with its button.
  if (from) block.push(sized(l, *from, 11, l.th.muted));
  // The flag is raised only after build_prerequisite was found to be set, so the dereference
  // holds.
  if (held_for_prerequisite) block.push(sized(l, *wizard.build_prerequisite, 12, l.th.accent_3));
  return Element(std::move(block));
}

// Draws a runtime or front end inside the card of the tool it belongs to, indented and smaller. It
// uses the same tool_actions as the main row and passes on the same offers set, so it does not
// repeat a download the card already shows.
Element companion_row(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                      std::span<const WizardToolRow> rows, const WizardToolRow& row,
                      std::string_view prefix, OfferSet& offers) {
  const Look l = look_of(wb);
  const StateMark mark = state_mark(row, l.th);
  // Only these two states turn the line red. In the others the icon alone carries the colour and
  // the text stays muted, unlike the main row, which uses the mark's line colour.
  const bool failed =
      std::holds_alternative<st::NotIt>(row.state) || std::holds_alternative<st::Broken>(row.state);
  auto column =
      toolkit::column<WorkbenchMessage>()
          .spacing(4 * l.s)
          .push(titled(
              l, icon_of(l, mark, 13),
              sized(l, std::string(prefix) + ": " + std::string(row.setup_row.title), 13, l.th.fg),
              std::nullopt, row.setup_row.description))
          .push(sized(l, tool_state_line(row), 12, failed ? l.th.danger : l.th.muted));
  // Installing a newer Java would not help while a path is set, because the setting wins. The hint
  // is therefore limited to the case where the old version comes from a setting.
  if (std::holds_alternative<st::TooOld>(row.state) &&
      settings_map::get_str_alt(wizard, row.setup_row.tool, row.setup_row.field)) {
    column.push(sized(l,
                      "This Java is set in Settings \u25b8 Machine, so Tollix uses it even once "
                      "Temurin 21 is installed. Clear that path, or choose a newer Java.",
                      12, l.th.accent_3));
  }
  column.push(tool_actions(wb, wizard, rows, row, offers));
  return indented(l, Element(std::move(column)));
}

// The pointers refer into rows and are valid only as long as its storage is.
std::vector<const WizardToolRow*> filter_tool_rows(std::span<const WizardToolRow> rows,
                                                   std::string_view tool) {
  std::vector<const WizardToolRow*> out;
  for (const WizardToolRow& row : rows) {
    if (row.setup_row.role == ToolRole::FrontEnd && row.setup_row.tool == tool) out.push_back(&row);
  }
  return out;
}

// Stacks one tool's whole card: title, state, path, notes and actions, then its companion rows,
// then the settings of a ready tool. Each optional part is pushed only when it has something to
// say. The order matters for offers, since whichever row is drawn first claims a shared button.
Element tool_card(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                  std::span<const WizardToolRow> rows, const WizardToolRow& row, OfferSet& offers) {
  const Look l = look_of(wb);
  const StateMark mark = state_mark(row, l.th);
  const std::string_view tool = row.setup_row.tool;
  auto card = toolkit::column<WorkbenchMessage>().spacing(4 * l.s).width(Length::fill());
  card.push(titled(l, icon_of(l, mark, 15), sized(l, std::string(row.setup_row.title), 15, l.th.fg),
                   sized(l, display_name(row), 12, l.th.muted), row.setup_row.description));
  card.push(sized(l, tool_state_line(row), 12, mark.line_color));
  // Left out when the row has no program path.
  if (const auto path = row.program()) card.push(sized(l, path->string(), 11, l.th.muted));
  if (const auto* differs = std::get_if<version_note::Differs>(&row.note)) {
    card.push(sized(l,
                    "You have " + differs->found + "; Tollix was tested with " + differs->tested +
                        ". That usually works.",
                    11, l.th.muted));
  }
  // Comes before the companion rows, so a download shared with them appears under the main tool.
  card.push(tool_actions(wb, wizard, rows, row, offers));
  // Depends on the pin alone and not on the row's state, so the reminder remains once the tool is
  // installed.
  if (const manifest::ToolPin* pin = pin_for(wizard, tool, row.setup_row.field);
      pin && pin->needs) {
    card.push(sized(l, "Still needed after installing " + pin->package + ": " + *pin->needs + ".",
                    12, l.th.accent_3));
  }
  const std::optional<std::string_view> note = emulator_note(tool);
  if (note) card.push(sized(l, std::string(*note), 12, l.th.muted));
  // Does not go through unless_installing: opening the emulator changes no tool setting, so the
  // button stays active during an installation.
  if (note && row.ready() && row.setup_row.role == ToolRole::Emulator) {
    card.push(button(l, "Open emulator", l.th.accent, message::OpenEmulator{std::string(tool)}));
  }
  // Stops at the first matching runtime, so a card shows at most one "Needs" row.
  for (const WizardToolRow& other : rows) {
    if (other.setup_row.role == ToolRole::Runtime && other.setup_row.tool == tool) {
      card.push(companion_row(wb, wizard, rows, other, "Needs", offers));
      break;
    }
  }
  // A front end drawn as the main row would otherwise find itself in the filter and be listed as
  // its own companion.
  if (row.setup_row.role != ToolRole::FrontEnd) {
    for (const WizardToolRow* front : filter_tool_rows(rows, tool))
      card.push(companion_row(wb, wizard, rows, *front, "Optional", offers));
  }
  // Settings wait until the tool is ready, which keeps the card of a tool still being set up to
  // its installation steps.
  if (row.ready()) {
    for (const CardField& entry : kCardFields) {
      if (entry.tool != tool) continue;
      if (const toolchains::SettingField* field = declared_field(entry.tool, entry.field))
        card.push(field_block(wb, l, wizard, entry, *field));
    }
  }
  return Element(std::move(card));
}

}  // namespace setup
