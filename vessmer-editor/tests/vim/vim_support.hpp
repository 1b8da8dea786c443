// A pane over one text document, written and read in the caret notation: "ab|c" has the
// caret before "c"; "a[bc]|" has the anchor at 1 and the caret at 3 ("a|[bc]" the other way
// round). Keys are written as typed, with <Esc>, <CR>, <BS>, <Del>, <Up>, <Down>, <Left>,
// <Right>, <Home>, <End>, <PgUp>, <PgDn>, <S-4> (Shift+4), <C-x> for Ctrl+x
// and <C-CR> / <C-S-CR> for Ctrl(+Shift)+Enter.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/vim/keys.hpp"
#include "vessmer-text/tests/caret_notation.hpp"

namespace vim_test {

using vessmer_text::CharOffset;

// Turns the notation into key presses, left to right. A "<" that does not begin a known name is an
// ordinary character, which lets a table type "<" or ">" as a command.
inline std::vector<vim::KeyPress> parse_keys(std::string_view keys) {
  static const std::pair<std::string_view, toolkit::NamedKey> kNamed[] = {
      {"Esc", toolkit::NamedKey::Escape},     {"CR", toolkit::NamedKey::Enter},
      {"BS", toolkit::NamedKey::Backspace},   {"Del", toolkit::NamedKey::Delete},
      {"Up", toolkit::NamedKey::ArrowUp},     {"Down", toolkit::NamedKey::ArrowDown},
      {"Left", toolkit::NamedKey::ArrowLeft}, {"Right", toolkit::NamedKey::ArrowRight},
      {"Home", toolkit::NamedKey::Home},      {"End", toolkit::NamedKey::End},
      {"PgUp", toolkit::NamedKey::PageUp},    {"PgDn", toolkit::NamedKey::PageDown},
  };
  std::vector<vim::KeyPress> out;
  std::size_t i = 0;
  while (i < keys.size()) {
    if (keys[i] == '<') {
      const std::size_t close = keys.find('>', i);
      // The second condition rejects "<>", which becomes two character presses.
      if (close != std::string_view::npos && close > i + 1) {
        const std::string_view name = keys.substr(i + 1, close - i - 1);
        bool found = false;
        for (const auto& [label, key] : kNamed) {
          if (label == name) {
            out.push_back({toolkit::Key::named(key), {}, {}});
            found = true;
          }
        }
        // Ctrl with a named key must be tried before Ctrl with a character, or <C-CR> would become
        // a press of a character called "CR". For <C-S-CR> the first four characters are cut off
        // and Shift is set.
        if (!found && name.starts_with("C-")) {
          const bool shift = name.starts_with("C-S-");
          const std::string_view rest = name.substr(shift ? 4 : 2);
          for (const auto& [label, key] : kNamed) {
            if (label == rest) {
              out.push_back({toolkit::Key::named(key), {}, {.shift = shift, .control = true}});
              found = true;
            }
          }
        }
        // What remains after "C-" becomes the character and its text, so <C-d> is "d" with Ctrl.
        if (!found && name.starts_with("C-")) {
          out.push_back({toolkit::Key::character(std::string(name.substr(2))),
                         std::string(name.substr(2)),
                         {.control = true}});
          found = true;
        }
        if (!found && name == "S-4") {
          // The text stays "4" and only the modifier says Shift, so the profile itself has to read
          // this press as $.
          out.push_back({toolkit::Key::character("4"), "4", {.shift = true}});
          found = true;
        }
        if (found) {
          i = close + 1;
          continue;
        }
      }
    }
    // One press holds one whole UTF-8 character. Bytes of the form 10xxxxxx continue the one
    // before, so "é", C3 A9, gives length 2.
    std::size_t length = 1;
    while (i + length < keys.size() &&
           (static_cast<unsigned char>(keys[i + length]) & 0xC0) == 0x80)
      ++length;
    const std::string text(keys.substr(i, length));
    out.push_back({toolkit::Key::character(text), text, {}});
    i += length;
  }
  return out;
}

// Owns everything an edit context refers to, so it must outlive each context taken from it.
struct Pane {
  editor_app::EditorApp app;
  editor_app::EditorDocument document;
  editor_app::EditorPane pane;
  // Empty means that lines do not wrap.
  std::optional<std::uint64_t> wrap_columns;

  explicit Pane(std::string_view marked, std::uint8_t mode = editor_app::kModeNormal)
      : document(make_document(marked)) {
    pane.mode = mode;
    const auto parsed = vessmer_text::testing::parse_marked(marked);
    // Text without a caret mark starts with the caret at 0.
    const CharOffset caret = parsed.caret.value_or(CharOffset{0});
    CharOffset anchor = caret;
    // The caret sits at one end of the range and the anchor takes the other. In "a|[bc]" the caret
    // is 1, which is the start, so the anchor is 3.
    if (parsed.range)
      anchor = parsed.range->start == caret ? parsed.range->end : parsed.range->start;
    // The anchor goes first and may be the larger offset, which is how a backward selection is
    // kept.
    pane.selection = *text().check_range(anchor, caret);
  }

  // Static because it runs in the initializer list, before the pane is complete. The marks are
  // removed here, so the document holds only the plain text.
  static editor_app::EditorDocument make_document(std::string_view marked) {
    return editor_app::EditorDocument(
        *vessmer_text::TextDocument::create(vessmer_text::testing::parse_marked(marked).text));
  }

  vessmer_text::TextDocument& text() { return *document.text(); }

  // Built from the present state of the members, so a test can change a setting between two calls.
  // The indent width of 4 is what the indentation tables expect.
  editor_app::EditContext context() {
    return editor_app::EditContext{.pane = pane,
                                   .document = document,
                                   .registers = app.registers,
                                   .last_search = app.last_search,
                                   .editor = app,
                                   .status = app.status,
                                   .indent_width = 4,
                                   .extending = false,
                                   .basic_auto_line_numbers = true,
                                   .wrap_columns = wrap_columns};
  }

  // Runs the keys in the pane's modes; returns the last key's prompt text, if one opened.
  std::optional<std::string> keys(std::string_view typed) {
    std::optional<std::string> prompt;
    for (const auto& press : parse_keys(typed)) {
      auto result = vim::vim_key(context(), press);
      // A key that opens no prompt leaves the earlier one in place, so the result is the last
      // prompt opened by any of the keys, or empty when none was.
      if (result.prompt) prompt = result.prompt;
    }
    return prompt;
  }

  // The text with the caret, and the anchor when it differs.
  std::string marked() {
    const std::string whole = text().text().to_string();
    const CharOffset caret = pane.caret();
    const CharOffset anchor = pane.anchor();
    std::optional<vessmer_text::CharRange> range;
    // The range is put in order for printing and loses its direction, so the caret is passed on
    // separately. With both ends equal there is no range and no brackets appear.
    if (anchor != caret)
      range = vessmer_text::CharRange{std::min(anchor, caret), std::max(anchor, caret)};
    return vessmer_text::testing::print_marked(whole, caret, range);
  }

  std::string unnamed() {
    const auto& value = app.registers.unnamed();
    // A register without a value reads differently from one that holds an empty string.
    if (!value) return "<empty>";
    return value->text + (value->linewise ? "<lines>" : "");
  }
};

}  // namespace vim_test
