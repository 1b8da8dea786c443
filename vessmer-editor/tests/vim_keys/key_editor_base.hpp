// Keys written as typed, with <Esc>, <CR>, <BS>, <Del>, <Tab>, <Up>, <Down>, <Left>, <Right>,
// <Home>, <End>, <PgUp>, <PgDn> for named keys and <C-x> for Ctrl+x, as the key presses the
// editor's update receives.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/src/keyboard.hpp"

namespace vim_keys_test {

// Turns a key string into presses from left to right: one press for a recognized name in angle
// brackets, otherwise one for each UTF-8 character. A bracketed name that is not recognized is
// typed literally, beginning with its <. KeyEditor::type and the mode tests pass the presses to
// the editor's update one at a time.
inline std::vector<toolkit::KeyPressed> parse_keys(std::string_view keys) {
  using toolkit::NamedKey;
  static const std::pair<std::string_view, NamedKey> kNamed[] = {
      {"Esc", NamedKey::Escape},     {"CR", NamedKey::Enter},       {"BS", NamedKey::Backspace},
      {"Del", NamedKey::Delete},     {"Tab", NamedKey::Tab},        {"Up", NamedKey::ArrowUp},
      {"Down", NamedKey::ArrowDown}, {"Left", NamedKey::ArrowLeft}, {"Right", NamedKey::ArrowRight},
      {"Home", NamedKey::Home},      {"End", NamedKey::End},        {"PgUp", NamedKey::PageUp},
      {"PgDn", NamedKey::PageDown},
  };
  std::vector<toolkit::KeyPressed> out;
  auto named = [&](NamedKey key, toolkit::Modifiers modifiers) {
    toolkit::KeyPressed press;
    press.key = press.modified_key = toolkit::Key::named(key);
    press.modifiers = modifiers;
    out.push_back(std::move(press));
  };
  auto character = [&](std::string text, toolkit::Modifiers modifiers) {
    toolkit::KeyPressed press;
    press.key = press.modified_key = toolkit::Key::character(text);
    press.modifiers = modifiers;
    // A press with Ctrl held carries a key but no text, so <C-r> does not look like a typed r.
    if (!modifiers.control) press.text = text;
    out.push_back(std::move(press));
  };
  std::size_t i = 0;
  while (i < keys.size()) {
    if (keys[i] == '<') {
      const std::size_t close = keys.find('>', i);
      // An empty <> and a < without a > after it fail this test and are typed as they stand.
      if (close != std::string_view::npos && close > i + 1) {
        std::string_view name = keys.substr(i + 1, close - i - 1);
        toolkit::Modifiers modifiers;
        // The prefix comes off before the lookup, so <C-Home> finds Home in the table and keeps
        // Ctrl.
        if (name.starts_with("C-")) {
          modifiers.control = true;
          name.remove_prefix(2);
        }
        bool found = false;
        for (const auto& [label, key] : kNamed) {
          if (label == name) {
            named(key, modifiers);
            found = true;
          }
        }
        if (!found && modifiers.control && name.size() == 1) {
          character(std::string(name), modifiers);
          found = true;
        }
        if (found) {
          i = close + 1;
          continue;
        }
      }
    }
    // Bytes whose top two bits are 10 continue a character, so é, the bytes C3 A9, becomes one
    // press of length 2.
    std::size_t length = 1;
    while (i + length < keys.size() &&
           (static_cast<unsigned char>(keys[i + length]) & 0xC0) == 0x80)
      ++length;
    character(std::string(keys.substr(i, length)), {});
    i += length;
  }
  return out;
}

}  // namespace vim_keys_test
