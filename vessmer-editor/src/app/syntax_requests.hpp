// What the editor asks the syntax service to colour: for the active tab's panes, the lines
// each shows and the character at its caret, merged per document.
#pragma once

#include <vector>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

struct SyntaxRequest {
  DocumentId document = 0;
  std::vector<vessmer_text::CharRange> ranges;  // sorted, merged
};

// The requests for the active tab, one per text document it shows, by document id.
std::vector<SyntaxRequest> syntax_requests(const EditorApp& app);
// Binds each shown document to its effective language, submits its ranges and collects;
// true when some collection installed a result.
bool request_syntax(EditorApp& app);

}  // namespace editor_app
