/*
 * Handles keys while a held target, such as a host's tab, has them, and runs the command line
 * opened there with ":". An open command line takes the key first; then come F10, Ctrl+Tab, the
 * command chords and, in the Vim profile, ":" itself. Chords and typed words both end as command
 * numbers for run_command. The line's text lives in app.host_command_line between keys.
 */
#include "vessmer-editor/src/app/keys/held_keys.hpp"

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "zqm-core/src/unicode.hpp"

namespace editor_app {
namespace {

using toolkit::NamedKey;

// These values are passed to run_command, so they must agree with its numbering.
constexpr std::uint8_t kNewTab = 1;
constexpr std::uint8_t kOpen = 2;
constexpr std::uint8_t kClosePane = 6;
constexpr std::uint8_t kQuit = 7;
constexpr std::uint8_t kZoomIn = 59;
constexpr std::uint8_t kZoomOut = 60;
constexpr std::uint8_t kResetZoom = 61;
constexpr std::uint8_t kSettings = 62;
constexpr std::uint8_t kHelp = 63;
constexpr std::uint8_t kCloseTab = 66;
constexpr std::uint8_t kNextTab = 67;
constexpr std::uint8_t kPreviousTab = 68;

// The window-level chord of a held target, by the key's own character.
std::optional<std::uint8_t> held_chord(char c) {
  switch (c) {
    case '+':
    case '=':
      return kZoomIn;
    case '-':
      return kZoomOut;
    case '0':
      return kResetZoom;
    case ',':
      return kSettings;
    case '/':
      return kHelp;
    case 'o':
    case 'O':
      return kOpen;
    case 'q':
    case 'Q':
      return kQuit;
    case 't':
    case 'T':
      return kNewTab;
    case 'w':
    case 'W':
      return kClosePane;
    case '[':
      return kPreviousTab;
    case ']':
      return kNextTab;
    default:
      return std::nullopt;
  }
}

bool is_control(char32_t code) {
  return code < 32 || (code >= 127 && code <= 159);
}

// Removes the last whole UTF-8 sequence.
void pop_character(std::string& line) {
  std::size_t at = line.size();
  while (at > 0) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte: for "aé", bytes 61 C3 A9, it
    // passes A9, stops at C3 and leaves "a". An empty line stays empty.
    --at;
    if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80) break;
  }
  line.resize(at);
}

Task command_line_key(EditorApp& app, const toolkit::Key& key,
                      const std::optional<std::string>& text) {
  std::string line = std::move(*app.host_command_line);
  // Closed up front, so Enter and Escape leave it closed and a command runs without it; other keys
  // put the line back at the end. Enter on an unknown word just closes it.
  app.host_command_line.reset();
  if (key.is_named(NamedKey::Enter)) {
    if (const auto command = host_line_command(line)) return run_command(app, *command);
    return Task::none();
  }
  if (key.is_named(NamedKey::Escape)) return Task::none();
  if (key.is_named(NamedKey::Backspace)) {
    pop_character(line);
  } else if (text) {
    for (std::size_t at = 0; at < text->size();) {
      const auto decoded = zqm::unicode::decode(*text, at);
      // Text may hold several characters; control characters among them are dropped and the rest
      // kept.
      if (!is_control(decoded.code)) line.append(*text, at, decoded.length);
      at += decoded.length;
    }
  }
  app.host_command_line = std::move(line);
  return Task::none();
}

}  // namespace

std::optional<std::uint8_t> host_line_command(std::string_view line) {
  const std::string_view word = zqm::unicode::trim(line);
  // "q" closes the tab here and does not quit the window, unlike the Q chord in held_chord.
  if (word == "q" || word == "q!" || word == "tabc") return kCloseTab;
  if (word == "tabn" || word == "tabnext") return kNextTab;
  if (word == "tabp" || word == "tabprevious") return kPreviousTab;
  if (word == "tabe" || word == "tabnew") return kNewTab;
  return std::nullopt;
}

Task handle_held_tab_key(EditorApp& app, const toolkit::Key& key,
                         const std::optional<std::string>& text, toolkit::Modifiers modifiers) {
  if (app.host_command_line) return command_line_key(app, key, text);

  if (key.is_named(NamedKey::F10)) {
    // F10 is used up even when the menu bar is hidden.
    if (app.show_menu_bar) menu::focus_bar(app.menu);
    return Task::none();
  }
  // Tab switching is Ctrl's on every platform, not the command modifier's.
  if (modifiers.control && key.is_named(NamedKey::Tab)) {
    return run_command(app, modifiers.shift ? kPreviousTab : kNextTab);
  }
  const std::string* character = key.as_character();
  if (character == nullptr || character->empty()) return Task::none();
  if (command_modifier_held(modifiers)) {
    // held_chord takes a single byte, so a character of several UTF-8 bytes, such as "é", is no
    // chord.
    if (character->size() != 1) return Task::none();
    if (const auto command = held_chord((*character)[0])) return run_command(app, *command);
    return Task::none();
  }
  if (active_host_tab(app) && app.keymap_profile == kProfileVim) {
    // The typed text is preferred, since the key's own character can differ from it: on a US
    // layout ":" comes from Shift and the ";" key. The colon opens an empty line and is not stored
    // in it.
    const std::string& typed = text ? *text : *character;
    if (typed == ":") app.host_command_line = std::string();
  }
  return Task::none();
}

}  // namespace editor_app

namespace app {

bool request_host_tab_close(editor_app::EditorApp& app, const editor_app::CloseTarget& target) {
  const auto* tab = std::get_if<editor_app::close_target::Tab>(&target);
  if (tab == nullptr) return false;
  const auto found = app.host_tabs.find(tab->id);
  if (found == app.host_tabs.end()) return false;
  // Nothing is closed here: the request names the tab by its key and leaves the decision to the
  // host. False means the target is no host tab and no request was made.
  app.host_request = editor_app::host_request::CloseHostTab{found->second};
  return true;
}

}  // namespace app
