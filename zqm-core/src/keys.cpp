/*
 * Turns shortcuts written with Mac modifier symbols into text labels, and wraps committed text as
 * a key press. A text holding ⌘ is rewritten with a prefix chosen by mode; key_hint_text runs that
 * step first and then spells out symbols it left alone.
 */
#include "zqm-core/src/keys.hpp"

namespace keys {
namespace {

constexpr std::string_view command = "\u2318";
constexpr std::string_view shift = "\u21E7";
constexpr std::string_view option = "\u2325";
constexpr std::string_view control = "\u2303";

bool contains(std::string_view text, std::string_view symbol) {
  return text.find(symbol) != std::string_view::npos;
}

}  // namespace

std::string shortcut_label(bool translate, unsigned mode, std::string_view text) {
  // Without ⌘ the text comes back as it is, other symbols included, which is what leaves
  // key_hint_text something to replace.
  if (!translate || !contains(text, command)) return std::string(text);
  const bool has_shift = contains(text, shift);
  const bool has_option = contains(text, option);
  const bool has_control = contains(text, control);

  std::string label = "Ctrl";
  if (mode == 0) {
    if (has_shift) label += "+Shift";
    // ⌥ and ⌃ share the one Alt, so "⌘⌥⌃K" reads "Ctrl+Alt+K".
    if (has_option || has_control) label += "+Alt";
  } else if (mode == 1) {
    label += "+Shift";
    // Shift is already in the prefix, so ⇧ shows as Alt here: "⌘⇧P" reads "Ctrl+Shift+Alt+P".
    if (has_shift || has_option) label += "+Alt";
  } else {
    label += "+Alt";
    if (has_shift) label += "+Shift";
  }
  label += '+';

  // The symbols are whole UTF-8 sequences, so removing them leaves every other
  // character intact.
  for (std::size_t at = 0; at < text.size();) {
    bool symbol = false;
    for (std::string_view s : {command, shift, option, control}) {
      if (text.substr(at, s.size()) == s) {
        at += s.size();
        symbol = true;
        break;
      }
    }
    if (!symbol) label += text[at++];
  }
  return label;
}

std::string key_hint_text(std::string_view text) {
  const std::string label = shortcut_label(true, 0, text);
  std::string out;
  out.reserve(label.size() + 8);
  // A text that held ⌘ has no symbols left by now; "⌥⇧F" becomes "Alt+Shift+F", in the order
  // written, and ⌃ is copied as it stands.
  for (std::size_t at = 0; at < label.size();) {
    const std::string_view rest = std::string_view(label).substr(at);
    if (rest.starts_with(option)) {
      out += "Alt+";
      at += option.size();
    } else if (rest.starts_with(shift)) {
      out += "Shift+";
      at += shift.size();
    } else {
      out += label[at++];
    }
  }
  return out;
}

toolkit::KeyPressed parse_key(std::string_view text) {
  toolkit::KeyPressed press{toolkit::Key::character(std::string(text)),
                            toolkit::Key::character(std::string(text)),
                            toolkit::PhysicalKey{},
                            toolkit::KeyLocation::Standard,
                            toolkit::Modifiers{},
                            std::string(text),
                            false};
  return press;
}

}  // namespace keys
