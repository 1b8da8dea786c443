// What the editor hands to every editing command for the focused pane: the pane, its
// document, the shared registers and last search, the editor itself (for the search
// highlight), the status line and the few settings commands read. Built fresh for each key
// by the dispatcher; it borrows everything and owns nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

struct EditContext {
  EditorPane& pane;
  EditorDocument& document;
  vessmer_text::RegisterStore& registers;
  std::string& last_search;
  EditorApp& editor;
  std::optional<StatusLine>& status;
  std::uint64_t indent_width = 4;
  // Set by the standard profile's Shift+movement keys: motions extend the selection.
  bool extending = false;
  bool basic_auto_line_numbers = true;
  // The pane's text width in columns when lines wrap; empty when wrapping is off.
  std::optional<std::uint64_t> wrap_columns;

  // The document's text; a byte document never reaches a text command.
  vessmer_text::TextDocument& text() const;
  // The pane's caret, at most the end of the text.
  vessmer_text::CharOffset caret() const;
  // Puts a message on the editor's one status line.
  void say(std::string text, std::uint8_t tone) const {
    status = StatusLine{std::move(text), tone};
  }
};

// A context for the focused pane of `app`; empty when the focused leaf is not a document pane.
std::optional<EditContext> edit_context(EditorApp& app, std::optional<std::uint64_t> wrap_columns);
// The focused pane's context at the pane's text width; the focused leaf being a document pane
// is an invariant.
EditContext focused_edit_context(EditorApp& app);

}  // namespace editor_app
