/*
 * Builds the bundle of references that editing commands work on, taken from the editor's focused
 * pane. edit_context reports a missing document pane as an empty result, while
 * focused_edit_context treats it as a broken invariant.
 */
#include "vessmer-editor/src/edit_context.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"

namespace editor_app {

vessmer_text::TextDocument& EditContext::text() const {
  auto* text = document.text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  return *text;
}

// Only the returned value is clamped; the caret stored in the pane stays as it is.
vessmer_text::CharOffset EditContext::caret() const {
  return std::min(pane.caret(), vessmer_text::CharOffset{text().len_chars()});
}

EditContext focused_edit_context(EditorApp& app) {
  auto context = edit_context(app, pane_text_columns(app, focused_leaf(app)));
  ZQM_INVARIANT(context.has_value(), "focused pane");
  return *context;
}

std::optional<EditContext> edit_context(EditorApp& app, std::optional<std::uint64_t> wrap_columns) {
  if (active_host_tab(app)) return std::nullopt;
  const auto& tab = app.tabs.active_tab();
  const PaneTree* tree = tab.content.tree();
  // Tested before the pane and document are fetched below, where no further check is made.
  if (tree == nullptr || panel::find_leaf(*tree, tab.content.focused) == nullptr)
    return std::nullopt;
  EditorPane& pane = focused_leaf_mut(app);
  EditorDocument& document = focused_document_mut(app);
  // The reference members point into `app`, so a context must not outlive the pane and document it
  // was built from.
  return EditContext{.pane = pane,
                     .document = document,
                     .registers = app.registers,
                     .last_search = app.last_search,
                     .editor = app,
                     .status = app.status,
                     .indent_width = app.indent_width,
                     .extending = false,
                     .basic_auto_line_numbers = app.basic_auto_line_numbers,
                     .wrap_columns = app.wrap ? wrap_columns : std::nullopt};
}

}  // namespace editor_app
