#include "tollix/src/app/shortcuts.hpp"

#include <cstdint>
#include <string>

#include "platform/src/ascii_case.hpp"
#include "tollix/src/app/machine_menu.hpp"
#include "tollix/src/app/message.hpp"

namespace shortcuts {
namespace {

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;
using toolkit::NamedKey;

// The split axes a nudge moves.
constexpr std::uint8_t kSidebarSplit = 0;
constexpr std::uint8_t kBottomPanelSplit = 2;

// Ctrl+Alt with a character key: the theme and the Machine menu's keys, Shift not held.
std::optional<WorkbenchMessage> control_alt_character(const std::string& text, bool shift) {
  if (shift) return std::nullopt;
  if (text == "t" || text == "T") return message::CycleTheme{};
  if (auto action = machine_control::action_for_key(text)) return *action;
  return std::nullopt;
}

// Ctrl+Alt with an arrow: Left and Right move the sidebar's edge without Shift, Down and Up the
// bottom panel's with it.
std::optional<WorkbenchMessage> control_alt_named(NamedKey key, bool shift) {
  switch (key) {
    case NamedKey::ArrowLeft:
      if (!shift) return message::NudgeSplit{-1, kSidebarSplit};
      break;
    case NamedKey::ArrowRight:
      if (!shift) return message::NudgeSplit{+1, kSidebarSplit};
      break;
    case NamedKey::ArrowDown:
      if (shift) return message::NudgeSplit{-1, kBottomPanelSplit};
      break;
    case NamedKey::ArrowUp:
      if (shift) return message::NudgeSplit{+1, kBottomPanelSplit};
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Ctrl alone with a character key: exact texts.
std::optional<WorkbenchMessage> control_character(const std::string& text) {
  if (text == ",") return message::OpenSettings{255};  // at the page shown last
  if (text == "j") return message::ToggleBottomPanel{};
  if (text == "1") return message::SetSidebarFocus{false};
  return std::nullopt;
}

// Ctrl+Shift with a letter, in either case.
std::optional<WorkbenchMessage> control_shift_character(char letter) {
  switch (platform::ascii_lower(letter)) {
    case 'b':
      return message::Build{};
    case 'd':
      return message::ToggleSidebarPanel{1};
    case 'e':
      return message::ToggleSidebarPanel{0};
    case 'f':
      return message::SearchInFiles{};
    case 'h':
      return message::ToggleKeyboardShortcuts{};
    case 'l':
      return message::ToggleSidebarPanel{2};
    case 'n':
      return message::OpenNewProjectDialog{};
    case 'o':
      return message::OpenProjectFolder{};
    case 't':
      return message::SwitchTarget{};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<WorkbenchMessage> windows_shortcut(const toolkit::KeyPressed& key) {
  const toolkit::Modifiers& held = key.modifiers;
  // A character counts only as one byte: no text beyond ASCII names a command.
  const std::string* text = key.key.as_character();
  if (text != nullptr && text->size() != 1) text = nullptr;
  const NamedKey* named = key.key.as_named();

  if (held.control && held.alt) {
    if (text != nullptr) return control_alt_character(*text, held.shift);
    if (named != nullptr) return control_alt_named(*named, held.shift);
    return std::nullopt;
  }
  if (held.alt || held.logo) return std::nullopt;
  if (named != nullptr) {
    if (*named == NamedKey::F5 && !held.shift) {
      if (held.control) return message::Run{};
      return message::BuildAndRun{};
    }
    if (*named == NamedKey::F8 && !held.control && !held.shift) return message::NextDiagnostic{};
    return std::nullopt;
  }
  if (text == nullptr || !held.control) return std::nullopt;
  if (held.shift) return control_shift_character(text->front());
  return control_character(*text);
}

}  // namespace shortcuts
