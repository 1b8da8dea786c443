// An editor window over one text document, set up and read back in the caret notation:
// "ab|c" is a caret before "c"; "a[bc]|" selects "bc" with the caret at its end and
// "a|[bc]" with the caret at its start (the anchor is the other end).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-text/tests/caret_notation.hpp"

namespace editor_test {

class NoSyntax : public editor_app::SyntaxPort {
 public:
  void request(vessmer_text::TextDocument&, std::span<const vessmer_text::CharRange>) override {}
  bool collect(vessmer_text::TextDocument&) override { return false; }
};

struct MarkedEditor {
  editor_app::EditorApp app;

  explicit MarkedEditor(std::string_view marked)
      : app(editor_app::new_app(
            *vessmer_text::TextDocument::create(vessmer_text::testing::parse_marked(marked).text),
            std::nullopt, std::make_unique<NoSyntax>())) {
    place(vessmer_text::testing::parse_marked(marked));
  }

  editor_app::EditorPane& pane() { return editor_app::focused_leaf_mut(app); }
  editor_app::EditorDocument& document() { return editor_app::focused_document_mut(app); }
  vessmer_text::TextDocument& text() { return *document().text(); }
  editor_app::EditContext context() { return *editor_app::edit_context(app, std::nullopt); }

  // Replaces the whole text (one undo step of its own) and places caret and anchor.
  void set(std::string_view marked) {
    const auto parsed = vessmer_text::testing::parse_marked(marked);
    auto& doc = text();
    (void)doc.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{doc.len_chars()},
                      parsed.text);
    doc.commit_pending();
    place(parsed);
  }

  void place(const vessmer_text::testing::Marked& parsed) {
    auto& doc = text();
    vessmer_text::CharOffset caret = parsed.caret.value_or(
        parsed.range ? parsed.range->end : vessmer_text::CharOffset{doc.len_chars()});
    vessmer_text::CharOffset anchor = caret;
    if (parsed.range)
      anchor = parsed.range->start == caret ? parsed.range->end : parsed.range->start;
    pane().selection = *doc.check_range(anchor, caret);
  }

  // The text with the caret and, when anchor and caret differ, the selection.
  std::string shown() {
    const auto anchor = pane().anchor();
    const auto caret = pane().caret();
    std::optional<vessmer_text::CharRange> range;
    if (anchor != caret)
      range = vessmer_text::CharRange{std::min(anchor, caret), std::max(anchor, caret)};
    std::string shown =
        vessmer_text::testing::print_marked(text().text().to_string(), caret, range);
    // A caret at the selection's start is written before the bracket: "a|[bc]".
    if (range && caret == range->start) {
      const auto at = shown.find("[|");
      if (at != std::string::npos) shown.replace(at, 2, "|[");
    }
    return shown;
  }
};

}  // namespace editor_test
