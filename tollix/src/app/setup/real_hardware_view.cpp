// The Real hardware step's bodies: a C64 Ultimate's or an Apollo's host and the Apollo's deploy
// drawer with their result lines, and the MEGA65's look-up, manual address and transport tools.
#include "tollix/src/app/setup/real_hardware_view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/machines/provenance.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace setup {
namespace real_hardware_view_parts {

namespace message = tollix_app::message;
namespace cr = machines::connection_result;
namespace dr = machines::drawer_result;
using tollix_app::WorkbenchMessage;
using toolkit::Length;

// ---- The result texts ----

// The colour of a result line, resolved against the theme when drawn.
enum class Tone : std::uint8_t { Muted, Ok, Warning, Danger };

// Turns a table entry's tone into a theme colour at draw time, so the constexpr tables hold no
// colours and follow the current theme.
theme::Color tone_color(Tone tone, const theme::ResolvedTheme& th) {
  switch (tone) {
    case Tone::Ok:
      return th.ok;
    case Tone::Warning:
      return th.accent_3;
    case Tone::Danger:
      return th.danger;
    // Muted leaves the switch and takes the return below it, which also gives the function a value
    // after the switch. There is no default label, so a new Tone without a case would be drawn
    // muted.
    case Tone::Muted:
      break;
  }
  return th.muted;
}

// The position of the alternative T in the variant V.
template <class T, class V>
struct alternative;
// Only a std::variant matches this specialization; the primary template is declared but not
// defined, so any other V fails to compile.
template <class T, class... Ts>
struct alternative<T, std::variant<Ts...>> {
  // Counted at compile time from the variant's own list. For T = B in std::variant<A, B, C>, A
  // raises i to 1, B stops the count, and the index is 1.
  static constexpr std::size_t index = [] {
    std::size_t i = 0;
    // The fold over && stops at the first false, which is the matching type, so the types after it
    // are not counted. A T that is not in the list would give the number of alternatives, an index
    // no result ever has.
    static_cast<void>(((std::is_same_v<T, Ts> ? false : (++i, true)) && ...));
    return i;
  }();
};
// The same number that index() returns at run time for a variant holding T. The tables below are
// keyed by it, so reordering the variant's alternatives does not break them.
template <class T, class V>
constexpr std::size_t index_of = alternative<T, V>::index;

// One result text: the outcome it is for (its place in the result variant), the machine tool it
// is for (empty: every machine), and its pattern, whose {names} are filled in when drawn.
struct ResultText {
  // Compared with result.index() in text_for, so it has to come from index_of on the same variant
  // type as the result.
  std::size_t outcome;
  // Matched against HostedHardware's tool for a connection test and against "apollo" for a drawer
  // check.
  std::string_view tool;
  // Each name between braces must be one that value_of knows, and each brace must be closed;
  // filled checks both only when the text is drawn.
  std::string_view pattern;
  Tone tone;
};

using Connection = machines::ConnectionTestResult;
// Answered has no shared entry, so a further machine reached by its host needs its own Answered
// text here as well as its entry in kHostTexts. The array's size must equal the number of entries:
// a larger one leaves a zeroed entry, which text_for would read as a shared, empty text for the
// outcome at index 0.
constexpr std::array<ResultText, 6> kConnectionTexts{{
    {index_of<cr::NoHost, Connection>, "",
     "No host saved, so there is nothing to test yet. Type the {name}'s name or address above.",
     Tone::Muted},
    {index_of<cr::Answered, Connection>, "c64-ultimate",
     "Your C64 Ultimate answered ({text}). Only a deploy shows whether a program runs.", Tone::Ok},
    {index_of<cr::Answered, Connection>, "apollo",
     "{host} answered ({text}). The Apollo is on the network; only a deploy shows whether "
     "ApolloExplorer is running.",
     Tone::Ok},
    {index_of<cr::NoAnswer, Connection>, "",
     "No answer from {host} ({text}). Is the {name} on, on the same network as this PC, and is "
     "Tollix allowed on the local network?",
     Tone::Warning},
    {index_of<cr::Refused, Connection>, "", "{host} answered, but said no: {text}.", Tone::Danger},
    {index_of<cr::NotTested, Connection>, "", "The test itself could not run: {text}",
     Tone::Danger},
}};

using Drawer = machines::DrawerCheckResult;
// Every entry is shared, since the drawer check exists for the Apollo alone. {volume} and
// {volumes} may stand only in the VolumeMissing text, because drawer_result_line fills them for no
// other outcome.
constexpr std::array<ResultText, 7> kDrawerTexts{{
    {index_of<dr::NoHost, Drawer>, "",
     "Save the Apollo's host above first: the check asks the machine.", Tone::Muted},
    {index_of<dr::DrawerFound, Drawer>, "", "{drawer} is there.", Tone::Ok},
    {index_of<dr::VolumeMissing, Drawer>, "",
     "The Apollo has no volume called {volume}:. It has {volumes}.", Tone::Warning},
    {index_of<dr::DrawerMissing, Drawer>, "",
     "{drawer} does not exist on the Apollo. Create it there, or type the drawer varadad "
     "watches.",
     Tone::Warning},
    {index_of<dr::NotListening, Drawer>, "",
     "The Apollo answered, but ApolloExplorer is not listening. Start it on the Amiga and check "
     "again.",
     Tone::Warning},
    {index_of<dr::NoAnswer, Drawer>, "",
     "No answer from the Apollo ({text}). Is it on and on this network?", Tone::Warning},
    {index_of<dr::Failed, Drawer>, "", "The check itself could not run: {text}", Tone::Danger},
}};

// The values a pattern's names stand for.
struct Fill {
  // The views borrow from the caller's strings and from the result, so a Fill must be used up
  // before those go away. A value left unset is empty and its name is replaced by nothing.
  std::string_view host = {};
  std::string_view name = {};
  std::string_view text = {};
  std::string_view drawer = {};
  std::string_view volume = {};
  // Owned rather than viewed, because the joined list is built for this one line and has no other
  // owner.
  std::string volumes = {};
};

// The returned view can point into fill itself (volumes), so it is good only as long as that Fill;
// filled copies it into its output at once.
std::string_view value_of(const Fill& fill, std::string_view name) {
  if (name == "host") return fill.host;
  if (name == "name") return fill.name;
  if (name == "text") return fill.text;
  if (name == "drawer") return fill.drawer;
  if (name == "volume") return fill.volume;
  // The last known name is checked here rather than compared like the others, so a misspelt name
  // in a table is caught instead of being shown as the volumes.
  ZQM_INVARIANT(name == "volumes", "a result pattern names a known value");
  return fill.volumes;
}

// The pattern with each {name} replaced, in one pass: a value is never read as a pattern, so a
// machine's answer that holds braces is shown as it came.
std::string filled(std::string_view pattern, const Fill& fill) {
  std::string out;
  while (!pattern.empty()) {
    // For "{host} answered" the brace is at 0 and its partner at 5, so the name is substr(1, 4),
    // "host", and six characters are then removed, leaving " answered".
    const std::size_t open = pattern.find('{');
    // Without a further brace open is npos, and substr(0, npos) takes the whole rest. The append
    // therefore has to come before the break, or the text after the last name would be lost.
    out += pattern.substr(0, open);
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('}', open);
    ZQM_INVARIANT(close != std::string_view::npos, "a result pattern closes its names");
    out += value_of(fill, pattern.substr(open + 1, close - open - 1));
    // Moves past the closing brace, so each round shortens the pattern and the loop ends.
    pattern.remove_prefix(close + 1);
  }
  return out;
}

// The machine's own text for the outcome, else the one for every machine.
template <std::size_t N>
const ResultText& text_for(const std::array<ResultText, N>& table, std::size_t outcome,
                           std::string_view tool) {
  // Remembered rather than returned at once: an entry for the machine itself may still follow, and
  // it wins wherever it stands in the table. Of several shared entries for one outcome the last
  // would be used.
  const ResultText* shared = nullptr;
  for (const ResultText& entry : table) {
    if (entry.outcome != outcome) continue;
    if (entry.tool == tool) return entry;
    if (entry.tool.empty()) shared = &entry;
  }
  // Reached with null only if the outcome has neither a text for this tool nor a shared one, for
  // example after an alternative was added to the variant without its table entry.
  ZQM_INVARIANT(shared != nullptr, "every result has its text");
  // The reference points into the table passed in, which for both callers is a constant that lives
  // as long as the program.
  return *shared;
}

// The payload text of an outcome that carries one; empty otherwise.
template <class V>
std::string_view payload(const V& result) {
  return std::visit(
      [](const auto& outcome) -> std::string_view {
        // Chosen per alternative at compile time, so an outcome gains its text in the line merely
        // by having a member called text. The view points into the result, which must outlive it.
        if constexpr (requires { outcome.text; }) {
          return outcome.text;
        } else {
          return {};
        }
      },
      result);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    // The separator goes in only once something has been written: {"System", "Work"} gives
    // "System, Work", a single name stands alone, and no names give an empty text.
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// ---- The look ----

struct Look {
  // Borrowed from the workbench's theme. A Look is made anew for each drawing of the step and must
  // not be kept beyond it.
  const theme::ResolvedTheme& th;
  // The interface scale. Helpers that take a size multiply it themselves, so callers pass unscaled
  // sizes to them (13 at a scale of 1.5 is drawn at 19.5), while spacings set directly on rows and
  // columns are multiplied where they are written.
  float s = 1;
};

// A text of `size` × s.
Element line(const Look& l, std::string text, float size, theme::Color color) {
  return dialogs::dialog_text(std::move(text), size * l.s, color);
}

// A step button; without a message it is drawn disabled and does nothing.
Element step_button(const Look& l, std::string label, theme::Color color,
                    std::optional<WorkbenchMessage> message) {
  // The optional message is what decides between a live and a disabled button, so callers express
  // "busy" by passing nothing, usually through unless_running.
  return Element(ui::inset_text(std::move(label), color, l.s).on_press_maybe(std::move(message)));
}

// A title and the help tip beside it.
Element labelled_title(const Look& l, std::string title, float size, std::string_view help) {
  return Element(toolkit::row<WorkbenchMessage>()
                     .spacing(8 * l.s)
                     .align(toolkit::Alignment::Center)
                     .push(line(l, std::move(title), size, l.th.fg))
                     .push(ui::help_tip_text(help, l.th, l.s)));
}

// A one-line field filled from the wizard. Each edit turns the new text into a message through
// `edited`, and Enter sends `enter`, which callers make the same message as their Save button's.
// The field keeps no draft here: the shown value is the wizard's text, so an edit that is not
// stored there would not stay.
template <class F>
Element input(const Look& l, std::string placeholder, std::string value, F edited,
              WorkbenchMessage enter) {
  return Element(toolkit::text_input<WorkbenchMessage>(std::move(placeholder), std::move(value))
                     .size(13 * l.s)
                     .padding(toolkit::Padding::all(5 * l.s))
                     .style(view_styles::text_field(l.th, l.th.surface))
                     .width(Length::fill())
                     .on_input(std::move(edited))
                     .on_submit(std::move(enter)));
}

// An input, then its buttons, on one line.
Element input_row(const Look& l, Element field, std::vector<Element> buttons) {
  auto row = toolkit::row<WorkbenchMessage>()
                 .spacing(8 * l.s)
                 .align(toolkit::Alignment::Center)
                 .width(Length::fill());
  row.push(std::move(field));
  // The buttons were passed by value, so each one can be moved out of the vector into the row.
  for (Element& button : buttons) row.push(std::move(button));
  return Element(std::move(row));
}

// The message, unless the job it would start is already running.
std::optional<WorkbenchMessage> unless_running(bool running, WorkbenchMessage m) {
  if (running) return std::nullopt;
  return m;
}

// ---- The C64 Ultimate and the Apollo ----

// What the host group says of each machine reached by its name.
struct HostTexts {
  // The key that host_texts looks up; it must equal the tool name in HostedHardware, which is also
  // the settings key under which the host is read.
  std::string_view tool;
  std::string_view placeholder;
  std::string_view help;
};
constexpr std::array<HostTexts, 2> kHostTexts{{
    {"c64-ultimate", "e.g. c64u.local",
     "The Ultimate's network name, which survives the router handing out a new address.\n\n"
     "**Test connection** asks it for its API version. That changes nothing on the machine."},
    {"apollo", "e.g. 192.168.1.50",
     "The Apollo's network name or address.\n\n**Test connection** pings it. A reply shows the "
     "machine is on the network, not that ApolloExplorer is running."},
}};

// A linear search by tool name. A tool without an entry is a programming error, not a state the
// user can cause by typing.
const HostTexts& host_texts(std::string_view tool) {
  for (const HostTexts& texts : kHostTexts) {
    if (texts.tool == tool) return texts;
  }
  ZQM_INVARIANT(false, "a machine reached by its host has its host texts");
  return kHostTexts[0];
}

// This text spells out the default drawer, while the field's placeholder and the line under it
// take it from machines::default_apollo_drawer(). If that default changes, the words here have to
// change with it.
constexpr std::string_view kDrawerHelp =
    "Where Tollix puts your program and deploy.txt on the Apollo. varadad must watch this "
    "drawer.\n\nLeave it empty for Personal:Sources, the A6000's own drawer. Change it only if "
    "your Apollo is set up differently. A project can still choose its own in Settings \u25b8 "
    "Target.\n\n**Check drawer** asks ApolloExplorer whether it exists, so ApolloExplorer must "
    "be running. It changes nothing on the machine.";

std::string saved_line(std::string_view value) {
  return "Saved: " + std::string(value) + ". Settings \u25b8 Machine shows the same setting.";
}

Element host_group(const Look& l, const SetupWizard& wizard, const HostedHardware& hardware) {
  const HostTexts& texts = host_texts(hardware.tool);
  // The saved host, as opposed to wizard.host_text, which is what stands in the field now. The two
  // differ while the user types, until Save.
  const std::optional<std::string> host = settings_map::get_str_alt(wizard, hardware.tool, "host");
  // A test is running as long as the wizard holds its job; that one fact changes the button's
  // label and takes its message away.
  const bool testing = wizard.connection_test.has_value();
  std::vector<Element> buttons;
  buttons.push_back(step_button(l, "Save", l.th.fg, message::SaveWizardHost{}));
  buttons.push_back(step_button(l, testing ? "Testing\u2026" : "Test connection", l.th.accent,
                                unless_running(testing, message::TestWizardConnection{})));
  auto group = toolkit::column<WorkbenchMessage>().spacing(6 * l.s).width(Length::fill());
  group.push(labelled_title(l, "Your " + std::string(hardware.name), 15, texts.help));
  group.push(
      input_row(l,
                input(
                    l, std::string(texts.placeholder), wizard.host_text,
                    [](std::string text) { return message::EditWizardHost{std::move(text)}; },
                    message::SaveWizardHost{}),
                std::move(buttons)));
  // Shows the saved value and not the typed one, so an edit that was not saved yet can be told
  // from one that was.
  group.push(line(l, host ? saved_line(*host) : "No host saved yet.", 11, l.th.muted));
  if (wizard.connection_result) {
    // The line names the saved host, not the field's text. With none saved the host is empty,
    // which the NoHost text does not mention.
    ResultLine result =
        connection_result_line(*wizard.connection_result, hardware, host.value_or(""), l.th);
    group.push(line(l, std::move(result.text), 12, result.color));
  }
  return Element(std::move(group));
}

Element drawer_group(const Look& l, const SetupWizard& wizard) {
  const std::optional<std::string> saved = settings_map::get_str_alt(wizard, "apollo", "drawer");
  // Used as the field's placeholder, in the line that names the default, and in the result line
  // when no drawer is saved, so that all three name the same drawer.
  const std::string fallback = machines::default_apollo_drawer();
  const bool checking = wizard.drawer_check.has_value();
  std::vector<Element> buttons;
  buttons.push_back(step_button(l, "Save", l.th.fg, message::ValidateApolloDrawer{}));
  buttons.push_back(step_button(l, checking ? "Checking\u2026" : "Check drawer", l.th.accent,
                                unless_running(checking, message::CheckApolloDrawer{})));
  auto group = toolkit::column<WorkbenchMessage>().spacing(6 * l.s).width(Length::fill());
  group.push(labelled_title(l, "Deploy drawer", 15, kDrawerHelp));
  group.push(input_row(
      l,
      input(
          l, fallback, wizard.drawer_text,
          [](std::string text) { return message::EditWizardApolloDrawer{std::move(text)}; },
          message::ValidateApolloDrawer{}),
      std::move(buttons)));
  group.push(
      line(l, saved ? saved_line(*saved) : "Tollix's default: " + fallback + ".", 11, l.th.muted));
  if (wizard.drawer_result) {
    // The saved drawer or else the default, so an unset drawer is still named in a text such as
    // "{drawer} is there." instead of leaving a gap.
    ResultLine result = drawer_result_line(*wizard.drawer_result, saved.value_or(fallback), l.th);
    group.push(line(l, std::move(result.text), 12, result.color));
  }
  return Element(std::move(group));
}

// ---- The MEGA65 ----

constexpr std::string_view kFindingHelp =
    "When you deploy, Tollix finds a MEGA65 on the same network by itself.\n\n**Look for my "
    "MEGA65** only listens for it. It sends nothing to the machine.";
constexpr std::string_view kManualHelp =
    "Only needed when automatic discovery can't reach the machine, for example across a "
    "managed switch.\n\netherload takes one form: a **link-local IPv6 address with its "
    "interface**, like `fe80::1234:56ff:fe78:9abc%en0`. No host names, no IPv4.";
constexpr std::string_view kTransportHelp =
    "Two small programs do the talking. Both come with **M65Connect**, and Tollix runs them for "
    "you.";
// The placeholder of the empty address field. kManualHelp shows the same example, so both should
// be changed together.
constexpr std::string_view kAddressExample = "fe80::1234:56ff:fe78:9abc%en0";

// What the last look-up heard, as the listener gave it. Each address is only offered: it
// becomes the deploy target when the user presses its button, never by being heard.
void push_lookup(const Look& l, toolkit::Column<WorkbenchMessage>& group,
                 const mega65_connection::ListenResult& lookup) {
  // A look-up that failed holds an error text and no list, so this must be ruled out before the
  // list is read. Failing to listen and hearing nothing are told apart: the first is drawn as an
  // error, the second is an ordinary, muted outcome.
  if (!lookup) {
    group.push(line(l, "The check itself could not run: " + lookup.error(), 12, l.th.danger));
    return;
  }
  // The time in this text is only words; it has to agree with how long the listener really waits.
  if (lookup->empty()) {
    group.push(line(l,
                    "Nothing answered in three seconds. That's not an error: the MEGA65 may be "
                    "off, on another network, or quiet. Deploying still tries.",
                    12, l.th.muted));
    return;
  }
  group.push(line(l, "Found a MEGA65 on the network. Only a deploy shows whether a transfer works.",
                  12, l.th.ok));
  // One row per address heard, in the order of the list. Each button carries its own address in
  // its message, so the choice does not depend on a position in a list that a later look-up could
  // replace.
  for (const std::string& address : *lookup) {
    group.push(Element(toolkit::row<WorkbenchMessage>()
                           .spacing(8 * l.s)
                           .align(toolkit::Alignment::Center)
                           .push(step_button(l, "Use this address", l.th.fg,
                                             message::UseFoundMega65Address{address}))
                           .push(line(l, address, 12, l.th.fg))));
  }
}

Element finding_group(const Look& l, const SetupWizard& wizard) {
  // As with the other jobs, the wizard holding a network check means it is still running, and the
  // button then has no message to send.
  const bool listening = wizard.network_check.has_value();
  auto group = toolkit::column<WorkbenchMessage>().spacing(4 * l.s).width(Length::fill());
  group.push(labelled_title(l, "Finding your machine", 15, kFindingHelp));
  group.push(line(l,
                  "Turn the MEGA65 on and connect it to the same network as this PC. Then press "
                  "SHIFT + \u00a3 on the MEGA65 to switch on its network access; without it, "
                  "Tollix can't reach the machine.",
                  12, l.th.accent_3));
  group.push(step_button(l, listening ? "Listening for a MEGA65\u2026" : "Look for my MEGA65",
                         l.th.accent, unless_running(listening, message::ListenForMega65{})));
  // Adds nothing before the first look-up has finished, so "Nothing answered" is not shown to
  // someone who never pressed the button.
  if (wizard.network_result) push_lookup(l, group, *wizard.network_result);
  return Element(std::move(group));
}

Element manual_address_group(const Look& l, const SetupWizard& wizard) {
  // Read from the settings rather than from address_text, so the status lines tell what is in
  // force and not what is being typed.
  const std::optional<std::string> saved =
      settings_map::get_str_alt(wizard, "mega65-etherload", "address");
  auto group = toolkit::column<WorkbenchMessage>().spacing(6 * l.s).width(Length::fill());
  // Folded by default in effect: the closed form returns early with at most the notice and the
  // opening button. The notice stays visible there because a saved address switches automatic
  // discovery off, which would otherwise be hidden.
  if (!wizard.manual_address_open) {
    if (saved)
      group.push(line(l,
                      "A manual address is set: " + *saved + ". Automatic discovery is not used.",
                      12, l.th.accent_3));
    group.push(step_button(l, "Set the address by hand\u2026", l.th.fg,
                           message::ToggleManualMega65Address{}));
    return Element(std::move(group));
  }
  std::vector<Element> buttons;
  buttons.push_back(step_button(l, "Save", l.th.accent, message::SaveMega65Address{}));
  group.push(labelled_title(l, "Manual address", 13, kManualHelp));
  group.push(input_row(
      l,
      input(
          l, std::string(kAddressExample), wizard.address_text,
          [](std::string text) { return message::EditWizardMega65Address{std::move(text)}; },
          message::SaveMega65Address{}),
      std::move(buttons)));
  group.push(line(l,
                  saved ? "Saved: " + *saved + ". Clear it and press Save to go back to automatic."
                        : "Empty: Tollix finds the machine by itself (recommended).",
                  11, l.th.muted));
  // Sends the same toggle as the opening button above; only the state of manual_address_open
  // decides which of the two is drawn.
  group.push(
      step_button(l, "Hide the manual address", l.th.fg, message::ToggleManualMega65Address{}));
  return Element(std::move(group));
}

// Every row of the step gets its card here, mega65_ftp's too.
Element transport_group(const Look& l, const tollix_app::Workbench& wb, const SetupWizard& wizard,
                        std::span<const WizardToolRow> rows) {
  // One set for all cards, handed to each tool_card in turn, so it has to be made outside the
  // loop.
  OfferSet offers;
  auto cards = toolkit::column<WorkbenchMessage>().spacing(18 * l.s).width(Length::fill());
  for (const WizardToolRow& row : rows) {
    // The rows cover the whole wizard, so those whose role belongs to another step are skipped.
    // The full span still goes to tool_card along with the single row.
    if (setup_wizard::role_step(row.setup_row.role) == static_cast<int>(SetupStep::RealHardware))
      cards.push(tool_card(wb, wizard, rows, row, offers));
  }
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(10 * l.s)
                     .width(Length::fill())
                     .push(labelled_title(l, "Transport tools", 15, kTransportHelp))
                     .push(std::move(cards)));
}

Element hosted_body(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                    const HostedHardware& hardware) {
  const Look l{wb.theme, tollix_app::ui_scale(wb.text_size)};
  auto introduction = toolkit::column<WorkbenchMessage>().spacing(6 * l.s).width(Length::fill());
  introduction.push(
      line(l, "Turn the machine on and connect it to the same Wi-Fi or network as this PC.", 13,
           l.th.fg));
  // The Apollo differs in two places, the extra introduction line and the drawer group; both hang
  // on this flag.
  const bool apollo = hardware.tool == "apollo";
  if (apollo)
    introduction.push(line(l,
                           "ApolloExplorer must be running on the Amiga: Tollix sends your "
                           "program through it when you deploy.",
                           13, l.th.fg));
  auto body = toolkit::column<WorkbenchMessage>().spacing(18 * l.s).width(Length::fill());
  body.push(std::move(introduction));
  body.push(host_group(l, wizard, hardware));
  if (apollo) body.push(drawer_group(l, wizard));
  return Element(std::move(body));
}

// The groups go from the automatic way to the manual one and then to the tools. All of them are
// drawn regardless of what the look-up found.
Element mega65_body(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                    std::span<const WizardToolRow> rows) {
  const Look l{wb.theme, tollix_app::ui_scale(wb.text_size)};
  return Element(toolkit::column<WorkbenchMessage>()
                     .spacing(18 * l.s)
                     .width(Length::fill())
                     .push(finding_group(l, wizard))
                     .push(manual_address_group(l, wizard))
                     .push(transport_group(l, wb, wizard, rows)));
}

}  // namespace real_hardware_view_parts

ResultLine connection_result_line(const machines::ConnectionTestResult& result,
                                  const HostedHardware& hardware, std::string_view host,
                                  const theme::ResolvedTheme& theme) {
  namespace p = real_hardware_view_parts;
  const p::ResultText& entry = p::text_for(p::kConnectionTexts, result.index(), hardware.tool);
  // drawer, volume and volumes stay empty here, so no connection text may use those names.
  const p::Fill fill{.host = host, .name = hardware.name, .text = p::payload(result)};
  return {p::filled(entry.pattern, fill), p::tone_color(entry.tone, theme)};
}

ResultLine drawer_result_line(const machines::DrawerCheckResult& result, std::string_view drawer,
                              const theme::ResolvedTheme& theme) {
  namespace p = real_hardware_view_parts;
  const p::ResultText& entry = p::text_for(p::kDrawerTexts, result.index(), "apollo");
  p::Fill fill{.text = p::payload(result), .drawer = drawer};
  // The one outcome whose details go beyond a text. Its volume is viewed in place, since the
  // result outlives this call, while the list of volumes is joined into a string that the Fill
  // owns.
  if (const auto* missing = std::get_if<machines::drawer_result::VolumeMissing>(&result)) {
    fill.volume = missing->volume;
    fill.volumes = p::joined(missing->volumes);
  }
  return {p::filled(entry.pattern, fill), p::tone_color(entry.tone, theme)};
}

Element hosted_hardware_step(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                             const HostedHardware& hardware) {
  return real_hardware_view_parts::hosted_body(wb, wizard, hardware);
}

Element mega65_hardware_step(const tollix_app::Workbench& wb, const SetupWizard& wizard,
                             std::span<const WizardToolRow> rows) {
  return real_hardware_view_parts::mega65_body(wb, wizard, rows);
}

}  // namespace setup
