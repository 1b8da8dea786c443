/*
 * Decides whether an event belongs to the editor, to the File Manager pane or to both, and brings
 * locations into the pane. route_for judges by the event alone and route_event acts on its answer;
 * the caller has already let the window's own shortcuts go first. reaches_pane repeats that order
 * of precedence for a single key, and workbench_takes asks it about a shortcut stored as text,
 * which lets the menus leave out hints the pane would not answer. A location travels through
 * wb.file_manager_request: reveal_in_file_manager puts it there and show_file_manager takes it
 * out.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/src/ascii_case.hpp"
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_manager/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/program/program.hpp"

namespace fm_bridge {
namespace {

using tollix_app::Task;
using tollix_app::Workbench;

// The characters whose Ctrl chord switches, opens or closes the editor's tabs.
constexpr std::array<std::string_view, 7> kEditorTabKeys{"[", "]", "{", "}", "o", "t", "w"};

// The empty check is needed because all_of is true for an empty range.
bool ascii_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Shift and Alt are not looked at, so Ctrl+Shift+Tab counts as well as Ctrl+Tab. Characters must
// match the list exactly: "t" is in it, "T" is not.
bool editor_tab_key(const toolkit::KeyPressed& key) {
  if (!key.modifiers.control) return false;
  if (const std::string* text = key.key.as_character()) {
    return std::ranges::find(kEditorTabKeys, *text) != kEditorTabKeys.end() || ascii_digits(*text);
  }
  return key.key.is_named(toolkit::NamedKey::Tab) ||
         key.key.is_named(toolkit::NamedKey::PageDown) ||
         key.key.is_named(toolkit::NamedKey::PageUp);
}

// The pane's stored shortcut as the key press it names: the modifier glyphs, then one character
// or a function key; none for the other named keys, which no chord of the workbench takes.
std::optional<toolkit::KeyPressed> stored_chord(std::string_view text) {
  toolkit::KeyPressed key;
  while (true) {
    // The Command glyph stands for Ctrl here, and both Option and the Control glyph for Alt. "⇧⌘R"
    // thus sets Shift and Ctrl and leaves "R" for the code below.
    if (text.starts_with("\u2318")) {
      key.modifiers.control = true;
    } else if (text.starts_with("\u21e7")) {
      key.modifiers.shift = true;
    } else if (text.starts_with("\u2325") || text.starts_with("\u2303")) {
      key.modifiers.alt = true;
    } else {
      break;
    }
    text.remove_prefix(std::string_view("\u2318").size());  // each glyph is three bytes
  }
  // size() counts bytes, so this takes one ASCII character; a leftover key glyph is longer, misses
  // the table below and gives nullopt.
  if (text.size() == 1) {
    // Stored letters are capitals ("⌘R"); without Shift the key sends the small letter.
    char c = text.front();
    if (!key.modifiers.shift) c = platform::ascii_lower(c);
    key.key = toolkit::Key::character(std::string(1, c));
    return key;
  }
  static constexpr std::array<std::string_view, 12> kFunctionKeys{
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  const auto at = std::ranges::find(kFunctionKeys, text);
  if (at == kFunctionKeys.end()) return std::nullopt;
  // Needs F1 to F12 to be consecutive in NamedKey: "F5" is found at index 4 and becomes F1 + 4.
  key.key = toolkit::Key::named(static_cast<toolkit::NamedKey>(
      static_cast<int>(toolkit::NamedKey::F1) + (at - kFunctionKeys.begin())));
  return key;
}

Task to_editor(Workbench& wb, const toolkit::Event& event) {
  return tollix_app::update_editor(wb,
                                   editor_app::message::Event{editor_program::input_event(event)});
}

}  // namespace

// True for an open layer even when another tab is in front; pane_has_focus is the test for the
// front tab.
bool pane_is_active(const Workbench& wb) {
  return wb.file_manager_pane && wb.file_manager_pane->has_modal_layer();
}

bool pane_has_focus(const Workbench& wb) {
  return wb.file_manager_pane && !wb.sidebar_has_keyboard &&
         editor_app::active_host_tab(*wb.editor) == std::string(tollix_app::kFileManagerKey);
}

// A change of modifiers goes to both sides, so that each knows which ones are held. Keyboard
// events that are not presses go to the pane.
Route route_for(const toolkit::KeyboardEvent& event) {
  if (std::holds_alternative<toolkit::ModifiersChanged>(event)) return Route::Both;
  const auto* key = std::get_if<toolkit::KeyPressed>(&event);
  return key != nullptr && editor_tab_key(*key) ? Route::Editor : Route::FileManager;
}

// Must be kept in step with the order in the window's event handler: a chord added there but not
// here would still be shown as a shortcut in the pane's menus.
bool reaches_pane(const toolkit::KeyPressed& key) {
  // As the window's input handling tries them before a focused pane gets the key.
  if (shortcuts::windows_shortcut(key)) return false;
  const std::string* text = key.key.as_character();
  if (key.modifiers.control && text != nullptr && *text == "q") return false;
  if (key.key.is_named(toolkit::NamedKey::F10)) return false;
  return route_for(toolkit::KeyboardEvent{key}) == Route::FileManager;
}

// Text that stored_chord cannot read gives false, so its hint stays. "⌘T" becomes Ctrl+t, an
// editor tab key, and gives true.
bool workbench_takes(std::string_view stored) {
  const std::optional<toolkit::KeyPressed> chord = stored_chord(stored);
  return chord && !reaches_pane(*chord);
}

// The false says that no widget has taken the event; the path for captured pointer events passes
// true.
Task forward_message(Workbench& wb, const toolkit::Event& event) {
  return forward_to_pane(wb, event, false);
}

Task route_event(Workbench& wb, const toolkit::Event& event) {
  const auto* keyboard = std::get_if<toolkit::KeyboardEvent>(&event);
  const Route route = keyboard ? route_for(*keyboard) : Route::FileManager;
  switch (route) {
    case Route::Editor:
      return to_editor(wb, event);
    case Route::Both: {
      Task pane = forward_message(wb, event);
      return Task::batch({std::move(pane), to_editor(wb, event)});
    }
    case Route::FileManager:
      break;
  }
  return forward_message(wb, event);
}

// While another transition is pending the new request is dropped, and a location already waiting
// is not overwritten.
Task reveal_in_file_manager(Workbench& wb, NavigationRequest request) {
  // The location waits with the transition that shows it, in the one slot.
  if (wb.pending_transition) return Task::none();
  wb.file_manager_request = std::move(request);
  return request_transition(wb, tollix_app::transition::ShowFileManager{});
}

// The request is taken out first, so it is used up even if no pane results and cannot send a later
// opening to an old location. The tab is opened before the pane is tested, because navigate needs
// a pane.
Task show_file_manager(Workbench& wb) {
  auto request = std::exchange(wb.file_manager_request, std::nullopt);
  Task shown = open_file_manager_tab(wb);
  if (!wb.file_manager_pane || !request) return shown;
  return Task::batch({std::move(shown), wb.file_manager_pane->navigate(std::move(*request))});
}

void request_machine_setup(Workbench& wb, std::string tool) {
  const auto machine = static_cast<std::uint8_t>(tollix_app::SettingsPage::Machine);
  settings::open_settings(wb, machine);
  wb.file_manager_setup_note = std::move(tool);
}

}  // namespace fm_bridge

namespace tollix_app::arms {

Task handle(Workbench& wb, message::OpenFileManager&) {
  return fm_bridge::open_file_manager_tab(wb);
}

}  // namespace tollix_app::arms
