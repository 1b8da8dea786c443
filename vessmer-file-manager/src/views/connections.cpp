/*
 * Draws the Connections dialog from the File Manager's state and changes none of that state
 * itself. connections_dialog packs the state, text size, scale and theme into a Frame, and the
 * builders below take that Frame instead of separate arguments. section then decides what stands
 * beside the list: the SSHFS note, a pending confirmation, or one of three connect forms put
 * together from shared helpers for target rows, name field, buttons and status. Typed text and
 * presses leave as messages, so a field shows new text once the state holds it. While connect_busy
 * is set, the connection fields and connect buttons are drawn without handlers.
 */
#include "vessmer-file-manager/src/views/connections.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/machines/targets.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "vessmer-file-manager/src/views/pane_view.hpp"
#include "vessmer-file-manager/src/views/saved_machines.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/src/unicode.hpp"

namespace view {
namespace {

namespace m = app::message;
namespace action = run::action;
using setup_store::MachineKind;
using Column = toolkit::Column<Message>;
using Input = toolkit::TextInput<Message>;

// These are the values of connections_tab. They must match the order of the names array in
// connections_dialog, whose loop index is sent as the tab number; moving an entry in one place
// alone opens the wrong section.
constexpr std::uint8_t kSshfs = 0, kUltimate = 1, kApollo = 2, kMega65 = 3;

// What one frame draws with: the text size, the chrome's scale and the theme.
struct Frame {
  // A reference, as is the theme: a Frame serves one build of the dialog and must not outlive the
  // FileManager. Callbacks that stay in the finished widgets therefore copy what they need instead
  // of capturing the Frame.
  const app::FileManager& fm;
  // The base text size. Headings add 2 to it and secondary lines take off 1 or 2, so they keep
  // their relation when the user changes the size.
  float s;
  float scale;
  const ResolvedTheme& th;
};

// True for text of nothing but white space as well as for empty text, since the test looks at the
// trimmed text.
bool blank(std::string_view text) {
  return zqm::unicode::trim(text).empty();
}

// Returns a styled field with no input handler. Callers attach on_input themselves, which lets
// them leave it off while a connect is running.
Input input(const Frame& f, std::string placeholder, std::string value) {
  return toolkit::text_input<Message>(std::move(placeholder), std::move(value))
      .size(f.s)
      .style(view_styles::input_style(f.th.surface_2, f.th.accent, f.th.fg));
}

// The start of the provider ids that belong to a kind. Any kind other than c64u and apollo gets
// "mega65", so a new MachineKind needs a branch of its own here.
std::string_view prefix_of(MachineKind kind) {
  return kind == MachineKind::c64u     ? machines::kUltimatePrefix
         : kind == MachineKind::apollo ? machines::kApolloPrefix
                                       : std::string_view("mega65");
}

// Tests the start of the id and not the whole of it, because the rest can tell machines of one
// kind apart: remember reads a MEGA65's address out of the same id.
bool in_section(const app::ConnectedTarget& target, MachineKind kind) {
  return target.provider_id.starts_with(prefix_of(kind));
}

// The message that saves a connected target. Ultimate and Apollo machines are identified by the
// target's name, a MEGA65 by the address taken from its provider id. As in prefix_of, the last
// return serves whatever kind is left.
Message remember(const app::ConnectedTarget& target, MachineKind kind) {
  if (kind == MachineKind::c64u) return m::SaveUltimateMachine{target.name};
  if (kind == MachineKind::apollo) return m::SaveApolloMachine{target.name};
  return m::SaveMega65Machine{machines::mega65_key_address(target.provider_id)};
}

// One connected target of the section: its title and place, "Open", and "Remember" while no
// saved machine stands for it.
Element target_row(const Frame& f, const app::ConnectedTarget& target, MachineKind kind) {
  // With no saved machines any_of yields false, so the "Remember" button is offered.
  const bool covered = std::ranges::any_of(f.fm.saved_machines, [&](const auto& machine) {
    return machines::covers(machine, kind, target.provider_id, target.name);
  });
  auto lines = toolkit::column<Message>()
                   .spacing(2)
                   .push(label(target.detail, f.s, f.th.fg))
                   .push(label(target.root.display + " \u00b7 " +
                                   capabilities_text(target.root.capabilities),
                               f.s - 2, f.th.muted));
  auto buttons = toolkit::row<Message>().spacing(8).push(
      text_button("Open", f.th.accent, f.scale)
          .on_press(m::OpenConnectedTarget{target.provider_id}));
  // The builder calls consume the row and hand back the result, so it has to be assigned to
  // buttons again; without the assignment the added button would be lost.
  if (!covered)
    buttons = std::move(buttons).push(
        text_button("Remember", f.th.accent_2, f.scale).on_press(remember(target, kind)));
  // The text container takes the width that is left, which puts the buttons at the right-hand end
  // of the row whatever the length of the text.
  return toolkit::row<Message>()
      .spacing(8)
      .align(toolkit::Alignment::Center)
      .push(toolkit::container(std::move(lines)).width(toolkit::Length::fill()))
      .push(std::move(buttons));
}

// Appends a row for each connected target of the kind, in the order of connected_targets, and
// returns the column. The column is taken by value, so callers move theirs in and keep the result.
// With no matching target it comes back unchanged.
Column push_target_rows(const Frame& f, Column column, MachineKind kind) {
  for (const app::ConnectedTarget& target : f.fm.connected_targets)
    if (in_section(target, kind)) column = std::move(column).push(target_row(f, target, kind));
  return column;
}

// The connected targets, the saved machines, and while neither exists (and the setup could be
// read) the empty-state line.
Element device_list(const Frame& f, MachineKind kind, std::string_view empty) {
  auto column = push_target_rows(f, toolkit::column<Message>().spacing(6), kind);
  column = std::move(column).push(saved_machines(f.fm, kind, f.s, f.scale));
  // Saved machines store their kind as a text key, so it is turned into a MachineKind before the
  // comparison. Machines of other kinds do not count, and the empty line can appear here while
  // another section has entries.
  const bool none_saved = std::ranges::none_of(f.fm.saved_machines, [&](const auto& machine) {
    return setup_store::kind_from_key(machine.kind) == kind;
  });
  const bool none_connected = std::ranges::none_of(
      f.fm.connected_targets, [&](const auto& target) { return in_section(target, kind); });
  // After a setup error an empty saved list does not prove that nothing is saved, so the "none
  // yet" line is held back.
  if (!f.fm.setup_error && none_saved && none_connected)
    column = std::move(column).push(label(std::string(empty), f.s - 1, f.th.muted));
  return column;
}

// Builds the buttons that end a connect form. Callers pass the same message type twice, with true
// for saving the machine and false for a single connection. While a connect runs, both messages
// are dropped unused and the first button's label reports the progress.
Element connect_buttons(const Frame& f, Message save, Message once) {
  const bool busy = f.fm.connect_busy;
  auto first = text_button(busy ? "Connecting\u2026" : "Save & Connect", f.th.accent, f.scale);
  auto second = text_button("Connect once", f.th.accent_2, f.scale);
  if (!busy) {
    first = std::move(first).on_press(std::move(save));
    second = std::move(second).on_press(std::move(once));
  }
  // A narrow window has no room for all three side by side: the last ones go onto a line of
  // their own rather than losing the ends of their labels.
  auto row = toolkit::wrap_row<Message>()
                 .spacing(8)
                 .line_spacing(8)
                 .push(std::move(first))
                 .push(std::move(second));
  // The disconnect button depends on the active pane's location and not on the section being
  // shown, so it can appear in any of the three forms. It stands outside the busy check and can be
  // pressed while a connect is running.
  const provider::ProviderLocation& at = app::pane_of(f.fm, app::active_side(f.fm)).location;
  if (at.kind == provider::LocationKind::Retro)
    row = std::move(row).push(text_button("Disconnect current\u2026", f.th.danger, f.scale)
                                  .on_press(m::DisconnectRetroTarget{}));
  return row;
}

// The optional name of a machine. The kind number travels in the message and says whose name
// changed: 0 for Ultimate, 1 for MEGA65, 2 for Apollo. These are not the tab numbers, where
// Ultimate is 1 and MEGA65 is 3, so the two must not be swapped.
Element name_field(const Frame& f, std::uint8_t kind, std::string placeholder,
                   const std::string& value) {
  auto field = input(f, std::move(placeholder), value);
  if (!f.fm.connect_busy)
    field = std::move(field).on_input([kind](std::string text) {
      return Message(m::MachineNameChanged{kind, std::move(text)});
    });
  return field;
}

// Adds the connect notice, if there is one, below what the column already holds. Without a notice
// the column passes through untouched.
Column push_status(const Frame& f, Column column) {
  if (!f.fm.connect_error) return column;
  const app::Notice& status = *f.fm.connect_error;
  // Level 0 is drawn as plain text and level 2 in the danger colour; every other value, such as 1,
  // takes the attention colour.
  const Color ink = status.level == 0 ? f.th.fg : status.level == 2 ? f.th.danger : f.th.attention;
  return std::move(column).push(label(status.text, f.s - 1, ink));
}

// A tool setting of the run actions: its field, and "Save" while it differs from what is
// stored.
Element saved_setting(const Frame& f, std::string id, std::string placeholder,
                      const std::string& draft, const std::string& stored, bool drawer) {
  // The field keeps its input handler while a connect is running, unlike the connection fields:
  // its text goes to the run actions and not to the connect form. The drawer flag picks the
  // message pair, true for the Varada drawer and false for the etherload location.
  auto field = input(f, std::move(placeholder), draft)
                   .id(std::move(id))
                   .on_input([drawer](std::string text) {
                     return drawer
                                ? Message(m::Run{action::EditVaradaDrawer{std::move(text)}})
                                : Message(m::Run{action::EditEtherloadLocation{std::move(text)}});
                   });
  auto save = text_button("Save", f.th.accent, f.scale);
  // With stored text "Work:" and the same draft, neither Return nor "Save" does anything. One more
  // typed character makes them differ and attaches the same message to both.
  if (draft != stored) {
    const Message saving = drawer ? Message(m::Run{action::SaveVaradaDrawer{}})
                                  : Message(m::Run{action::SaveEtherloadLocation{}});
    field = std::move(field).on_submit(saving);
    save = std::move(save).on_press(saving);
  }
  return toolkit::row<Message>()
      .spacing(8)
      .align(toolkit::Alignment::Center)
      .push(std::move(field))
      .push(std::move(save));
}

Element sshfs_section(const Frame& f) {
  return toolkit::column<Message>()
      .spacing(10)
      .push(label("SSHFS is not available in this build.", f.s, f.th.fg))
      .push(label("To reach another computer's files, mount its folder with your desktop's file "
                  "manager or with sshfs, then open that folder here. It browses like any folder.",
                  f.s - 1, f.th.muted));
}

Element ultimate_section(const Frame& f) {
  const app::FileManager& fm = f.fm;
  auto host = input(f, "c64u.local or 192.168.\u2026", fm.ultimate_host_input).id("fm-retro-host");
  // Return in the host field does what "Save & Connect" does, since both send the message with
  // true. During a connect both handlers are left off, so the host cannot change and a second
  // connect cannot start from here.
  if (!fm.connect_busy)
    host = std::move(host)
               .on_input([](std::string text) {
                 return Message(m::UltimateHostChanged{std::move(text)});
               })
               .on_submit(m::ConnectUltimate{true});
  // The typed host doubles as the name field's placeholder: with "c64u.local" typed and no name
  // given, the name field shows "c64u.local" as its hint.
  auto column =
      toolkit::column<Message>()
          .spacing(8)
          .push(label("A C64 Ultimate on the network, over its anonymous FTP. Saved machines are "
                      "shared with Tollix; nothing on the device is touched until you act.",
                      f.s - 1, f.th.muted))
          .push(device_list(f, MachineKind::c64u, "No saved C64 Ultimate machines yet."))
          .push(label("Connect host", f.s, f.th.accent))
          .push(label("Connects to the Ultimate's FTP and asks it what it is. Browsing starts at "
                      "the device root.",
                      f.s - 2, f.th.muted))
          .push(std::move(host))
          .push(label("Name (optional)", f.s - 1, f.th.accent))
          .push(name_field(f, 0, fm.ultimate_host_input, fm.ultimate_name_input));
  // Here the notice goes in above the connect buttons, while the Apollo and MEGA65 sections put it
  // at their very end.
  column = push_status(f, std::move(column));
  return std::move(column).push(
      connect_buttons(f, m::ConnectUltimate{true}, m::ConnectUltimate{false}));
}

Element apollo_section(const Frame& f) {
  const app::FileManager& fm = f.fm;
  auto host =
      input(f, "vampire.local or 192.168.\u2026", fm.apollo_host_input).id("fm-apollo-host");
  // The same rule as in the Ultimate form: no edits and no Return while connecting, and Return
  // saves as well as connects.
  if (!fm.connect_busy)
    host = std::move(host)
               .on_input(
                   [](std::string text) { return Message(m::ApolloHostChanged{std::move(text)}); })
               .on_submit(m::ConnectApollo{true});
  // The deploy drawer setting comes after the connect buttons because it is not part of
  // connecting; it has its own "Save" and its own messages through saved_setting.
  auto column =
      toolkit::column<Message>()
          .spacing(8)
          .push(label("Apollo / Vampire", f.s + 2, f.th.accent_3))
          .push(label("An Amiga running ApolloExplorer's server. Browse its volumes, copy both "
                      "ways, make drawers, delete. No rename, no empty files, no dates \u2014 the "
                      "wire has none. Saved machines are shared with Tollix; this transport has no "
                      "password.",
                      f.s - 1, f.th.muted))
          .push(device_list(f, MachineKind::apollo, "No saved Apollo machines yet."))
          .push(label("Connect host", f.s, f.th.accent))
          .push(std::move(host))
          .push(label("Name (optional)", f.s - 1, f.th.accent))
          .push(name_field(f, 2, fm.apollo_host_input, fm.apollo_name_input))
          .push(connect_buttons(f, m::ConnectApollo{true}, m::ConnectApollo{false}))
          .push(label("Deploy drawer \u2014 where varadad runs what " +
                          keys::key_hint_text("\u2325") + "double-click sends (first saved Apollo)",
                      f.s - 1, f.th.accent))
          .push(saved_setting(f, "fm-apollo-drawer", "Personal:Sources (default)", fm.drawer_draft,
                              fm.drawer_saved, true));
  return push_status(f, std::move(column));
}

// Stands in for the whole MEGA65 form until the user answers. The connect buttons lose their
// handlers during another connect, but the question can still be withdrawn.
Element mega65_warning(const Frame& f) {
  auto connect = text_button("Connect", f.th.accent, f.scale);
  auto stop_asking = text_button("Connect, stop asking", f.th.accent_2, f.scale);
  // Another connect still runs: only Cancel answers until it ends.
  if (!f.fm.connect_busy) {
    // Both buttons confirm the connect. The flag is true just for the one that also turns the
    // question off for later connects.
    connect = std::move(connect).on_press(m::ConfirmMega65Warning{false});
    stop_asking = std::move(stop_asking).on_press(m::ConfirmMega65Warning{true});
  }
  return toolkit::column<Message>()
      .spacing(12)
      .push(label("Connecting takes the machine over", f.s + 2, f.th.danger))
      .push(label("Talking to the SD card loads a helper into the MEGA65's memory, so a BASIC "
                  "program you have loaded is lost, and the machine resets when the transfer is "
                  "done. Nothing on the card is touched until you ask for it.",
                  f.s - 1, f.th.fg))
      .push(
          toolkit::row<Message>()
              .spacing(8)
              .push(std::move(connect))
              .push(std::move(stop_asking))
              .push(
                  text_button("Cancel", f.th.danger, f.scale).on_press(m::CancelMega65Warning{})));
}

Element mega65_section(const Frame& f) {
  const app::FileManager& fm = f.fm;
  auto tool =
      input(f, std::string(machines::kMega65FtpDefault), fm.mega65_tool_input).id("fm-mega65-tool");
  auto address =
      input(f, "optional: fe80::\u2026%en0", fm.mega65_address_input).id("fm-mega65-address");
  // Return connects from the address field alone; the tool field takes edits but has no submit
  // handler.
  if (!fm.connect_busy) {
    tool = std::move(tool).on_input(
        [](std::string text) { return Message(m::Mega65ToolChanged{std::move(text)}); });
    address = std::move(address)
                  .on_input([](std::string text) {
                    return Message(m::Mega65AddressChanged{std::move(text)});
                  })
                  .on_submit(m::ConnectMega65{true});
  }
  // The warning replaces the entire section, including the lists and the status line, so nothing
  // else in the form can be pressed while the question is open. The two fields built above are
  // discarded in that case.
  if (fm.mega65_warning != app::kMega65WarningHidden) return mega65_warning(f);
  // A blank address leaves the search to the tool, so there is no address to suggest as a name and
  // "MEGA65" is shown. An address of two spaces counts as blank too; any other text is shown as
  // typed.
  std::string name_placeholder =
      blank(fm.mega65_address_input) ? "MEGA65" : fm.mega65_address_input;
  auto column =
      toolkit::column<Message>()
          .spacing(8)
          .push(label("MEGA65", f.s + 2, f.th.accent_3))
          .push(label("The SD card in your MEGA65, over Ethernet. Browse it, copy both ways, make "
                      "folders, rename and delete. The card needs ETHLOAD.M65 in its root; the "
                      "machine itself needs no key pressed.",
                      f.s - 1, f.th.muted))
          .push(saved_machines(fm, MachineKind::mega65, f.s, f.scale));
  // This section lists saved machines before connected ones, the reverse of device_list, and has
  // no line for an empty list.
  column = push_target_rows(f, std::move(column), MachineKind::mega65);
  column =
      std::move(column)
          .push(label("mega65_ftp \u2014 the vendor tool inside M65Connect.app", f.s - 1,
                      f.th.accent))
          .push(std::move(tool))
          .push(label("Address \u2014 empty lets the tool find the machine itself", f.s - 1,
                      f.th.accent))
          .push(std::move(address))
          .push(label("Name (optional)", f.s - 1, f.th.accent))
          .push(name_field(f, 1, std::move(name_placeholder), fm.mega65_name_input))
          .push(connect_buttons(f, m::ConnectMega65{true}, m::ConnectMega65{false}))
          .push(label("etherload \u2014 runs a program on the MEGA65 (" +
                          keys::key_hint_text("\u2325") + "double-click); it resets the machine",
                      f.s - 1, f.th.accent))
          .push(saved_setting(f, "fm-mega65-etherload", std::string(machines::kEtherloadDefault),
                              fm.etherload_draft, fm.etherload_saved, false));
  return push_status(f, std::move(column));
}

// Chooses the content beside the section list, and the order of the tests matters. SSHFS comes
// first, so it never shows a confirmation. In the other tabs a pending removal goes before a
// pending disconnect, and either one hides the form. A tab number without a test of its own ends
// in the Ultimate section.
Element section(const Frame& f) {
  const std::uint8_t tab = f.fm.connections_tab;
  if (tab == kSshfs) return sshfs_section(f);
  // The element lives inside the optional, so a plain return would copy it; the move takes it out.
  if (auto removal = remove_confirmation(f.fm, f.s, f.scale)) return std::move(*removal);
  if (auto disconnect = disconnect_confirmation(f.fm, f.s, f.scale)) return std::move(*disconnect);
  if (tab == kApollo) return apollo_section(f);
  if (tab == kMega65) return mega65_section(f);
  return ultimate_section(f);
}

// The returned function is called after this one has ended, so it holds copies of the two colours
// and no reference to the theme.
toolkit::ScrollableStyleFn section_bar(const ResolvedTheme& th) {
  return [fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
    return view_styles::scroll_bar(fg, accent, 1, status);
  };
}

}  // namespace

// Leaves 240 of the window height for everything around the body, within limits: a height of 600
// gives 360, 300 would give 60 and is raised to 160, and 800 would give 560 and is cut to 400.
float connections_body_height(float window_height) {
  return std::clamp(window_height - 240, 160.0f, 400.0f);
}

Element connections_dialog(const app::FileManager& fm) {
  const Frame f{fm, fm.text_size, ui_scale(fm), fm.theme};
  // One height serves both the section list and the scroll area, so the body keeps its size when
  // the user changes sections and long forms scroll instead.
  const float height = connections_body_height(fm.window_size[1]);
  std::vector<ChoiceItem> items;
  const char* names[] = {"SSHFS", "C64 Ultimate", "Apollo", "MEGA65"};
  // The index is the tab number itself: it marks the current entry and is what a press sends.
  for (std::uint8_t i = 0; i < 4; ++i)
    items.push_back({names[i], fm.connections_tab == i, m::ConnectionsTab{i}});
  auto list = toolkit::container(
                  choice_list(std::move(items), f.th.fg, f.th.accent, 140 * f.scale, f.scale))
                  .height(toolkit::px(height));
  auto content = toolkit::scrollable(toolkit::container(section(f))
                                         .width(toolkit::Length::fill())
                                         .padding(toolkit::Padding{0, 12, 0, 0}))
                     .id("fm-connections-scroll")
                     .width(toolkit::Length::fill())
                     .height(toolkit::px(height))
                     .style(section_bar(f.th));
  auto body = toolkit::column<Message>().push(
      toolkit::row<Message>().spacing(16).push(std::move(list)).push(std::move(content)));
  auto buttons = toolkit::row<Message>().push(
      text_button("Close (Esc)", f.th.accent, f.scale).on_press(m::CloseDialog{}));
  return dialog_card(fm, 640, "Connections", std::move(body), std::move(buttons));
}

}  // namespace view
