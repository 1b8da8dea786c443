// The keyboard help: a page of the editor's two-column layout listing the keys and gestures
// of one category at a time, built anew from the key-binding table with every view, so a
// change of profile, platform or font size shows at once. The open flag and the current
// category are the editor's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/src/element.hpp"
#include "toolkit/src/keyboard.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace editor_help {

using Element = toolkit::Element<editor_app::EditorMessage>;

// This build runs where shortcuts are spelled with Ctrl, Shift and Alt.
inline constexpr bool kCtrlShortcuts = true;

inline constexpr const char* kHint = "← / → or Tab: category · ↑ / ↓: scroll · Esc: close";
inline constexpr const char* kTitleSuffix = " — Vessmer Editor 0.5.0-alpha.15";
inline constexpr float kScrollStep = 40;

// The widget id of a category's scroll area: "editor-help-" and the slug.
std::string scroll_id(std::uint8_t category);
// The next or previous category, wrapping around the seven.
std::uint8_t step_category(std::uint8_t category, bool forward);

Element shortcut_rows(const editor_app::EditorApp& app);
Element help_overlay_view(const editor_app::EditorApp& app);

// The help's own keys while it is open: Tab and → (Shift+Tab and ←) change the category,
// ↓ and ↑ scroll it, Escape closes the help. Nothing for any other key.
std::optional<toolkit::Task<editor_app::EditorMessage>> help_key(editor_app::EditorApp& app,
                                                                 const toolkit::KeyPressed& key);

}  // namespace editor_help
