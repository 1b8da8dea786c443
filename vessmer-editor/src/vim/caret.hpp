// Where every Vim command puts the caret, and the count it takes. The caret is clamped to
// the document; the anchor follows it unless the selection is being extended (a Visual mode
// or the standard profile's Shift+movement), and both are stamped with the revision.
#pragma once

#include <cstdint>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-text/src/positions.hpp"

namespace vim {

// The pending count, or 1 when none; clears it either way.
std::uint64_t take_count(const editor_app::EditContext& context);

// A digit typed in Normal or Visual mode. A count that overflows 64 bits or comes to 0 is
// dropped.
void push_count_digit(KeyState& keys, unsigned digit);

// Places the caret at `target` (clamped to the document); the anchor follows unless the
// context extends or the pane is in a Visual mode.
void set_caret(const editor_app::EditContext& context, vessmer_text::CharOffset target);

// After undo, redo and other changes made behind the caret's back: the caret rule again at
// the current caret. Nothing when the document did not change.
void clamp_caret(const editor_app::EditContext& context, bool changed);

}  // namespace vim
