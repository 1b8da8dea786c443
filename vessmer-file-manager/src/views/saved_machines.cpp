/*
 * Draws the saved machines of one kind as rows, and two questions: one before removing a machine,
 * one before disconnecting one. Everything is read from the state at each drawing, and the buttons
 * only send messages. Each question comes back empty while the state does not ask it, so the
 * caller can tell whether there is one to show.
 */
#include "vessmer-file-manager/src/views/saved_machines.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace view {
namespace {

namespace m = app::message;

}  // namespace

// s is the text size and scale the button scale, unlike the s of the run dialogs, which is the
// scale. A setup error takes the place of the whole list; machines of another kind are skipped.
Element saved_machines(const app::FileManager& fm, setup_store::MachineKind kind, float s,
                       float scale) {
  const ResolvedTheme& th = fm.theme;
  if (fm.setup_error)
    return toolkit::column<Message>().push(label(*fm.setup_error, s - 1, th.danger));
  auto list = toolkit::column<Message>().spacing(6);
  for (const setup_store::SetupMachine& machine : fm.saved_machines) {
    if (setup_store::kind_from_key(machine.kind) != kind) continue;
    const bool is_default = std::ranges::any_of(
        fm.default_machine_ids, [&](const auto& entry) { return entry.second == machine.id; });
    auto lines = toolkit::column<Message>()
                     .spacing(2)
                     .push(label(machine.name + (is_default ? " \u00b7 default" : ""), s, th.fg))
                     .push(label(machine.address.value_or("automatic discovery"), s - 2, th.muted));
    const bool connected = machines::find_connected(fm, machine) != nullptr;
    // Open and Connect send the same message. While another connect is busy a connected machine
    // can still be opened, but the others keep a button with no press.
    auto connect = text_button(connected ? "Open" : "Connect", th.accent, scale);
    // One connect at a time; opening a connected machine starts none.
    if (connected || !fm.connect_busy)
      connect = std::move(connect).on_press(m::ConnectSavedMachine{machine.id});
    // This row's Remove button sends EditSavedMachine; the removal itself is sent from
    // remove_confirmation.
    auto row = toolkit::row<Message>()
                   .spacing(8)
                   .align(toolkit::Alignment::Center)
                   .push(toolkit::container(std::move(lines)).width(toolkit::Length::fill()))
                   .push(std::move(connect))
                   .push(text_button("Remove\u2026", th.danger, scale)
                             .on_press(m::EditSavedMachine{machine.id}));
    list = std::move(list).push(std::move(row));
  }
  return list;
}

// RemoveSavedMachine carries no id, so machine_review is what says which machine is meant.
std::optional<Element> remove_confirmation(const app::FileManager& fm, float s, float scale) {
  if (!fm.machine_review) return std::nullopt;
  const ResolvedTheme& th = fm.theme;
  const setup_store::SetupMachine& machine = *fm.machine_review;
  std::string says = "Removes \u201c" + machine.name + "\u201d from File Manager and Tollix.";
  if (machine.has_password) says += " Its keychain password is removed too.";
  return toolkit::column<Message>()
      .spacing(12)
      .push(label("Remove \u201c" + machine.name + "\u201d?", s + 2, th.danger))
      .push(label(std::move(says), s, th.fg))
      .push(
          toolkit::row<Message>()
              .spacing(8)
              .push(text_button("Remove", th.danger, scale).on_press(m::RemoveSavedMachine{}))
              .push(text_button("Cancel (Esc)", th.muted, scale).on_press(m::CancelMachineEdit{})));
}

std::optional<Element> disconnect_confirmation(const app::FileManager& fm, float s, float scale) {
  if (!fm.disconnect_confirm) return std::nullopt;
  // get_if gives null for another kind of target, and this view then draws nothing.
  const auto* retro = std::get_if<app::disconnect::RetroTarget>(&fm.disconnect_confirm->target);
  if (!retro) return std::nullopt;
  const ResolvedTheme& th = fm.theme;
  // The provider id serves as the title when no connected target matches; a match gives its detail
  // as the title and its name as the address.
  std::string title = retro->provider_id, address;
  const auto found = std::ranges::find(fm.connected_targets, retro->provider_id,
                                       &app::ConnectedTarget::provider_id);
  if (found != fm.connected_targets.end()) {
    title = found->detail;
    address = found->name;
  }
  auto column =
      toolkit::column<Message>()
          .spacing(10)
          .push(label("Disconnect " + title + " ('" + address + "')?", s, th.fg))
          .push(label("Panes inside it return to your home folder. Nothing on the device changes.",
                      s - 1, th.muted));
  if (const auto& error = fm.disconnect_confirm->error) {
    // Level 0 is plain, 1 takes the attention colour, and another level, such as 2, the danger
    // colour. The buttons stay below the error, so Disconnect can be pressed again.
    const Color ink = error->level == 0 ? th.fg : error->level == 1 ? th.attention : th.danger;
    column = std::move(column).push(label(error->text, s - 1, ink));
  }
  return std::move(column).push(
      toolkit::row<Message>()
          .spacing(8)
          .push(text_button("Disconnect", th.danger, scale).on_press(m::ConfirmDisconnect{}))
          .push(text_button("Cancel (Esc)", th.muted, scale).on_press(m::CancelDisconnect{})));
}

}  // namespace view
